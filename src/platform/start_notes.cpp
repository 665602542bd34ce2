/*
 * Builds the texts shown before a run: a note on how long the demo session will take at the chosen
 * speed, and the message for a host with no display. Both functions only return text; showing it
 * is left to the caller.
 */
#include "platform/start_notes.h"

#include <cmath>
#include <sstream>

namespace {
// A calibration and one Sample of the demo's StepSequence in the instrument's time.
constexpr double kDemoSessionMinutes = 37.6;
}  // namespace

std::optional<std::string> speed_note(const SpeedSetting& speed) {
  // Fast but paced still gets a note, so both flags have to be tested.
  if (speed.fast && !speed.paced) return std::nullopt;
  std::ostringstream note;
  if (!speed.fast && speed.factor == 1) {
    note << "the simulated instrument runs in real time: the demo's calibration and one "
            "Sample take about "
         << std::lround(kDemoSessionMinutes) << " minutes (--speed 10 for ten times faster)";
    return note.str();
  }
  // The session shrinks in proportion to the factor: at 10 it is 3.76 minutes, shown as 4.
  const double minutes = kDemoSessionMinutes / speed.factor;
  if (speed.paced)
    note << "demonstration speed: the simulated instrument runs up to " << speed.factor
         << " times faster than the real one, on its own time (a busy host slows it and "
            "changes no number), the demo's calibration and one Sample in about ";
  else
    note << "the simulated instrument runs on the wall clock " << speed.factor
         << " times faster than the real one (pacer periods can be lost), the demo's "
            "calibration and one Sample in about ";
  // Below one minute the unit changes, so the text never says "0 minutes": at factor 60, 0.627
  // minutes becomes 38 seconds.
  if (minutes >= 1)
    note << std::lround(minutes) << " minutes";
  else
    note << std::lround(minutes * 60) << " seconds";
  note << " (--speed realtime for the instrument's own pace)";
  return note.str();
}

std::string no_display_message() {
  return "no display (DISPLAY or WAYLAND_DISPLAY) and no terminal to show the session on, "
         "and no keys to answer it.\n"
         "  Run it in a terminal (ssh -t), or headless with the operator's keys in a file:\n"
         "    vsm --display headless --keys keys.txt\n"
         "  (man vsm: KEY FILES and EXAMPLES)";
}
