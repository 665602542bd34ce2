#pragma once
// A file the program creates to write (the trace, the screen log): created
// or truncated, close-on-exec, and, while the program runs as root, never through a
// symbolic link (written_file_flags) but one to a pipe.
#include <ext/stdio_filebuf.h>
#include <memory>
#include <ostream>
#include <string>

// The descriptor, or -1 with errno set.
int create_output_file(const std::string& path);

// An ostream over such a file (the screen log).
class OutputFile {
 public:
  OutputFile() : stream_(nullptr) {}
  // False, with errno set, when the file cannot be created.
  bool open(const std::string& path);
  bool is_open() const { return buffer_ != nullptr; }
  std::ostream& stream() { return stream_; }

 private:
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
  std::ostream stream_;
};
