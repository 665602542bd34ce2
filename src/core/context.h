#pragma once
// What every operation of the program works on: the program-wide record and the platform
// services. Operations take it by reference instead of reaching for globals.
#include <functional>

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
  // Called at the end of every converter sequence, the pacer stopped and the interrupts on
  // again: the host's safe point, where a stop request ends the run with the DACs and the
  // pacer in a known state. It sits here rather than in a layer over the ports, which would
  // cost every port access a call. Empty: nothing to do.
  std::function<void()> sequence_ended = {};
};
