/*
 * Builds the line from left to right behind one bounded cursor; 1.5 s, kind W, port 0x302, value
 * 0x0F and count 3 give "1.500000 W 302 f x3".
 */
#include "instrument/trace_line.h"

#include <charconv>
#include <system_error>

std::size_t format_trace_line(char* out, double seconds, const char* kind, std::uint16_t port,
                              std::uint8_t value, std::uint64_t count) {
  // The line has at most 24 + 35 characters; every write is bounded all the same.
  char* const end = out + kTraceLineMaxChars;
  char* p = out;
  const auto put = [&](char c) {
    if (p != end) *p++ = c;
  };
  auto stamp = std::to_chars(p, end, seconds, std::chars_format::fixed, 6);
  // Fixed notation of a huge value can outgrow the buffer; the shortest form always fits.
  if (stamp.ec != std::errc{}) stamp = std::to_chars(p, end, seconds);  // absurdly large
  p = stamp.ptr;
  put(' ');
  for (const char* k = kind; *k != '\0'; ++k) put(*k);
  put(' ');
  p = std::to_chars(p, end, port, 16).ptr;
  put(' ');
  p = std::to_chars(p, end, value, 16).ptr;
  if (count > 1) {
    put(' ');
    put('x');
    p = std::to_chars(p, end, count).ptr;
  }
  put('\n');
  // No terminating null is written, so callers must use the length.
  return static_cast<std::size_t>(p - out);
}
