#pragma once
// What the Screen's source files share: the blank of an empty text cell, the colour bits of
// a pixel, and the lock every public operation takes.
#include <cstdint>
#include <mutex>

namespace screen_parts {
inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kColourMask = 0x0F;
using Lock = std::lock_guard<std::mutex>;
}  // namespace screen_parts
