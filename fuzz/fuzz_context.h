#pragma once
// What a fuzz target runs one of the program's operations on: ports that read 0 and keep
// nothing, a clock whose pauses take no time, a keyboard answering from a list of keys,
// and a Screen with a blank font (the text grid is what the checks read, not the pixels).
// Nothing here sleeps or touches a device, so every run is fast and deterministic.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/context.h"
#include "core/keyboard.h"
#include "core/program_exit.h"
#include "core/run_state.h"
#include "display/font.h"
#include "display/screen.h"
#include "instrument/port_io.h"

namespace fuzz {

class QuietPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t) override { return 0; }
  void write_port(std::uint16_t, std::uint8_t) override {}
  void mask_interrupts() override {}
  void unmask_interrupts() override {}
};

class InstantClock : public Clock {
 public:
  double time_of_day_s() override { return now_s; }
  std::string date_text() override { return "03-05-1996"; }
  void bell() override {}
  void pause_s(double seconds) override { now_s += seconds; }
  std::int64_t monotonic_ns() override { return static_cast<std::int64_t>(now_s * 1e9); }
  double now_s = 36000;
};

// Keys answer the waits in order. When they run out, a wait either ends the run as the
// headless front-end does (ProgramExit{3}) or, with endless_enter, answers Enter.
class ListKeyboard : public Keyboard {
 public:
  std::string wait_key(KeyWait) override {
    ++waits;
    if (!keys.empty()) {
      std::string key = std::move(keys.front());
      keys.pop_front();
      return key;
    }
    if (endless_enter) return "\r";
    throw ProgramExit{3};
  }
  std::string look_key() override { return {}; }

  std::deque<std::string> keys;
  bool endless_enter = false;
  int waits = 0;
};

inline const Font& blank_font() {
  static const Font font{};
  return font;
}

struct FuzzContext {
  RunState state;
  QuietPorts ports;
  Screen screen{blank_font()};
  ListKeyboard keyboard;
  InstantClock clock;
  Context ctx{state, ports, screen, keyboard, clock};
  FuzzContext() { screen.enter_graphics_mode(); }
};

// A broken invariant is a finding: say which and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
