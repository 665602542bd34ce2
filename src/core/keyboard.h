#pragma once
// The operator's keyboard as the program sees it: keys without echo, one byte each, or two
// for an extended key (0x00 followed by the PC scan code, e.g. "\0H" for the Up arrow).
// Line editing and echo are the dialogue's job (runcontrol/keyboard_helpers.h).
#include <string>

// Why the program waits: front-ends log the screen when a question or a line starts.
// lost_periods is the question after a converter sequence kept losing pacer periods: it
// depends on the host's load, so no key script can foresee it.
enum class KeyWait { question, line_start, line_continue, lost_periods };

// A question (rather than a line being typed): the whole answer is one key.
constexpr bool is_question(KeyWait why) {
  return why == KeyWait::question || why == KeyWait::lost_periods;
}

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a key is available and takes it. At the question after lost periods a
  // keyboard with no operator behind it (a key file, whose keys belong to the dialogue) may
  // return the empty key at once: the program then decides without an answer.
  virtual std::string wait_key(KeyWait why) = 0;
  // One look without waiting (the abort check at the end of a point): the waiting key,
  // taken, or empty when there is none.
  virtual std::string look_key() = 0;
  // One look without waiting that leaves the key for the next wait: whether a key waits.
  // A keyboard that only answers waits (a script typing each key when it is waited for)
  // always has one.
  virtual bool key_waiting() { return true; }
};
