#include "instrument/monotonic_sleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace {
constexpr std::int64_t kNsPerS = 1'000'000'000;
// A sleep shorter than this costs more in going to sleep and waking than it gives back.
constexpr std::int64_t kShortestSleepNs = 20'000;
}  // namespace

std::int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerS + now.tv_nsec;
}

std::optional<std::int64_t> sleep_until_monotonic_ns(std::int64_t target_ns) {
  if (target_ns - monotonic_now_ns() < kShortestSleepNs) return std::nullopt;
  const timespec target{static_cast<time_t>(target_ns / kNsPerS),
                        static_cast<long>(target_ns % kNsPerS)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
  }
  return monotonic_now_ns();
}

bool use_fine_timer_slack() {
  return prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
}
