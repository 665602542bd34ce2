/*
 * Reads the system's local time for dates and times of day, and steady or monotonic time for
 * whatever measures a duration. TimeOfDayStamps joins the two: one calendar reading at
 * construction, then monotonic time added to it.
 */
#include "platform/system_clock.h"

#include "instrument/monotonic_sleep.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {
constexpr auto kPauseSlice = std::chrono::milliseconds(1);
constexpr char kBell = '\a';
constexpr double kSecondsPerNs = 1e-9;
constexpr double kSecondsPerDay = 86400;
}  // namespace

double SystemClock::time_of_day_s() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The broken-down time holds whole seconds only, so the part of a second is worked out
  // separately and added back.
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::string SystemClock::date_text() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

void ring_terminal_bell() {
  // With stderr redirected to a file or pipe, no BEL byte gets into it.
  if (isatty(STDERR_FILENO) != 0) {
    const ssize_t written = write(STDERR_FILENO, &kBell, 1);
    static_cast<void>(written);  // a bell that cannot ring is no error
  }
}

void SystemClock::bell() {
  ring_terminal_bell();
}

void SystemClock::pause_s(double seconds) {
  // The end is fixed once, so oversleeping in one slice does not add up over the others; zero or
  // negative seconds return at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kPauseSlice);
}

std::int64_t SystemClock::monotonic_ns() {
  return monotonic_now_ns();
}

std::optional<std::int64_t> SystemClock::sleep_until_ns(std::int64_t target_ns) {
  return sleep_until_monotonic_ns(target_ns);
}

TimeOfDayStamps::TimeOfDayStamps(SystemClock& clock)
    : clock_(&clock),
      start_time_of_day_s_(clock.time_of_day_s()),
      start_ns_(clock.monotonic_ns()) {}

double TimeOfDayStamps::now_s() const {
  const double elapsed_s = static_cast<double>(clock_->monotonic_ns() - start_ns_) * kSecondsPerNs;
  // The remainder keeps the stamp within one day: a start at 86390 s plus 20 s elapsed gives 10 s.
  return std::fmod(start_time_of_day_s_ + elapsed_s, kSecondsPerDay);
}
