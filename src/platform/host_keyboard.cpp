#include "platform/host_keyboard.h"

#include <chrono>

#include "core/program_exit.h"
#include "platform/stop_request.h"

namespace {
// How often a wait for the operator looks at the stop request.
constexpr std::chrono::milliseconds kStopPoll{20};
}  // namespace

HostKeyboard::HostKeyboard(std::vector<ScriptKey> script, KeyQueue* live)
    : script_(script.begin(), script.end()), live_(live) {
  promote_ahead_key();
}

std::string HostKeyboard::wait_key(KeyWait why) {
  for (;;) {
    check_stop();
    // The file's keys answer the dialogue they were written for; a key of theirs taken by
    // the question after lost periods would put every later answer in the wrong field, so
    // the question gets no key: the program decides itself. Once the run has ended there
    // is no dialogue left: the zeroing's questions take the file's keys, which run out, so
    // a host that keeps losing periods cannot hold the end.
    if (why == KeyWait::lost_periods && !stop_shielded() && (!buffer_.empty() || !script_.empty()))
      return {};
    if (!buffer_.empty()) return take_buffered();
    if (!script_.empty()) return take_script_key();
    if (live_ == nullptr) throw ProgramExit{3};
    if (auto key = live_->pop_for(kStopPoll)) return *key;
  }
}

std::string HostKeyboard::look_key() {
  check_stop();
  if (!buffer_.empty()) return take_buffered();
  // The operator's own keys come after the whole file.
  if (!script_.empty() || live_ == nullptr) return {};
  return live_->try_pop().value_or(std::string{});
}

bool HostKeyboard::key_waiting() {
  check_stop();
  if (!buffer_.empty() || !script_.empty()) return true;
  if (live_ == nullptr) throw ProgramExit{3};
  return live_->waiting();
}

std::string HostKeyboard::take_buffered() {
  std::string key = std::move(buffer_.front());
  buffer_.pop_front();
  promote_ahead_key();
  return key;
}

std::string HostKeyboard::take_script_key() {
  std::string key = std::move(script_.front().key);
  script_.pop_front();
  promote_ahead_key();
  return key;
}

void HostKeyboard::promote_ahead_key() {
  if (!script_.empty() && script_.front().ahead) {
    buffer_.push_back(std::move(script_.front().key));
    script_.pop_front();
  }
}
