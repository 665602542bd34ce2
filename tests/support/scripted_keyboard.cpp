/*
 * Serves keys from two queues, the typed-ahead one first, and throws when a wait finds both empty.
 */
#include "support/scripted_keyboard.h"

#include "core/program_exit.h"

void ScriptedKeyboard::type(const std::string& text) {
  for (char c : text) keys_.push_back(std::string(1, c));
}

std::string ScriptedKeyboard::wait_key(KeyWait why) {
  // Recorded before the throw, so the wait that ran out of keys is listed too.
  waits.push_back(why);
  auto& from = ahead_.empty() ? keys_ : ahead_;
  if (from.empty()) throw ProgramExit{3};
  std::string key = from.front();
  from.pop_front();
  return key;
}

bool ScriptedKeyboard::key_waiting() {
  if (keys_.empty() && ahead_.empty()) throw ProgramExit{3};
  return true;
}

std::string ScriptedKeyboard::look_key() {
  if (ahead_.empty()) return {};
  std::string key = ahead_.front();
  ahead_.pop_front();
  return key;
}
