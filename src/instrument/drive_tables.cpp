#include "instrument/drive_tables.h"

#include <cmath>

#include "core/run_state.h"

namespace {
// The value of pi the tables were always computed with.
constexpr double kPi = 3.141592653589;
constexpr int kPhasePoints = 16;

// multiple x pi / 16, held in single precision (as the angle always was) before its cosine
// or sine is taken in double.
double angle(int multiple) {
  return static_cast<double>(static_cast<float>(multiple * kPi / kPhasePoints));
}
}  // namespace

void fill_drive_tables(RunState& state) {
  for (int i = 1; i <= kPhasePoints; ++i) {
    // 120 - 120 cos(i x 22.5 degrees), rounded: from 9 up to 240 at point 8, 0 at point 16.
    state.drive_table[i] =
        static_cast<float>(std::floor(std::cos(angle(2 * i + 16)) * 120 + 0.5) + 120);
    // The demodulation tables start at phase 0 at point 1.
    state.sine_table[i] = static_cast<float>(std::sin(angle(2 * i - 2)));
    state.cosine_table[i] = static_cast<float>(std::cos(angle(2 * i - 2)));
  }
}
