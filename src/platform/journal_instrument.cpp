/*
 * Builds the journal's record of a simulated instrument from the bench path, the bench text, the
 * seed and the speed. It opens no file: the checksum covers the text handed in, so the result
 * depends on the arguments alone.
 */
#include "platform/journal_instrument.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {
std::string crc32_hex(const std::string& text) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as a 32-bit count: a longer text goes in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  // Carrying crc from piece to piece gives the same sum as one pass. An empty text skips the loop
  // and yields "00000000".
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::size_t length = std::min(kPiece, text.size() - at);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data() + at), static_cast<uInt>(length));
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08lx", crc);
  return hex;
}

// "fast", the paced demo's factor, "realtime" or "realtime:<factor>" (as --speed takes them).
std::string speed_text(const SpeedSetting& speed) {
  // A paced factor 2 gives "2", a wall-clock factor 2.5 gives "realtime:2.5".
  if (speed.fast && !speed.paced) return "fast";
  if (!speed.fast && speed.factor == 1) return "realtime";
  char factor[32];
  // to_chars writes no terminating NUL, so the string must end at written.ptr.
  const auto written = std::to_chars(factor, factor + sizeof factor, speed.factor);
  return (speed.paced ? "" : "realtime:") + std::string(factor, written.ptr);
}
}  // namespace

InstrumentDescription simulated_instrument_description(const std::string& bench_path,
                                                       const std::string& bench_text,
                                                       std::uint64_t seed,
                                                       const SpeedSetting& speed) {
  InstrumentDescription d;
  d.simulated = true;
  d.bench_file = bench_path.empty() ? "built-in" : bench_path;
  d.bench_crc32 = crc32_hex(bench_text);
  d.seed = seed;
  d.speed = speed_text(speed);
  return d;
}
