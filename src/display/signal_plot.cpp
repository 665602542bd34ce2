#include "display/signal_plot.h"

#include "display/graph_frames.h"
#include "display/screen.h"

namespace {

constexpr int kDriveCycles = 256;
constexpr int kPointsPerCycle = 16;
constexpr double kFullScaleLow = -2048;  // the 12-bit pick-up converter's range, in counts
constexpr double kFullScaleHigh = 2047;
// An exactly constant signal has no amplitude and no error; this half-height in counts
// gives its window some extent.
constexpr double kConstantSignalHalfHeight = 4;

}  // namespace

void draw_signal_plot(Screen& screen, const SignalSamples& samples, float signal_mean,
                      float moment_magnitude, float moment_raw_error) {
  open_frame(screen, kSignalFrame);
  write_signal_title(screen);

  // Twice the amplitude plus two standard deviations of the per-cycle amplitudes (32
  // standard errors of their mean) on either side of the mean.
  double half_height = 2 * (double{moment_magnitude} + 32 * double{moment_raw_error});
  if (!(half_height > 0)) half_height = kConstantSignalHalfHeight;
  const double mean = signal_mean;
  screen.set_window(1, mean - half_height, kPointsPerCycle, mean + half_height);

  screen.box(1, mean - 1, kPointsPerCycle, mean + 1);
  screen.box(1, kFullScaleLow, kPointsPerCycle, kFullScaleHigh);
  for (int cycle = 1; cycle <= kDriveCycles; ++cycle) {
    screen.point(1, samples[cycle][1]);
    for (int i = 1; i <= kPointsPerCycle; ++i) {
      screen.line_to(i, samples[cycle][i], Screen::kDarkGrey);
    }
  }

  // The traces may have covered the title's cells inside the viewport.
  write_signal_title(screen);
  screen.reset_viewport();
  screen.remove_window();
}
