#pragma once
// The host's sleep for the pacer waits: absolute on CLOCK_MONOTONIC, so a wake-up is
// never later than the target by more than the host's own wake-up time, however long the
// thread took to get to the call. With the thread's timer slack at 1 ns the kernel does not
// round the target up.
#include <cstdint>
#include <optional>

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonic_now_ns();
// Sleeps until CLOCK_MONOTONIC reads target_ns (a signal does not cut it short) and
// answers the time on waking; none, at once, when less than the shortest worthwhile
// sleep (20 us) is left.
std::optional<std::int64_t> sleep_until_monotonic_ns(std::int64_t target_ns);
// The calling thread's timer slack at 1 ns (prctl PR_SET_TIMERSLACK); false when refused.
bool use_fine_timer_slack();
