#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/written_file_flags.h"

int create_output_file(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | written_file_flags(), 0666);
  if (fd >= 0 || errno != ELOOP || written_file_flags() == 0) return fd;
  // A link to a pipe (a /dev/fd/N handed down by the program that started vsm) is taken;
  // nothing is created or truncated through it, and it is looked at again once open.
  const auto is_pipe = [](const struct stat& info) { return S_ISFIFO(info.st_mode); };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !is_pipe(info)) {
    errno = ELOOP;
    return -1;
  }
  const int pipe_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (pipe_fd < 0) return -1;
  if (::fstat(pipe_fd, &info) != 0 || !is_pipe(info)) {
    ::close(pipe_fd);
    errno = ELOOP;
    return -1;
  }
  return pipe_fd;
}

bool OutputFile::open(const std::string& path) {
  const int fd = create_output_file(path);
  if (fd < 0) return false;
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
  stream_.rdbuf(buffer_.get());
  return true;
}
