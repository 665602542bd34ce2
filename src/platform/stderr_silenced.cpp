/*
 * Swaps descriptor 2 for /dev/null and keeps a duplicate of the old one to put back on
 * destruction.
 */
#include "platform/stderr_silenced.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

StderrSilenced::StderrSilenced() {
  std::fflush(stderr);
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved duplicate stderr could not be restored, so it is then left as it was.
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

StderrSilenced::~StderrSilenced() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
