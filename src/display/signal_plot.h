#pragma once
// The SignalPlot: the 256 evaluated drive cycles of the last acquisition drawn over each
// other, 16 points each, around the signal's mean level.
#include <array>

class Screen;

using SignalSamples = std::array<std::array<float, 17>, 257>;  // [cycle 0..256][point 0..16]

void draw_signal_plot(Screen& screen, const SignalSamples& samples, float signal_mean,
                      float moment_magnitude, float moment_raw_error);
