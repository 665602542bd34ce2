#pragma once
// One line of the port trace, "<seconds> <kind> <port hex> <value hex>[ x<count>]\n",
// formatted into a caller's buffer without allocating: the trace is written inside paced
// sequences, and by the guardian, which allocates nothing once the controller runs.
#include <cstddef>
#include <cstdint>

// Room for the longest line.
inline constexpr std::size_t kTraceLineMaxChars = 96;

// Writes the line to out (kTraceLineMaxChars at least) and returns its length.
std::size_t format_trace_line(char* out, double seconds, const char* kind, std::uint16_t port,
                              std::uint8_t value, std::uint64_t count);
