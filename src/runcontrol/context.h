#pragma once
// What every operation of the program works on: the program-wide record and the platform
// services. Operations take it by reference instead of reaching for globals.
#include "display/screen.h"
#include "instrument/port_io.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "runcontrol/run_state.h"

struct Context {
  RunState& state;
  PortIo& ports;
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
};
