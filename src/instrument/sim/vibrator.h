#pragma once
// The vibrator: the arm follows the drive code on port 0x302 (0 = one end of the stroke,
// 240 = the other) through a first-order mechanical lag. Left out: the arm's resonance and
// the drive converter's own settling.
#include <array>
#include <cstdint>

class Vibrator {
 public:
  explicit Vibrator(double arm_lag_ms);

  void set_drive_code(std::int64_t now_ns, std::uint8_t code);
  // The arm's position, in drive codes, at a time at or after the last code.
  double position_codes(std::int64_t now_ns) const;

  // The gain of the arm's response at the fundamental of a waveform of points_per_cycle
  // drive codes, each held for point_period_ns and the arm read at the end of each point:
  // 1 for an arm without lag.
  double fundamental_gain(double point_period_ns, int points_per_cycle) const;

 private:
  // exp(-since / lag). A paced drive repeats the same few spans, a ns apart, again and
  // again: they are remembered.
  double decay(std::int64_t since_ns) const;

  double arm_lag_ns_;
  struct Decay {
    std::int64_t since_ns = -1;
    double factor = 0;
  };
  mutable std::array<Decay, 8> decays_{};
  mutable std::size_t next_decay_ = 0;
  std::int64_t code_ns_ = 0;
  double code_ = 0;
  double position_at_code_ = 0;
};
