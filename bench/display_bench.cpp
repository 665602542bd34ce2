// The screen's drawing at each measured point: the SignalPlot of the acquisition's 256
// cycles (a noisy sine of whole converter counts, as the pick-up converter gives them), the
// LoopPlot of a full Sample (both curve kinds, 19 points in each of five Segments) and the
// status panel's text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "core/point_table.h"
#include "display/font.h"
#include "display/loop_plot.h"
#include "display/screen.h"
#include "display/signal_plot.h"

namespace {

// noise: the standard deviation of each sample in counts.
SignalSamples noisy_sine(float mean, float amplitude, float noise) {
  std::mt19937 generator(11);
  std::normal_distribution<float> spread(0, noise);
  SignalSamples s{};
  for (int cycle = 1; cycle <= 256; ++cycle)
    for (int i = 1; i <= 16; ++i) {
      const float phase = static_cast<float>(2 * std::numbers::pi * (i - 1) / 16);
      s[cycle][i] = std::round(mean + amplitude * std::sin(phase) + spread(generator));
    }
  return s;
}

void BM_SignalPlot(benchmark::State& state) {
  Screen screen(Font::builtin());
  screen.enter_graphics_mode();
  const float amplitude = static_cast<float>(state.range(0));
  const float noise = static_cast<float>(state.range(1));
  const SignalSamples samples = noisy_sine(12, amplitude, noise);
  for (auto _ : state) {
    draw_signal_plot(screen, samples, 12, amplitude, noise / 16);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SignalPlot)
    ->ArgNames({"amplitude", "noise"})
    ->Args({300, 2})
    ->Args({1500, 4})
    ->Args({60, 20})
    ->Unit(benchmark::kMicrosecond);

PointTable loop_points(float sign) {
  PointTable t{};
  for (int seg = 1; seg <= 5; ++seg) {
    t.moment[seg][0] = 19;
    for (int p = 1; p <= 19; ++p) {
      const float field = (seg % 2 == 0 ? -1.0f : 1.0f) * 52.6f * static_cast<float>(p - 10);
      t.field[seg][p] = field;
      t.field_spread[seg][p] = 0.8f;
      t.moment[seg][p] = sign * 20.5f * std::tanh(field / 300) + 0.7f * static_cast<float>(seg);
      t.moment_error[seg][p] = 0.4f;
    }
  }
  return t;
}

void BM_LoopPlotOfAFullSample(benchmark::State& state) {
  Screen screen(Font::builtin());
  screen.enter_graphics_mode();
  const PointTable hysteresis = loop_points(1), remanence = loop_points(0.4f);
  for (auto _ : state) {
    float field_high = 480, field_low = -470, moment_high = 21, moment_low = -20;
    draw_loop_plot(screen, hysteresis, remanence,
                   PlotRange{field_high, field_low, moment_high, moment_low});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoopPlotOfAFullSample)->Unit(benchmark::kMicrosecond);

// A status row as the panel writes it at every field reading.
void BM_PrintStatusRow(benchmark::State& state) {
  Screen screen(Font::builtin());
  screen.enter_graphics_mode();
  const std::string row = "Campo (mT)    :  -1234.56 +- 0.12  ";
  for (auto _ : state) {
    screen.locate(9, 2);
    screen.print(row);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PrintStatusRow)->Unit(benchmark::kNanosecond);

}  // namespace
