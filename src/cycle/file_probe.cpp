#include "cycle/file_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_errors.h"

void probe_file_for_writing(const std::string& path, ProbeOpen how) {
  const int access = how == ProbeOpen::read_write ? O_RDWR : O_WRONLY;
  // Non-blocking: a FIFO or a device named here must not hold the program at the question.
  const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != ENOENT) throw file_error(errno, path);
  fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) throw file_error(errno, path);
  ::close(fd);
  ::unlink(path.c_str());
}
