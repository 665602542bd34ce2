#include "platform/output_file.h"

#include <fcntl.h>

#include "core/written_file_flags.h"

int create_output_file(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | written_file_flags(),
                0666);
}

bool OutputFile::open(const std::string& path) {
  const int fd = create_output_file(path);
  if (fd < 0) return false;
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
  stream_.rdbuf(buffer_.get());
  return true;
}
