#pragma once
// The program's context over the simulated instrument in fast simulated time, with the
// field commands decoded on the way to it. The I/O card is set up and both DACs are at 0,
// as after a re-initialisation; the decoded commands start after that.
#include <cstdint>

#include "core/context.h"
#include "instrument/drive_tables.h"
#include "instrument/field_output.h"
#include "instrument/pacer.h"
#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_clock.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "support/field_commands.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

struct SimRig {
  explicit SimRig(const BenchConfig& bench = default_bench(), std::uint64_t seed = 1996)
      : sim{time, bench, seed} {
    fill_drive_tables(state);
    init_io_card(ports);
    write_fine_dac(ctx, 0);
    write_main_dac(ctx, 0);
    ports.decoder.commands.clear();
  }
  SimTime time;
  SimulatedInstrument sim;
  FieldCommandPorts ports{sim};
  SimClock clock{time, 36000, "03-05-1996"};
  TestScreen test_screen;
  ScriptedKeyboard keyboard;
  RunState state;
  Context ctx{state, ports, test_screen.screen, keyboard, clock};
};
