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
  struct Decay {
    std::int64_t since_ns = -1;
    double factor = 0;
  };
  // A paced drive repeats the same few spans, a ns apart, again and again: from one code to
  // the next, and from a code to the conversion that reads the arm. Each kind is remembered
  // apart, so that a span is found among its own few.
  struct Decays {
    std::array<Decay, 4> known{};
    std::size_t next = 0;
  };
  // exp(-since / lag), from the decays of its kind.
  double decay(std::int64_t since_ns, Decays& decays) const;
  double position_after(std::int64_t since_ns, Decays& decays) const {
    return code_ + (position_at_code_ - code_) * decay(since_ns, decays);
  }

  double arm_lag_ns_;
  mutable Decays between_codes_;
  mutable Decays to_readings_;
  std::int64_t code_ns_ = 0;
  double code_ = 0;
  double position_at_code_ = 0;
};
