#include "instrument/sim/simulated_instrument.h"

#include <algorithm>
#include <cmath>

#include "instrument/port_map.h"

using namespace io_port;

SimulatedInstrument::SimulatedInstrument(SimTime& time, const BenchConfig& bench,
                                         std::uint64_t seed)
    : time_(time),
      noise_(seed),
      magnet_(bench.magnet),
      field_converter_(bench.field_converter, noise_),
      vibrator_(bench.pickup.arm_lag_ms),
      pickup_(bench.pickup, vibrator_, noise_),
      bench_(bench) {
  magnet_.drive(time_.now_ns(), 0, 0);
  vibrator_.set_drive_code(time_.now_ns(), 0);
}

std::int64_t SimulatedInstrument::access_time_ns() {
  if (time_.fast()) time_.advance_by_ns(port_access_ns);
  return time_.now_ns();
}

// Port 0x61 as read: bits 0-4 and 6-7 as last written, bit 5 the output of timer
// channel 2.
std::uint8_t SimulatedInstrument::system_control_value(std::int64_t now_ns) const {
  const auto latch = static_cast<std::uint8_t>(system_control_latch_ & ~kTimer2OutputBit);
  return static_cast<std::uint8_t>(latch | (timer_.output(now_ns) ? kTimer2OutputBit : 0));
}

std::uint8_t SimulatedInstrument::read_system_control(std::int64_t now_ns) {
  const std::int64_t asked_ns = now_ns;
  std::int64_t due_ns = now_ns;
  std::uint8_t value = system_control_value(now_ns);
  // A polling loop: the output holds until its next edge, so the read waits for it at
  // once (fast: a jump; realtime: a sleep, then a spin on the clock) and answers the level
  // the output has when the wait ends. A pacer wait returns at a fall: that is spun for
  // through the default window, so a late wake-up cannot make it late; the wait for a rise
  // may sleep as close to it as the time's own window allows.
  if (last_access_read_0x61_ && value == last_0x61_value_) {
    const std::int64_t edge_ns = timer_.next_edge_ns(now_ns);
    if (edge_ns > now_ns) {
      if ((value & kTimer2OutputBit) != 0)
        time_.advance_to_ns(edge_ns,
                            std::max(time_.spin_window_ns(), SimTime::default_spin_window_ns));
      else
        time_.advance_to_ns(edge_ns);
      due_ns = edge_ns;
      now_ns = time_.now_ns();
      value = system_control_value(now_ns);
    }
  }
  if (recorder_ != nullptr) watch_pacer(asked_ns, due_ns, now_ns, value);
  last_0x61_value_ = value;
  return value;
}

void SimulatedInstrument::watch_pacer(std::int64_t asked_ns, std::int64_t due_ns,
                                      std::int64_t now_ns, std::uint8_t value) {
  if (interrupts_masked_)
    recorder_->masked_read(wall_ns(asked_ns), wall_ns(due_ns), wall_ns(now_ns));
  const std::int64_t period = timer_.period_number(now_ns);
  if (period < 0) return;
  if ((value & kTimer2OutputBit) != 0) {
    waited_period_ = period;
  } else if (waited_period_ >= 0) {
    recorder_->fall_seen(period, wall_ns(now_ns - timer_.fall_ns(waited_period_)));
    waited_period_ = -1;
  }
}

void SimulatedInstrument::restart_pacer_watch() {
  waited_period_ = -1;
  if (recorder_ != nullptr) recorder_->pacer_restarted();
}

std::int64_t SimulatedInstrument::wall_ns(std::int64_t simulated_ns) const {
  return std::llround(static_cast<double>(simulated_ns) / time_.speed_factor());
}

std::uint8_t SimulatedInstrument::read_port(std::uint16_t port) {
  const std::int64_t now_ns = access_time_ns();
  const bool polling = port == kSystemControl;
  std::uint8_t value = 0xFF;  // no device answers: the bus floats high
  switch (port) {
    case kSystemControl:
      value = read_system_control(now_ns);
      break;
    case kFieldConverterData:
      value = ppi1_.read(Ppi8255::a, field_converter_.data_byte());
      break;
    case kPickupAdcData:
      value = ppi1_.read(Ppi8255::b, pickup_.data_byte());
      break;
    case kVibratorDrive:
      value = ppi1_.read(Ppi8255::c, 0xFF);
      break;
    case kFieldConverterControl:
      value = ppi2_.read(Ppi8255::a, 0xFF);
      break;
    case kConverterControl:
      value = ppi2_.read(Ppi8255::b, 0xFF);
      break;
    case kSerialDac:
      value = ppi2_.read(Ppi8255::c, 0xFF);
      break;
    default:
      break;
  }
  last_access_read_0x61_ = polling;
  return value;
}

void SimulatedInstrument::write_port(std::uint16_t port, std::uint8_t value) {
  const std::int64_t now_ns = access_time_ns();
  last_access_read_0x61_ = false;
  switch (port) {
    case kTimerMode:
      timer_.write_control(now_ns, value);
      restart_pacer_watch();
      break;
    case kTimerChannel2:
      timer_.write_count(now_ns, value);
      restart_pacer_watch();
      break;
    case kSystemControl:
      system_control_latch_ = value;
      timer_.set_gate(now_ns, value & kTimer2GateBit);
      restart_pacer_watch();
      break;
    case kPpi1Control:
      ppi1_.write_control(value);
      sync_vibrator_drive(now_ns);
      break;
    case kFieldConverterData:
      ppi1_.write(Ppi8255::a, value);
      break;
    case kPickupAdcData:
      ppi1_.write(Ppi8255::b, value);
      break;
    case kVibratorDrive:
      ppi1_.write(Ppi8255::c, value);
      sync_vibrator_drive(now_ns);
      break;
    case kPpi2Control:
      ppi2_.write_control(value);
      sync_field_control(now_ns);
      sync_converter_control(now_ns);
      sync_serial_lines(now_ns);
      break;
    case kFieldConverterControl:
      ppi2_.write(Ppi8255::a, value);
      sync_field_control(now_ns);
      break;
    case kConverterControl:
      ppi2_.write(Ppi8255::b, value);
      sync_converter_control(now_ns);
      break;
    case kSerialDac:
      ppi2_.write(Ppi8255::c, value);
      sync_serial_lines(now_ns);
      break;
    default:
      break;
  }
}

void SimulatedInstrument::sync_vibrator_drive(std::int64_t now_ns) {
  const std::uint8_t lines = ppi1_.driven(Ppi8255::c);
  if (lines == drive_lines_) return;
  drive_lines_ = lines;
  vibrator_.set_drive_code(now_ns, lines);
}

void SimulatedInstrument::sync_field_control(std::int64_t now_ns) {
  const std::uint8_t lines = ppi2_.driven(Ppi8255::a);
  if (lines == field_control_lines_) return;
  field_control_lines_ = lines;
  field_converter_.set_control(now_ns, lines, magnet_);
}

void SimulatedInstrument::sync_converter_control(std::int64_t now_ns) {
  const std::uint8_t lines = ppi2_.driven(Ppi8255::b);
  if (lines == converter_control_lines_) return;
  converter_control_lines_ = lines;
  dacs_.set_load_selects(lines);
  if (pickup_.set_control(lines)) {
    const double moment_uam2 = bench_.moment_uam2(magnet_.field_mt(now_ns));
    pickup_.convert(moment_uam2, vibrator_.position_codes(now_ns), bench_.attenuator_fraction());
  }
}

void SimulatedInstrument::sync_serial_lines(std::int64_t now_ns) {
  const std::uint8_t lines = ppi2_.driven(Ppi8255::c);
  if (lines == serial_lines_) return;
  serial_lines_ = lines;
  if (dacs_.set_serial_lines(lines)) drive_magnet(now_ns);
}

void SimulatedInstrument::drive_magnet(std::int64_t now_ns) {
  field_converter_.integrate_until(now_ns, magnet_);
  bench_.moment_uam2(magnet_.field_mt(now_ns));
  magnet_.drive(now_ns, dacs_.main_count(), dacs_.fine_count());
}

void SimulatedInstrument::set_magnet_supply(bool on) {
  const std::int64_t now_ns = time_.now_ns();
  field_converter_.integrate_until(now_ns, magnet_);
  bench_.moment_uam2(magnet_.field_mt(now_ns));
  magnet_.set_supply(now_ns, on);
}

double SimulatedInstrument::field_mt() const {
  return magnet_.field_mt(time_.now_ns());
}

double SimulatedInstrument::true_moment_uam2() {
  return bench_.moment_uam2(field_mt());
}

double SimulatedInstrument::arm_position_codes() const {
  return vibrator_.position_codes(time_.now_ns());
}
