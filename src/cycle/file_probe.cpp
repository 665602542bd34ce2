#include "cycle/file_probe.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_errors.h"
#include "core/written_file_flags.h"

namespace {
// The folder a new file would be created in must be one the program may write into.
void probe_new_file(const std::string& path) {
  const std::string directory = directory_of(path);
  const std::string folder = directory.empty() ? "." : directory;
  const std::string name = path.substr(directory.empty() ? 0 : path.find_last_of('/') + 1);
  if (name.size() > NAME_MAX) throw file_error(ENAMETOOLONG, path);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) throw file_error(errno, path);
  if (!S_ISDIR(info.st_mode)) throw file_error(ENOTDIR, path);
  // With the effective ids, as the file would be created.
  if (::euidaccess(folder.c_str(), W_OK | X_OK) != 0) throw file_error(errno, path);
}
}  // namespace

void probe_file_for_writing(const std::string& path, ProbeOpen how) {
  const int access = how == ProbeOpen::read_write ? O_RDWR : O_WRONLY;
  // Non-blocking: a FIFO or a device named here must not hold the program at the question.
  const int fd =
      ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | written_file_flags());
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != ENOENT) throw file_error(errno, path);
  probe_new_file(path);
}
