#pragma once
// A Context over fakes: recording ports, a scripted keyboard, a manual clock and a real
// Screen, for tests of single operations.
#include "core/context.h"
#include "support/manual_clock.h"
#include "support/recording_ports.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

struct TestContext {
  RunState state;
  RecordingPorts ports;
  TestScreen test_screen;
  ScriptedKeyboard keyboard;
  ManualClock clock;
  Context ctx{state, ports, test_screen.screen, keyboard, clock};
};
