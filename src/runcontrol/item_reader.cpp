#include "runcontrol/item_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_errors.h"
#include "core/program_exit.h"
#include "numeric/numeric_value.h"

namespace {
// DOS editors end a text file with Ctrl-Z; nothing after it belongs to the file.
constexpr char kEndOfFileMark = '\x1a';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kBlank = ' ';

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

// A line end is CR LF as the program writes it; a lone CR or LF (a file edited elsewhere)
// counts as one too.
std::size_t line_end_length(const std::string& text, std::size_t at) {
  if (at >= text.size() || !is_line_end(text[at])) return 0;
  if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return 2;
  return 1;
}

void skip_blanks(const std::string& text, std::size_t& at) {
  while (at < text.size() && text[at] == kBlank) ++at;
}

// After an item: blanks, then one comma or one line end. Returns which ended the item.
ItemEnd finish_item(const std::string& text, std::size_t& at) {
  skip_blanks(text, at);
  if (at >= text.size()) return ItemEnd::file_end;
  if (text[at] == kComma) {
    ++at;
    return ItemEnd::comma;
  }
  const std::size_t line_end = line_end_length(text, at);
  at += line_end;
  return line_end > 0 ? ItemEnd::line_end : ItemEnd::other;
}

// Advances to the first character for which stop() holds, or to the end.
template <typename Stop>
std::string take_until(const std::string& text, std::size_t& at, Stop stop) {
  const std::size_t start = at;
  while (at < text.size() && !stop(text[at])) ++at;
  return text.substr(start, at - start);
}

FileError past_end(const std::string& path) {
  return FileError{"Input past end of file", path};
}

// A FIFO or a device (/dev/zero) is refused: opening a FIFO would wait for a writer where
// no stop can reach the program, and a device may never end. Opened without waiting, then
// checked.
std::string read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw file_error(errno, path);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw FileError{"Not a regular file", path};
  }
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      throw file_error(error_number, path);
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return contents;
}
}  // namespace

ItemReader::ItemReader(std::string contents) : contents_(std::move(contents)) {
  if (const auto mark = contents_.find(kEndOfFileMark); mark != std::string::npos)
    contents_.resize(mark);
}

ItemReader ItemReader::open(const std::string& path) {
  ItemReader reader(read_whole_file(path));
  reader.path_ = path;
  return reader;
}

bool ItemReader::at_end() const {
  return position_ >= contents_.size();
}

std::string ItemReader::read_text() {
  return read_item(false);
}

float ItemReader::read_number() {
  return numeric_value(read_item(true));
}

// A number item is read as a text item when it is quoted; otherwise a blank ends it too.
std::string ItemReader::read_item(bool number) {
  if (at_end()) throw past_end(path_);
  skip_blanks(contents_, position_);
  std::string item;
  if (!at_end() && contents_[position_] == kQuote) {
    // A quoted item ends at the next quotation mark; an unclosed one at the line end.
    ++position_;
    item = take_until(contents_, position_, [](char c) { return c == kQuote || is_line_end(c); });
    if (!at_end() && contents_[position_] == kQuote) ++position_;
  } else if (number) {
    item = take_until(contents_, position_,
                      [](char c) { return c == kComma || c == kBlank || is_line_end(c); });
  } else {
    item = take_until(contents_, position_, [](char c) { return c == kComma || is_line_end(c); });
  }
  last_item_end_ = finish_item(contents_, position_);
  last_item_text_ = item;
  return item;
}

std::string ItemReader::read_rest_of_line() {
  if (at_end()) throw past_end(path_);
  std::string rest = take_until(contents_, position_, is_line_end);
  position_ += line_end_length(contents_, position_);
  return rest;
}

int ItemReader::line_number() const {
  while (counted_to_ < position_) {
    if (const std::size_t end = line_end_length(contents_, counted_to_); end > 0) {
      ++counted_lines_;
      counted_to_ += end;
    } else {
      ++counted_to_;
    }
  }
  return counted_lines_;
}
