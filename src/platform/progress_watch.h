#pragma once
// Follows the run for its progress line without changing what the program does: the
// keyboard sees every question and the look for the abort key that ends a point, pause()
// the pauses between field readings (told by the host's clock; at most ten a second of
// wall time are shown). Each reads the PromptLine and the time of day and hands the line to
// publish (point_end true at the end of a point).
#include <chrono>
#include <functional>
#include <string>

#include "core/clock.h"
#include "core/keyboard.h"
#include "core/run_state.h"
#include "platform/run_progress.h"

class Screen;

class ProgressWatch {
 public:
  using Publish = std::function<void(const std::string& text, bool point_end)>;
  ProgressWatch(const RunState& state, const Screen& screen, Clock& clock, double time_factor,
                Publish publish);

  void question(KeyWait why);
  void answered();
  void pause();
  void point_end();
  const ProgressReport& report() const { return progress_.report(); }

 private:
  std::string prompt() const;
  void publish(bool point_end);

  const RunState& state_;
  const Screen& screen_;
  Clock& clock_;
  double time_factor_;
  Publish publish_;
  RunProgress progress_;
  static constexpr std::chrono::milliseconds kPauseShownEvery{100};
  std::chrono::steady_clock::time_point last_pause_shown_{};
};

class ProgressKeyboard : public Keyboard {
 public:
  ProgressKeyboard(Keyboard& inner, ProgressWatch& watch) : inner_(inner), watch_(watch) {}
  std::string wait_key(KeyWait why) override;
  std::string look_key() override;

 private:
  Keyboard& inner_;
  ProgressWatch& watch_;
};
