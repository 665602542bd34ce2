#pragma once
// The keyboard of the host program: first the keys of the key file, then the keys the
// front-end delivers. A plain key of the file is typed when the program next waits for a
// key; a key marked "ahead" is already in the keyboard buffer once the key before it has
// been taken, so the next look of any kind takes it. While the run goes on and the file has
// keys, the question after lost pacer periods takes none of them and gets the empty key
// (nobody to answer). Every wait and look is a safe point for a stop request.
#include <deque>
#include <string>
#include <vector>

#include "core/keyboard.h"
#include "platform/key_queue.h"
#include "platform/key_script.h"

class HostKeyboard : public Keyboard {
 public:
  // Without live keys (headless), a wait after the file's keys have run out ends the run
  // with ProgramExit{3}.
  HostKeyboard(std::vector<ScriptKey> script, KeyQueue* live);

  std::string wait_key(KeyWait why) override;
  std::string look_key() override;
  // The file's next key counts as waiting, as a wait would type it; without live keys and
  // without more in the file, ends the run as a wait does.
  bool key_waiting() override;

 private:
  std::string take_buffered();
  std::string take_script_key();
  // Moves the next key of the file into the buffer when it is typed ahead.
  void promote_ahead_key();

  std::deque<ScriptKey> script_;
  std::deque<std::string> buffer_;
  KeyQueue* live_;
};
