/*
 * Asks the kernel for SIGTERM when the parent dies, then compares getppid to catch a parent
 * already gone.
 */
#include "platform/parent_watch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
pid_t watched_parent = 0;
}  // namespace

void watch_parent(pid_t parent) {
  watched_parent = parent;
  watch_parent_again();
}

void watch_parent_again() {
  if (watched_parent == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != watched_parent) raise(SIGTERM);
}
