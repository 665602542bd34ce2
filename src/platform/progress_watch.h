#pragma once
// Follows the run for its progress line without changing what the program does: the
// keyboard sees every question and the look for the abort key that ends a point, the
// clock the pauses between field readings (at most ten a second of wall time). Each reads
// the PromptLine and the time of day and hands the line to publish (point_end true at the
// end of a point).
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

class ProgressClock : public Clock {
 public:
  ProgressClock(Clock& inner, ProgressWatch& watch) : inner_(inner), watch_(watch) {}
  double time_of_day_s() override { return inner_.time_of_day_s(); }
  std::string date_text() override { return inner_.date_text(); }
  void bell() override { inner_.bell(); }
  void pause_s(double seconds) override;
  std::int64_t monotonic_ns() override { return inner_.monotonic_ns(); }

 private:
  Clock& inner_;
  ProgressWatch& watch_;
};
