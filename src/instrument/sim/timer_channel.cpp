#include "instrument/sim/timer_channel.h"

#include <limits>

namespace {
constexpr std::int64_t ns_per_s = 1'000'000'000;
constexpr std::int64_t max_ticks_in_one_product =
    (std::numeric_limits<std::int64_t>::max() - TimerChannel2::input_clock_hz) / ns_per_s;

// Control word bit map (port 0x43):
//   bits 7-6  counter select (10 = channel 2)
//   bits 5-4  access: 00 latch command, 01 low byte, 10 high byte, 11 low then high
//   bits 3-1  mode (x11 = mode 3; 110 and 111 alias modes 2 and 3)
//   bit 0     BCD
constexpr std::uint8_t counter_select_mask = 0xC0;
constexpr std::uint8_t counter_select_channel2 = 0x80;
constexpr int access_shift = 4;
constexpr std::uint8_t access_mask = 0x03;
constexpr int mode_shift = 1;
constexpr std::uint8_t mode_mask = 0x07;
constexpr std::uint32_t full_count = 65536;
}  // namespace

std::int64_t TimerChannel2::ticks_in(std::int64_t span_ns) {
  return (span_ns / ns_per_s) * input_clock_hz + (span_ns % ns_per_s) * input_clock_hz / ns_per_s;
}

std::int64_t TimerChannel2::span_of_ticks(std::int64_t ticks) {
  // A count's first two hours or so, where ticks x 1e9 fits in 64 bits: one division.
  if (ticks >= 0 && ticks <= max_ticks_in_one_product)
    return (ticks * ns_per_s + input_clock_hz - 1) / input_clock_hz;
  const std::int64_t whole_s = ticks / input_clock_hz;
  const std::int64_t rest = ticks % input_clock_hz;
  return whole_s * ns_per_s + (rest * ns_per_s + input_clock_hz - 1) / input_clock_hz;
}

TimerChannel2::TickTime TimerChannel2::tick_time(std::int64_t ticks) {
  // ticks = whole seconds x clock + rest: each part's product fits in 64 bits.
  const std::int64_t whole_s = ticks / input_clock_hz;
  const std::int64_t rest_ns_x_clock = ticks % input_clock_hz * ns_per_s;
  return {whole_s * ns_per_s + rest_ns_x_clock / input_clock_hz, rest_ns_x_clock % input_clock_hz};
}

void TimerChannel2::write_control(std::int64_t now_ns, std::uint8_t word) {
  (void)now_ns;
  if ((word & counter_select_mask) != counter_select_channel2) return;
  const int access = (word >> access_shift) & access_mask;
  if (access == 0) return;  // counter latch: it only affects reading the count back
  access_ = access;
  int mode = (word >> mode_shift) & mode_mask;
  if (mode > 5) mode -= 4;
  mode_ = mode;
  expecting_high_ = access_ == 2;
  counting_ = false;  // a mode write stops the count until a new one is loaded; OUT high
  period_ = Period{};
}

void TimerChannel2::write_count(std::int64_t now_ns, std::uint8_t byte) {
  std::uint32_t count = 0;
  if (access_ == 3 && !expecting_high_) {
    low_byte_ = byte;
    expecting_high_ = true;
    return;
  }
  if (access_ == 3) {
    count = low_byte_ | (std::uint32_t{byte} << 8);
    expecting_high_ = false;
  } else if (access_ == 1) {
    count = byte;
  } else {
    count = std::uint32_t{byte} << 8;
  }
  divisor_ = count == 0 ? full_count : count;
  divisor_time_ = tick_time(divisor_);
  high_time_ = tick_time((divisor_ + 1) / 2);
  start_ns_ = now_ns;
  counting_ = true;
  period_ = Period{};
}

void TimerChannel2::set_gate(std::int64_t now_ns, bool high) {
  if (high && !gate_) start_ns_ = now_ns;
  if (high != gate_) period_ = Period{};
  gate_ = high;
}

void TimerChannel2::set_period(std::int64_t first_tick) const {
  period_.first_tick = first_tick;
  period_.start = tick_time(first_tick);
  set_edges();
}

void TimerChannel2::next_period() const {
  period_.first_tick += divisor_;
  step(period_.start, divisor_time_);
  set_edges();
}

void TimerChannel2::set_edges() const {
  TickTime fall = period_.start;
  step(fall, high_time_);
  TickTime end = period_.start;
  step(end, divisor_time_);
  period_.start_ns = start_ns_ + period_.start.span_ns();
  period_.fall_ns = start_ns_ + fall.span_ns();
  period_.end_ns = start_ns_ + end.span_ns();
}

// A poll has most often just moved on from the remembered period to the next one.
bool TimerChannel2::next_period_holds(std::int64_t now_ns) const {
  if (period_.end_ns < period_.start_ns || now_ns < period_.end_ns) return false;
  next_period();
  return now_ns < period_.end_ns;
}

void TimerChannel2::search_period(std::int64_t now_ns) const {
  const std::int64_t divisor = divisor_;
  set_period(ticks_in(now_ns - start_ns_) / divisor * divisor);
}

const TimerChannel2::Period& TimerChannel2::find_period(std::int64_t now_ns) const {
  if (!next_period_holds(now_ns)) search_period(now_ns);
  return period_;
}

TimerChannel2::Output TimerChannel2::output_outside_period(std::int64_t now_ns) const {
  const auto level = [now_ns](const Period& period) {
    return now_ns < period.fall_ns ? Output{true, period.fall_ns} : Output{false, period.end_ns};
  };
  // A period is only remembered while the wave runs.
  if (next_period_holds(now_ns)) return level(period_);
  if (!square_wave_running()) return {};
  if (now_ns < start_ns_) return {true, start_ns_ + span_of_ticks((divisor_ + 1) / 2)};
  search_period(now_ns);
  return level(period_);
}
