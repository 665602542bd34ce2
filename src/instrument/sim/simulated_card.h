#pragma once
// The part of the simulated instrument that outlives the controller: timer channel 2, the
// two PPIs, the serial DACs with the polarity relay, the magnet and the field converter,
// and the levels last seen on their wires. Everything it holds sits in the card itself or
// in the memory it was built from (the noise table, the magnet's poles), so a card built
// in memory shared by the controller and its guardian is one card for both: the
// guardian's zeroing acts on the very DACs and magnet the controller drove. The sample on
// the arm, the vibrator and the pick-up stay with the controller's SimulatedInstrument.
#include <cstdint>
#include <memory_resource>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/field_converter.h"
#include "instrument/sim/magnet.h"
#include "instrument/sim/noise_source.h"
#include "instrument/sim/ppi8255.h"
#include "instrument/sim/serial_dacs.h"
#include "instrument/sim/timer_channel.h"

struct SimulatedCard {
  // Both DACs at 0 from now_ns on.
  SimulatedCard(const BenchConfig& bench, std::uint64_t seed, std::int64_t now_ns,
                std::pmr::memory_resource* memory = std::pmr::get_default_resource());
  SimulatedCard(const SimulatedCard&) = delete;
  SimulatedCard& operator=(const SimulatedCard&) = delete;

  NoiseSource noise;
  TimerChannel2 timer;
  Ppi8255 ppi1;
  Ppi8255 ppi2;
  SerialDacs dacs;
  Magnet magnet;
  FieldConverter field_converter;

  std::uint8_t system_control_latch = 0;
  bool interrupts_masked = false;
  // The last read was of port 0x61, and what it returned.
  bool last_access_read_0x61 = false;
  std::uint8_t last_0x61_value = 0;
  // The PPIs' outputs as the instrument last saw them; inputs float high.
  std::uint8_t drive_lines = 0xFF;
  std::uint8_t field_control_lines = 0xFF;
  std::uint8_t converter_control_lines = 0xFF;
  std::uint8_t serial_lines = 0xFF;
};
