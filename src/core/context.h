#pragma once
// What every operation of the program works on: the program-wide record and the platform
// services. Operations take it by reference instead of reaching for globals.
#include "core/clock.h"
#include "core/keyboard.h"
#include "core/run_state.h"

// The screen and the ports belong to the layers above; the context only refers to them.
class Screen;
class PortIo;

struct Context {
  RunState& state;
  PortIo& ports;
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
};
