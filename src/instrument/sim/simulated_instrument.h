#pragma once
// The simulated instrument behind PortIo: it answers exactly the accesses the I/O card and
// the PC timer would get, in simulated time. Each access costs port_access_ns of simulated
// time in fast mode, so every polling loop ends; a read of port 0x61 that would return the
// same value as the read of 0x61 just before it waits for the timer's next output edge (a
// jump in fast mode, a wait on the wall clock in realtime mode), so a pacer wait costs a
// few reads. In realtime mode every access happens at the wall clock's simulated time.
// The bench operator's actions (mounting samples, the ATTENUATOR) are the methods below
// the PortIo ones. An optional recorder watches, from the reads of 0x61, how late the
// program sees each falling edge of the pacer; it changes nothing that is read.
#include <cstdint>
#include <memory>
#include <string>

#include "instrument/port_io.h"
#include "instrument/sim/bench.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/edge_lateness_recorder.h"
#include "instrument/sim/field_converter.h"
#include "instrument/sim/magnet.h"
#include "instrument/sim/noise_source.h"
#include "instrument/sim/pickup_adc.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_card.h"
#include "instrument/sim/vibrator.h"

class SimulatedInstrument : public PortIo {
 public:
  // The time of one port access on the ISA bus.
  static constexpr std::int64_t port_access_ns = 1000;

  // With a card of its own.
  SimulatedInstrument(SimTime& time, const BenchConfig& bench, std::uint64_t seed);
  // Over a card built elsewhere (in memory shared with the guardian); the bench, the
  // vibrator and the pick-up are this instrument's own.
  SimulatedInstrument(SimTime& time, SimulatedCard& card, const BenchConfig& bench);

  std::uint8_t read_port(std::uint16_t port) override;
  void write_port(std::uint16_t port, std::uint8_t value) override;
  void mask_interrupts() override {
    card_.interrupts_masked = true;
    if (recorder_ != nullptr) recorder_->sequence_started();
  }
  void unmask_interrupts() override { card_.interrupts_masked = false; }

  // The operator at the bench.
  void mount_calibrator() { bench_.mount_calibrator(); }
  void remove_sample() { bench_.remove_sample(); }
  void mount_sample(const std::string& name, int holder_number) {
    bench_.mount_sample(name, holder_number);
  }
  // False when the ATTENUATOR has no such position (1, 10, 100, 1000).
  bool set_attenuator(float factor) { return bench_.set_attenuator(factor); }
  // The magnet supply (the 'SET POWER' interlock); off, the DACs drive no current.
  void set_magnet_supply(bool on);

  // Lateness of the pacer edges goes to recorder from now on (nullptr: nowhere). Times are
  // wall-clock times: simulated time divided by the speed factor.
  void set_edge_recorder(EdgeLatenessRecorder* recorder) { recorder_ = recorder; }

  // What the instrument is doing, for tests.
  double field_mt() const;
  double settled_field_mt() const { return card_.magnet.settled_field_mt(); }
  int fine_dac_count() const { return card_.dacs.fine_count(); }
  std::uint16_t main_dac_code() const { return card_.dacs.main_code(); }
  int main_dac_polarity() const { return card_.dacs.polarity(); }
  // The true moment on the arm at the present field (this applies the field to it).
  double true_moment_uam2();
  double attenuator() const { return bench_.attenuator(); }
  const std::string& arm_contents() const { return bench_.arm_contents(); }
  bool interrupts_masked() const { return card_.interrupts_masked; }
  double arm_position_codes() const;
  const SimTime& time() const { return time_; }

 private:
  // The accesses in realtime mode, and the writes to ports other than 0x305, are kept out
  // of line: the fast short paths then call nothing but at their end, and need no frame.
  [[gnu::noinline]] std::uint8_t read_port_realtime(std::uint16_t port);
  [[gnu::noinline]] void write_port_realtime(std::uint16_t port, std::uint8_t value);
  std::uint8_t read_port_at(std::int64_t now_ns, std::uint16_t port);
  void write_port_at(std::int64_t now_ns, std::uint16_t port, std::uint8_t value);
  std::uint8_t read_system_control(std::int64_t now_ns);
  std::uint8_t read_card_port(std::uint16_t port) const;
  [[gnu::noinline]] void write_other_port(std::int64_t now_ns, std::uint16_t port,
                                          std::uint8_t value);
  std::uint8_t system_control_value(bool timer_output_high) const;
  // A read of 0x61 asked at asked_ns, due at due_ns (the edge it waited for, else asked_ns),
  // returned value at now_ns: tell the recorder what the program saw.
  void watch_pacer(std::int64_t asked_ns, std::int64_t due_ns, std::int64_t now_ns,
                   std::uint8_t value);
  void restart_pacer_watch();
  std::int64_t wall_ns(std::int64_t simulated_ns) const;
  // Pass the PPIs' outputs on to the instrument when they changed.
  void sync_vibrator_drive(std::int64_t now_ns);
  void sync_field_control(std::int64_t now_ns);
  // Most writes to 0x305 only move a select line: the conversion is apart from them.
  void sync_converter_control(std::int64_t now_ns) {
    const std::uint8_t lines = card_.ppi2.driven(Ppi8255::b);
    if (lines == card_.converter_control_lines) return;
    card_.converter_control_lines = lines;
    card_.dacs.set_load_selects(lines);
    if (pickup_.set_control(lines)) convert_pickup(now_ns);
  }
  void convert_pickup(std::int64_t now_ns);
  void sync_serial_lines(std::int64_t now_ns);
  // The DACs' outputs changed: the converter and the sample see the field up to now first.
  void drive_magnet(std::int64_t now_ns);

  SimTime& time_;
  std::unique_ptr<SimulatedCard> own_card_;  // null over a card built elsewhere
  SimulatedCard& card_;
  Vibrator vibrator_;
  PickupAdc pickup_;
  Bench bench_;

  EdgeLatenessRecorder* recorder_ = nullptr;
  // The output period in which the program last read the output high: the fall of that
  // period is the one its wait waits for. -1: no high read since the pacer was set.
  std::int64_t waited_period_ = -1;
};
