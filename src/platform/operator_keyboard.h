#pragma once
// Tells an observer what the operator answered at which prompt: the simulated bench's
// operator mounts and removes samples when certain questions are confirmed. The prompt is
// text row 30 as it stood when the wait began; a line is reported at its Enter as the
// program echoed it (Backspace applied, nothing beyond what the PromptLine took).
#include <functional>
#include <string>

#include "core/keyboard.h"

class Screen;

class OperatorKeyboard : public Keyboard {
 public:
  using KeyTaken = std::function<void(const std::string& prompt_row, const std::string& key)>;
  using LineEntered = std::function<void(const std::string& prompt_row, const std::string& line)>;

  OperatorKeyboard(Keyboard& inner, const Screen& screen, KeyTaken key_taken,
                   LineEntered line_entered);

  std::string wait_key(KeyWait why) override;
  std::string look_key() override { return inner_.look_key(); }
  bool key_waiting() override { return inner_.key_waiting(); }

 private:
  Keyboard& inner_;
  const Screen& screen_;
  KeyTaken key_taken_;
  LineEntered line_entered_;
  std::string line_prompt_;
  int line_column_ = 1;  // where the echo of the line began
};
