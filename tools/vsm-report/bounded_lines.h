#pragma once
// The lines of a file or of a text, read forward in bounded memory: a line longer than the
// limit is passed over without being kept, so a file without line ends cannot fill memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class BoundedLines {
 public:
  static constexpr std::size_t kReadBytes = 1 << 20;

  struct Line {
    int number = 0;            // from 1
    std::uint64_t offset = 0;  // of its first byte in the input
    std::size_t length = 0;    // bytes before its LF (a CR before the LF included)
    std::string_view text;     // without the LF and a CR before it; empty when too long
    bool too_long = false;     // longer than the limit: its text was not kept
    bool ended = false;        // ended by LF (the last line of the input may not be)
  };

  // Lines read from the descriptor fd (not closed here); path names it in errors.
  BoundedLines(int fd, std::string path, std::size_t limit);
  // Lines of a text held in memory.
  BoundedLines(std::string text, std::size_t limit);

  // The next line, its text valid until the next call; false at the end of the input.
  // Throws FileError when reading fails.
  bool next(Line& line);

 private:
  bool read_more();

  int fd_ = -1;
  std::string path_;
  std::size_t limit_;
  std::string buffer_;
  std::size_t start_ = 0;            // of the current line in buffer_
  std::size_t scanned_ = 0;          // bytes of the current line known to hold no LF
  std::uint64_t buffer_offset_ = 0;  // of buffer_[0] in the input
  bool passing_over_ = false;        // the current line is too long: its bytes are dropped
  std::uint64_t long_line_offset_ = 0;
  std::size_t long_line_length_ = 0;  // dropped so far
  int number_ = 0;
};
