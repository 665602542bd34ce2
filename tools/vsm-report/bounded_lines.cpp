/*
 * Gives out input line by line, from a descriptor or from a text passed in whole. next() searches
 * the buffer for an LF and calls read_more() when there is none; with a descriptor, that drops the
 * bytes before start_ and appends a block. buffer_offset_ moves on by what was dropped, so
 * buffer_offset_ + start_ stays the current line's place in the input.
 */
#include "vsm-report/bounded_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/file_errors.h"

BoundedLines::BoundedLines(int fd, std::string path, std::size_t limit)
    : fd_(fd), path_(std::move(path)), limit_(limit) {}

BoundedLines::BoundedLines(std::string text, std::size_t limit)
    : limit_(limit), buffer_(std::move(text)) {}

bool BoundedLines::read_more() {
  if (fd_ < 0) return false;
  buffer_.erase(0, start_);
  buffer_offset_ += start_;
  start_ = 0;
  const std::size_t held = buffer_.size();
  buffer_.resize(held + kReadBytes);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + held, kReadBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw file_error(errno, path_);
    buffer_.resize(held + static_cast<std::size_t>(got));
    return got > 0;
  }
}

bool BoundedLines::next(Line& line) {
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const std::size_t held = buffer_.size() - start_;
    const void* end = std::memchr(begin + scanned_, '\n', held - scanned_);
    const bool at_input_end = end == nullptr && !read_more();
    if (end == nullptr && !at_input_end) {
      // More was read after the current line's held bytes, which now start the buffer. A
      // line that has outgrown the limit: its bytes are dropped as they are scanned.
      if (!passing_over_ && held > limit_) {
        passing_over_ = true;
        long_line_offset_ = buffer_offset_;
        long_line_length_ = 0;
      }
      if (passing_over_) {
        long_line_length_ += held;
        start_ = held;
        scanned_ = 0;
      } else {
        scanned_ = held;
      }
      continue;
    }
    // read_more() may have moved the bytes even when it returned false, so the pointer taken above
    // no longer holds.
    begin = buffer_.data() + start_;
    const std::size_t length = end != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(end) - begin)
                                   : buffer_.size() - start_;
    // Input that ends in LF gives no extra empty line. A long line whose bytes were all dropped
    // also has length 0 here, but must still be returned.
    if (at_input_end && length == 0 && !passing_over_) return false;
    line = Line{};
    line.number = ++number_;
    line.ended = end != nullptr;
    if (passing_over_) {
      line.offset = long_line_offset_;
      line.length = long_line_length_ + length;
      line.too_long = true;
    } else {
      line.offset = buffer_offset_ + start_;
      line.length = length;
      // The CR counts: with a limit of 4, "abcd" before CR LF has length 5 and is too long.
      line.too_long = length > limit_;
      if (!line.too_long) {
        line.text = std::string_view(begin, length);
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
      }
    }
    passing_over_ = false;
    start_ += length + (end != nullptr ? 1 : 0);
    scanned_ = 0;
    return true;
  }
}
