#pragma once
// The paced part of a moment measurement: 273 drive cycles (-8 to 264) of 16 phase points
// at 800 Hz; at each point the drive code is written, the pick-up ADC started and, one
// pacer period later, its two bytes read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct Context;

namespace acquisition {
inline constexpr int kPhasePoints = 16;
inline constexpr int kFirstCycle = -8;
inline constexpr int kLastCycle = 264;
inline constexpr int kCycles = kLastCycle - kFirstCycle + 1;  // 273
inline constexpr std::size_t kBytes = std::size_t{kCycles} * kPhasePoints * 2;
inline constexpr float kPacerHz = 800;

// Position of the high byte of (cycle, point 1..16) in the raw bytes; the low byte follows.
constexpr std::size_t byte_index(int cycle, int point) {
  return static_cast<std::size_t>(((cycle - kFirstCycle) * kPhasePoints + point - 1) * 2);
}
}  // namespace acquisition

// Drive codes of phase points 1 to 16, at index 0 to 15.
using DriveCodes = std::array<std::uint8_t, acquisition::kPhasePoints>;

// One acquisition from start_pacer to stop_pacer, filling raw (acquisition::kBytes long) with
// the high and the low byte of every sample in order. Between the waits it only writes,
// reads and stores: no allocation, no output, no clock.
void acquire_pickup(Context& ctx, const DriveCodes& drive, std::span<std::uint8_t> raw);
