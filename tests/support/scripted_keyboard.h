#pragma once
// A Keyboard that answers from a script of keys. wait_key takes the next key; look_key
// sees only keys queued as typed ahead. When the script is exhausted, a wait throws
// ProgramExit{3}, as the headless front-end does when its keys run out.
#include <deque>
#include <string>
#include <vector>

#include "core/keyboard.h"

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  // Each character of text is one key; "\r" is Enter.
  explicit ScriptedKeyboard(const std::string& text) { type(text); }

  void type(const std::string& text);
  void type_key(const std::string& key) { keys_.push_back(key); }
  // Keys in the keyboard buffer already: the next look of any kind takes them.
  void type_ahead(const std::string& key) { ahead_.push_back(key); }

  std::string wait_key(KeyWait why) override;
  std::string look_key() override;
  // Any key of the script waits; with none left, throws as a wait does.
  bool key_waiting() override;

  std::vector<KeyWait> waits;  // why each wait_key was called
  bool empty() const { return keys_.empty() && ahead_.empty(); }

 private:
  std::deque<std::string> keys_;
  std::deque<std::string> ahead_;
};
