#pragma once
// Channel 2 of the PC's 8253/8254 interval timer in mode 3 (square wave), as the pacer of
// every converter sequence. The output is a pure function of the channel's state and the
// time, computed in integers; nothing is stepped tick by tick. Left out: modes other than
// 3 (their output stays high), BCD counting, reading the count back, and the chip's wait
// for the end of a half period before a count rewritten while counting takes effect.
#include <cstdint>

class TimerChannel2 {
 public:
  // The timer's input clock.
  static constexpr std::int64_t input_clock_hz = 1193182;

  // A control word written to port 0x43; words for channels 0 and 1 are not ours.
  void write_control(std::int64_t now_ns, std::uint8_t word);
  // A byte written to port 0x42: low byte, then high byte (or one byte, by the access
  // mode of the control word). Counting starts when the count is complete.
  void write_count(std::int64_t now_ns, std::uint8_t byte);
  // Gate of the channel (bit 0 of port 0x61). A rising gate restarts the count.
  void set_gate(std::int64_t now_ns, bool high);

  // OUT: high while the gate is low or no count is loaded; in mode 3 with a divisor N, high
  // for (N + 1) / 2 input clocks and low for N / 2, starting high when counting starts.
  bool output(std::int64_t now_ns) const { return output_at(now_ns).high; }
  // The first time after now_ns at which the output changes, or -1 if it never will.
  std::int64_t next_edge_ns(std::int64_t now_ns) const { return output_at(now_ns).next_edge_ns; }
  // Both at once, for a poll of the output.
  struct Output {
    bool high = true;
    std::int64_t next_edge_ns = -1;
  };
  Output output_at(std::int64_t now_ns) const {
    // A period is only remembered while the wave runs: a poll within it needs nothing else.
    if (now_ns >= period_.start_ns && now_ns < period_.end_ns)
      return now_ns < period_.fall_ns ? Output{true, period_.fall_ns}
                                      : Output{false, period_.end_ns};
    return output_outside_period(now_ns);
  }
  // The output period under way at now_ns, counted from 0 since the count started (each
  // period is its high half, then its low half); -1 while the square wave is not running.
  std::int64_t period_number(std::int64_t now_ns) const {
    if (!square_wave_running() || now_ns < start_ns_) return -1;
    return period_at(now_ns).first_tick / divisor_;
  }
  // When the output falls in the given period of the present count.
  std::int64_t fall_ns(std::int64_t period_number) const {
    return start_ns_ + span_of_ticks(period_number * divisor_ + (divisor_ + 1) / 2);
  }

  // The divisor in use (65536 for a written 0); 0 before any count was loaded.
  std::uint32_t divisor() const { return counting_ ? divisor_ : 0; }
  bool gate() const { return gate_; }

 private:
  // Input-clock ticks elapsed in a span of time, floored; exact in 64 bits for any span.
  static std::int64_t ticks_in(std::int64_t span_ns);
  // The shortest span of time that holds the given number of ticks.
  static std::int64_t span_of_ticks(std::int64_t ticks);
  bool square_wave_running() const { return mode_ == 3 && counting_ && gate_; }
  // A tick count's time as the exact quotient of ticks x 1e9 by the input clock: time since
  // start_ns_ = ns + (rest != 0), the shortest span holding the ticks. Stepping it by a fixed
  // number of ticks needs no division, only the step's own quotient and remainder.
  struct TickTime {
    std::int64_t ns = 0;
    std::int64_t rest = 0;  // 0 <= rest < input_clock_hz
    std::int64_t span_ns() const { return ns + (rest != 0); }
  };
  static TickTime tick_time(std::int64_t ticks);
  static void step(TickTime& time, const TickTime& by) {
    time.ns += by.ns;
    time.rest += by.rest;
    if (time.rest >= input_clock_hz) {
      time.rest -= input_clock_hz;
      time.ns += 1;
    }
  }
  // The edges of the output period that holds now_ns (at or after start_ns_). A pacer
  // polls the same period many times over, so its edges are worked out once, and the next
  // period's from them by steps of the divisor worked out when the count was loaded.
  struct Period {
    std::int64_t first_tick = 0;  // input clocks from start_ns_ to the rising edge
    TickTime start;               // of the rising edge, since start_ns_
    std::int64_t start_ns = 0;    // rising edge
    std::int64_t fall_ns = 0;
    std::int64_t end_ns = -1;  // the next rising edge; end < start: nothing cached
  };
  // Every change of the mode, the count or the gate forgets it.
  void set_period(std::int64_t first_tick) const;
  // The cached period is followed by the next one; its rising edge is the cached end.
  void next_period() const;
  // The cached period's three edges from its start.
  void set_edges() const;
  // True when the period after the remembered one holds now_ns; it is remembered then.
  bool next_period_holds(std::int64_t now_ns) const;
  // Works out the period that holds now_ns (at or after start_ns_) from the count's start.
  void search_period(std::int64_t now_ns) const;
  const Period& period_at(std::int64_t now_ns) const {
    if (now_ns >= period_.start_ns && now_ns < period_.end_ns) return period_;
    return find_period(now_ns);
  }
  const Period& find_period(std::int64_t now_ns) const;
  Output output_outside_period(std::int64_t now_ns) const;

  int mode_ = 0;
  int access_ = 3;  // 1 low byte only, 2 high byte only, 3 low then high
  bool expecting_high_ = false;
  std::uint8_t low_byte_ = 0;
  bool counting_ = false;      // a complete count has been written since the control word
  std::uint32_t divisor_ = 0;  // input clocks per output period
  bool gate_ = false;
  std::int64_t start_ns_ = 0;  // when the present count started, output high
  TickTime divisor_time_;      // the time of divisor_ ticks
  TickTime high_time_;         // of the high half, (divisor_ + 1) / 2 ticks
  mutable Period period_;
};
