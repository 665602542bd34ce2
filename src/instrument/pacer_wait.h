#pragma once
// The pacer wait itself: a sleep until the watch's margin before the fall it expects, then
// the polls of the timer output, first for the rise, then for the fall, so that a wait
// entered while the output is low never returns on the level alone. The sleep changes only
// how many polls there are, never their order or kind; on a clock that cannot sleep (fast
// simulated time) there is none. output_high() is one poll: a read of the card's port, or
// a clock read for the host check.
#include "core/clock.h"
#include "core/pacer_watch.h"

template <class OutputHigh>
void wait_for_pacer_fall(PacerWatch& watch, Clock& clock, OutputHigh&& output_high) {
  const std::int64_t target_ns = watch.sleep_target_ns();
  if (const auto woke_ns = clock.sleep_until_ns(target_ns)) watch.woke(target_ns, *woke_ns);
  while (!output_high()) {
  }
  while (output_high()) {
  }
  watch.wait_returned(clock.monotonic_ns());
}
