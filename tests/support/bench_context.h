#pragma once
// A Context over the bench instrument, with the start-up drive tables filled so the moment
// readout works, and keyboards that act at a chosen moment.
#include <string>
#include <vector>

#include "core/context.h"
#include "instrument/drive_tables.h"
#include "support/bench_instrument.h"
#include "support/manual_clock.h"
#include "support/scripted_keyboard.h"
#include "support/test_screen.h"

// Types a key ahead just before the given look at the keyboard (1 = the first look).
class KeyAtLook : public Keyboard {
 public:
  std::string wait_key(KeyWait why) override { return inner.wait_key(why); }
  std::string look_key() override {
    if (++looks == at_look) inner.type_ahead(key);
    return inner.look_key();
  }
  ScriptedKeyboard inner;
  int at_look = 0;
  std::string key;
  int looks = 0;
};

// Notes what the PromptLine shows each time the program waits for a key.
class PromptNotingKeyboard : public Keyboard {
 public:
  std::string wait_key(KeyWait why) override {
    std::string row = screen->row_text(30);
    row.erase(row.find_last_not_of(' ') + 1);
    prompts.push_back(row);
    return inner.wait_key(why);
  }
  std::string look_key() override { return inner.look_key(); }
  ScriptedKeyboard inner;
  const Screen* screen = nullptr;
  std::vector<std::string> prompts;
};

template <class KeyboardType = ScriptedKeyboard>
struct BenchContext {
  BenchContext() { fill_drive_tables(state); }
  RunState state;
  BenchInstrument ports;
  TestScreen test_screen;
  KeyboardType keyboard;
  ManualClock clock;
  Context ctx{state, ports, test_screen.screen, keyboard, clock};
};
