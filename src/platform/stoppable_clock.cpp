/*
 * Checks for a stop before the pause, to skip the wait, and again after it.
 */
#include "platform/stoppable_clock.h"

#include "platform/stop_request.h"

void StoppableClock::pause_s(double seconds) {
  if (before_pause_) before_pause_();
  check_stop();
  inner_.pause_s(seconds);
  check_stop();
}
