/*
 * Builds the texts told before a run, with the demo's duration worked out from the speed factor.
 */
#include "platform/start_notes.h"

#include <cmath>
#include <sstream>

namespace {
// A calibration and one Sample of the demo's StepSequence in the instrument's time.
constexpr double kDemoSessionMinutes = 37.6;
}  // namespace

std::optional<std::string> speed_note(const SpeedSetting& speed) {
  // Tested first, so realtime_factor has no effect on the result for a fast run.
  if (speed.fast) return std::nullopt;
  std::ostringstream note;
  if (speed.realtime_factor == 1) {
    note << "the simulated instrument runs in real time: the demo's calibration and one "
            "Sample take about "
         << std::lround(kDemoSessionMinutes) << " minutes (--speed 10 for ten times faster)";
  } else {
    // At factor 10 the 37.6 minutes become 3.76, shown as 4 minutes; at factor 60 they become
    // 0.63, and below one minute the text changes to seconds, here 38.
    const double minutes = kDemoSessionMinutes / speed.realtime_factor;
    note << "demonstration speed: the simulated instrument runs " << speed.realtime_factor
         << " times faster than the real one, the demo's calibration and one Sample in about ";
    if (minutes >= 1)
      note << std::lround(minutes) << " minutes";
    else
      note << std::lround(minutes * 60) << " seconds";
    note << " (--speed realtime for the instrument's own pace)";
  }
  return note.str();
}

std::string no_display_message() {
  return "no display (DISPLAY or WAYLAND_DISPLAY) and no terminal to show the session on, "
         "and no keys to answer it.\n"
         "  Run it in a terminal (ssh -t), or headless with the operator's keys in a file:\n"
         "    vsm --display headless --keys keys.txt\n"
         "  (man vsm: KEY FILES and EXAMPLES)";
}
