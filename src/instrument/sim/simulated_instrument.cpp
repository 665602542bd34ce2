#include "instrument/sim/simulated_instrument.h"

#include <algorithm>
#include <cmath>

#include "instrument/port_map.h"

using namespace io_port;

// Members are initialised in the header's declaration order: own_card_ must precede card_, which
// refers to it, and card_ and vibrator_ must precede pickup_, which is built from both.
SimulatedInstrument::SimulatedInstrument(SimTime& time, const BenchConfig& bench,
                                         std::uint64_t seed)
    : time_(time),
      own_card_(std::make_unique<SimulatedCard>(bench, seed, time.now_ns())),
      card_(*own_card_),
      vibrator_(bench.pickup.arm_lag_ms),
      pickup_(bench.pickup, vibrator_, card_.noise),
      bench_(bench) {
  // Code and position are both 0 here, so this leaves the arm at rest at 0 and makes the present
  // time the origin of the next lag span.
  vibrator_.set_drive_code(time_.now_ns(), 0);
}

// own_card_ stays null and only a reference is held, so the caller's card must outlive this
// instrument.
SimulatedInstrument::SimulatedInstrument(SimTime& time, SimulatedCard& card,
                                         const BenchConfig& bench)
    : time_(time),
      card_(card),
      vibrator_(bench.pickup.arm_lag_ms),
      pickup_(bench.pickup, vibrator_, card_.noise),
      bench_(bench) {
  vibrator_.set_drive_code(time_.now_ns(), 0);
}

// Port 0x61 as read: bits 0-4 and 6-7 as last written, bit 5 the output of timer
// channel 2.
std::uint8_t SimulatedInstrument::system_control_value(bool timer_output_high) const {
  // Bit 5 may have been written too and must not be read back: a latch of 0x23 reads as 0x03 while
  // the output is low.
  const auto latch = static_cast<std::uint8_t>(card_.system_control_latch & ~kTimer2OutputBit);
  return static_cast<std::uint8_t>(latch | (timer_output_high ? kTimer2OutputBit : 0));
}

std::uint8_t SimulatedInstrument::read_system_control(std::int64_t now_ns) {
  const std::int64_t asked_ns = now_ns;
  std::int64_t due_ns = now_ns;
  const TimerChannel2::Output output = card_.timer.output_at(now_ns);
  std::uint8_t value = system_control_value(output.high);
  // A polling loop: the output holds until its next edge, so the read waits for it at
  // once (fast: a jump; realtime: a sleep, then a spin on the clock) and answers the level
  // the output has when the wait ends. A pacer wait returns at a fall: that is spun for
  // through the default window, so a late wake-up cannot make it late; the wait for a rise
  // may sleep as close to it as the time's own window allows.
  if (card_.last_access_read_0x61 && value == card_.last_0x61_value) {
    const std::int64_t edge_ns = output.next_edge_ns;
    // next_edge_ns is -1 when the output will not change, as with the gate low; such a poll is
    // answered at once instead of waiting forever.
    if (edge_ns > now_ns) {
      if (output.high)
        time_.advance_to_ns(edge_ns,
                            std::max(time_.spin_window_ns(), SimTime::default_spin_window_ns));
      else
        time_.advance_to_ns(edge_ns);
      // due_ns keeps the edge while now_ns is taken from the clock again, so their difference is
      // the lateness. The level is worked out afresh, not flipped, because a late wake-up may have
      // passed a further edge.
      due_ns = edge_ns;
      now_ns = time_.now_ns();
      value = system_control_value(card_.timer.output(now_ns));
    }
  }
  if (recorder_ != nullptr) watch_pacer(asked_ns, due_ns, now_ns, value);
  card_.last_access_read_0x61 = true;
  // The value after the wait is the one remembered, so the next equal read waits for the following
  // edge. With a count of 1193 started at 0, a fast read at 1000 ns gives high; the next, at 2000
  // ns, jumps to the fall at 500343 ns and gives low.
  card_.last_0x61_value = value;
  return value;
}

void SimulatedInstrument::watch_pacer(std::int64_t asked_ns, std::int64_t due_ns,
                                      std::int64_t now_ns, std::uint8_t value) {
  if (card_.interrupts_masked)
    recorder_->masked_read(wall_ns(asked_ns), wall_ns(due_ns), wall_ns(now_ns));
  const std::int64_t period = card_.timer.period_number(now_ns);
  if (period < 0) return;
  if ((value & kTimer2OutputBit) != 0) {
    waited_period_ = period;
  } else if (waited_period_ >= 0) {
    // Lateness runs from the fall of the period last read high, not of the present one: high seen
    // in period 4 and low only in period 5 counts from the fall of period 4. Clearing the period
    // then keeps further low reads from reporting the same fall again.
    recorder_->fall_seen(period, wall_ns(now_ns - card_.timer.fall_ns(waited_period_)));
    waited_period_ = -1;
  }
}

// Period numbers count from the start of the present count, so one remembered across a reload or a
// gate restart would name the wrong fall.
void SimulatedInstrument::restart_pacer_watch() {
  waited_period_ = -1;
  if (recorder_ != nullptr) recorder_->pacer_restarted();
}

std::int64_t SimulatedInstrument::wall_ns(std::int64_t simulated_ns) const {
  return std::llround(static_cast<double>(simulated_ns) / time_.speed_factor());
}

// The pacer's polls of 0x61, the converter's control lines on 0x305, the pick-up's bytes on
// 0x301 and the drive codes on 0x302 are most of all accesses: they are taken before the
// other ports, on a short path. In fast mode an access
// moves time on by its own duration; in realtime mode it happens at the wall clock's time.
std::uint8_t SimulatedInstrument::read_port(std::uint16_t port) {
  if (!time_.fast()) return read_port_realtime(port);
  time_.advance_by_ns(port_access_ns);
  return read_port_at(time_.now_ns(), port);
}

std::uint8_t SimulatedInstrument::read_port_realtime(std::uint16_t port) {
  return read_port_at(time_.now_ns(), port);
}

std::uint8_t SimulatedInstrument::read_port_at(std::int64_t now_ns, std::uint16_t port) {
  if (port == kSystemControl) return read_system_control(now_ns);
  card_.last_access_read_0x61 = false;
  // The acquisition's two bytes of every point.
  if (port == kPickupAdcData) return card_.ppi1.read(Ppi8255::b, pickup_.data_byte());
  return read_card_port(port);
}

std::uint8_t SimulatedInstrument::read_card_port(std::uint16_t port) const {
  switch (port) {
    case kFieldConverterData:
      return card_.ppi1.read(Ppi8255::a, card_.field_converter.data_byte());
    case kPickupAdcData:
      return card_.ppi1.read(Ppi8255::b, pickup_.data_byte());
    case kVibratorDrive:
      return card_.ppi1.read(Ppi8255::c, 0xFF);
    case kFieldConverterControl:
      return card_.ppi2.read(Ppi8255::a, 0xFF);
    case kConverterControl:
      return card_.ppi2.read(Ppi8255::b, 0xFF);
    case kSerialDac:
      return card_.ppi2.read(Ppi8255::c, 0xFF);
    default:
      return 0xFF;  // no device answers: the bus floats high
  }
}

void SimulatedInstrument::write_port(std::uint16_t port, std::uint8_t value) {
  if (!time_.fast()) return write_port_realtime(port, value);
  time_.advance_by_ns(port_access_ns);
  write_port_at(time_.now_ns(), port, value);
}

void SimulatedInstrument::write_port_realtime(std::uint16_t port, std::uint8_t value) {
  write_port_at(time_.now_ns(), port, value);
}

void SimulatedInstrument::write_port_at(std::int64_t now_ns, std::uint16_t port,
                                        std::uint8_t value) {
  card_.last_access_read_0x61 = false;
  if (port == kConverterControl) {
    card_.ppi2.write(Ppi8255::b, value);
    sync_converter_control(now_ns);
    return;
  }
  // The acquisition's drive code at every point.
  if (port == kVibratorDrive) {
    card_.ppi1.write(Ppi8255::c, value);
    sync_vibrator_drive(now_ns);
    return;
  }
  write_other_port(now_ns, port, value);
}

void SimulatedInstrument::write_other_port(std::int64_t now_ns, std::uint16_t port,
                                           std::uint8_t value) {
  switch (port) {
    case kTimerMode:
      card_.timer.write_control(now_ns, value);
      restart_pacer_watch();
      break;
    case kTimerChannel2:
      card_.timer.write_count(now_ns, value);
      restart_pacer_watch();
      break;
    case kSystemControl:
      card_.system_control_latch = value;
      // Only a rising gate restarts the count; rewriting 0x61 with the gate bit unchanged leaves
      // the wave's phase alone.
      card_.timer.set_gate(now_ns, value & kTimer2GateBit);
      restart_pacer_watch();
      break;
    case kPpi1Control:
      card_.ppi1.write_control(value);
      sync_vibrator_drive(now_ns);
      break;
    case kFieldConverterData:
      card_.ppi1.write(Ppi8255::a, value);
      break;
    case kPickupAdcData:
      card_.ppi1.write(Ppi8255::b, value);
      break;
    case kVibratorDrive:
      card_.ppi1.write(Ppi8255::c, value);
      sync_vibrator_drive(now_ns);
      break;
    case kPpi2Control:
      // A control word concerns the whole chip, so the lines of all three ports are compared
      // again.
      card_.ppi2.write_control(value);
      sync_field_control(now_ns);
      sync_converter_control(now_ns);
      sync_serial_lines(now_ns);
      break;
    case kFieldConverterControl:
      card_.ppi2.write(Ppi8255::a, value);
      sync_field_control(now_ns);
      break;
    case kSerialDac:
      card_.ppi2.write(Ppi8255::c, value);
      sync_serial_lines(now_ns);
      break;
    default:
      break;
  }
}

void SimulatedInstrument::sync_vibrator_drive(std::int64_t now_ns) {
  const std::uint8_t lines = card_.ppi1.driven(Ppi8255::c);
  if (lines == card_.drive_lines) return;
  card_.drive_lines = lines;
  vibrator_.set_drive_code(now_ns, lines);
}

void SimulatedInstrument::sync_field_control(std::int64_t now_ns) {
  const std::uint8_t lines = card_.ppi2.driven(Ppi8255::a);
  if (lines == card_.field_control_lines) return;
  card_.field_control_lines = lines;
  card_.field_converter.set_control(now_ns, lines, card_.magnet);
}

// The result stays in pickup_ until the program reads the data port.
void SimulatedInstrument::convert_pickup(std::int64_t now_ns) {
  const double moment_uam2 = bench_.moment_uam2(card_.magnet.field_mt(now_ns));
  pickup_.convert(moment_uam2, vibrator_.position_codes(now_ns), bench_.attenuator_fraction());
}

void SimulatedInstrument::sync_serial_lines(std::int64_t now_ns) {
  const std::uint8_t lines = card_.ppi2.driven(Ppi8255::c);
  if (lines == card_.serial_lines) return;
  card_.serial_lines = lines;
  if (card_.dacs.set_serial_lines(lines)) drive_magnet(now_ns);
}

void SimulatedInstrument::drive_magnet(std::int64_t now_ns) {
  card_.field_converter.integrate_until(now_ns, card_.magnet);
  // Called for its effect, applying the old field to the sample, so the result is dropped. This
  // and the integration must come before the drive changes.
  bench_.moment_uam2(card_.magnet.field_mt(now_ns));
  card_.magnet.drive(now_ns, card_.dacs.main_count(), card_.dacs.fine_count());
}

// Same order as in drive_magnet, but at the present time, with no access time charged.
void SimulatedInstrument::set_magnet_supply(bool on) {
  const std::int64_t now_ns = time_.now_ns();
  card_.field_converter.integrate_until(now_ns, card_.magnet);
  bench_.moment_uam2(card_.magnet.field_mt(now_ns));
  card_.magnet.set_supply(now_ns, on);
}

double SimulatedInstrument::field_mt() const {
  return card_.magnet.field_mt(time_.now_ns());
}

double SimulatedInstrument::true_moment_uam2() {
  return bench_.moment_uam2(field_mt());
}

double SimulatedInstrument::arm_position_codes() const {
  return vibrator_.position_codes(time_.now_ns());
}
