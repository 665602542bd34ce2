#include "display/signal_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "display/screen.h"
#include "support/test_screen.h"

namespace {

SignalSamples samples_of(float mean, float amplitude) {
  SignalSamples s{};
  for (int r = 1; r <= 256; ++r) {
    for (int i = 1; i <= 16; ++i) {
      s[r][i] =
          mean + amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * (i - 1) / 16));
    }
  }
  return s;
}

// The SignalPlot's viewport is (4, 232)-(212, 456); x 1..16 maps onto 4..212.

// The SignalPlot drawn the plain way, one screen call per point and line: its frame, the
// window of the given half-height around the mean, the band of the mean, the converter's
// range, the 256 polylines and the title.
void draw_plain_plot(Screen& r, const SignalSamples& samples, double mean, double half_height) {
  r.set_viewport(4, 232, 212, 456, Screen::kWhite);
  r.clear_viewport();
  r.set_window(1, mean - half_height, 16, mean + half_height);
  r.box(1, mean - 1, 16, mean + 1);
  r.box(1, -2048, 16, 2047);
  for (int cycle = 1; cycle <= 256; ++cycle) {
    r.point(1, samples[cycle][1]);
    for (int i = 1; i <= 16; ++i) r.line_to(i, samples[cycle][i], Screen::kDarkGrey);
  }
  r.locate(15, 2);
  r.print("Sinal da Magnetizacao (M)");
}

TEST(SignalPlot, AConstantSignalShowsTheBandAndTheTraceOnIt) {
  TestScreen t;
  Screen& screen = t.screen;
  // With no amplitude and no error the window is 100 -+ 4 counts, 28 pixels a count.
  draw_signal_plot(screen, samples_of(100, 0), 100, 0, 0);
  EXPECT_EQ(screen.pixel(100, 316), Screen::kWhite);     // band top, 101
  EXPECT_EQ(screen.pixel(100, 372), Screen::kWhite);     // band bottom, 99
  EXPECT_EQ(screen.pixel(100, 344), Screen::kDarkGrey);  // the traces, 100
  EXPECT_EQ(screen.pixel(100, 330), Screen::kBlack);
  EXPECT_EQ(screen.pixel(4, 300), Screen::kWhite);  // sides of the full-scale box
  EXPECT_EQ(screen.pixel(212, 300), Screen::kWhite);
  EXPECT_EQ(screen.pixel(3, 300), Screen::kWhite);  // the frame's border
  EXPECT_EQ(screen.row_text(15).substr(1, 25), "Sinal da Magnetizacao (M)");

  // No window and the whole screen as viewport afterwards.
  screen.point(0, 0, Screen::kLightGrey);
  EXPECT_EQ(screen.pixel(0, 0), Screen::kLightGrey);
}

TEST(SignalPlot, TracesEveryCycleScaledToTwiceItsAmplitude) {
  TestScreen t;
  Screen& screen = t.screen;
  // Window 2000 -+ 1000: the peak at point 5 lies a quarter down the viewport, the trough at
  // point 13 three quarters down.
  draw_signal_plot(screen, samples_of(2000, 500), 2000, 500, 0);
  EXPECT_EQ(screen.pixel(59, 288), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(170, 400), Screen::kDarkGrey);
  EXPECT_EQ(screen.pixel(59, 287), Screen::kBlack);
  // The band at the mean is two counts high: 0.22 pixels here, one line of pixels.
  EXPECT_EQ(screen.pixel(30, 344), Screen::kWhite);
  EXPECT_EQ(screen.pixel(30, 343), Screen::kBlack);
  EXPECT_EQ(screen.pixel(30, 345), Screen::kBlack);
}

// The plot drawn the plain way, one call per point and line, on another screen: the plot
// drawn with the screen held once and each distinct line drawn once must match it pixel
// for pixel, for signals quiet and noisy, small and clipped.
TEST(SignalPlot, IsPixelForPixelThePolylinesOfEveryCycle) {
  std::mt19937 generator(7);
  std::normal_distribution<float> noise(0, 3);
  const struct {
    float amplitude, error;
    bool noisy;
  } cases[] = {
      {0, 0, false}, {0, 0.2f, true}, {40, 0.2f, true}, {250, 0.25f, true}, {2600, 0.3f, true}};
  for (const auto& c : cases) {
    SignalSamples samples{};
    for (int r = 1; r <= 256; ++r)
      for (int i = 1; i <= 16; ++i)
        samples[r][i] = std::clamp(
            30 + c.amplitude * static_cast<float>(std::cos((i - 1) * std::numbers::pi / 8 - 1)) +
                (c.noisy ? noise(generator) : 0.0f),
            -2048.0f, 2047.0f);
    TestScreen drawn, reference;
    draw_signal_plot(drawn.screen, samples, 30, c.amplitude, c.error);

    Screen& r = reference.screen;
    draw_plain_plot(r, samples, 30,
                    c.amplitude + c.error > 0 ? 2 * (c.amplitude + 32.0 * c.error) : 4);

    int differing = 0;
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x)
        differing += drawn.screen.pixel(x, y) != r.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << c.amplitude;
  }
}

// The same on a reference screen for whole converter counts, as the pick-up converter gives
// them: thousands of distinct lines when the noise is large, and among them samples beyond
// the converter's range, between counts, or so far off that their rows lie thousands of
// pixels away from the screen.
TEST(SignalPlot, WholeCountsAndStraySamplesArePixelForPixelThePolylinesToo) {
  std::mt19937 generator(5);
  const struct {
    float mean, amplitude, noise, error;
    bool strays;
  } cases[] = {{30, 200, 25, 1.5f, false},
               {-400, 900, 3, 0.2f, true},
               {0, 6, 1, 0.05f, true},
               {1500, 300, 40, 2, true}};
  for (const auto& c : cases) {
    std::normal_distribution<float> noise(0, c.noise);
    SignalSamples samples{};
    for (int r = 1; r <= 256; ++r)
      for (int i = 1; i <= 16; ++i) {
        float v = std::round(
            c.mean + c.amplitude * static_cast<float>(std::sin((i - 1) * std::numbers::pi / 8)) +
            noise(generator));
        v = std::clamp(v, -2048.0f, 2047.0f);
        if (c.strays && (r * 16 + i) % 7 == 0) v = (r % 2 == 0 ? 3000.0f : -2600.0f);
        if (c.strays && (r * 16 + i) % 11 == 0) v += 0.5f;
        if (c.strays && (r * 16 + i) % 13 == 0) v = (r % 2 == 0 ? 1e7f : -4e6f);
        samples[r][i] = v;
      }
    TestScreen drawn, reference;
    draw_signal_plot(drawn.screen, samples, c.mean, c.amplitude, c.error);

    Screen& r = reference.screen;
    draw_plain_plot(r, samples, c.mean, 2 * (c.amplitude + 32.0 * c.error));

    Screen::Snapshot d, e;
    drawn.screen.snapshot(d);
    r.snapshot(e);
    EXPECT_TRUE(d.pixels == e.pixels) << c.mean << " " << c.amplitude;
  }
}

// Nobody sees the pixels: the band, the range box and the traces are left out; the frame,
// its title and the text grid are as drawn for a screen that is seen.
TEST(SignalPlot, UnseenLeavesOutTheTracesAndKeepsFrameAndTitle) {
  TestScreen seen, unseen;
  unseen.screen.set_plots_seen(false);
  for (TestScreen* t : {&seen, &unseen}) draw_signal_plot(t->screen, samples_of(100, 0), 100, 0, 0);

  for (int row = 1; row <= Screen::kRows; ++row)
    EXPECT_EQ(seen.screen.row_text(row), unseen.screen.row_text(row)) << row;
  EXPECT_EQ(seen.screen.pixel(100, 344), Screen::kDarkGrey);  // the traces
  EXPECT_EQ(unseen.screen.pixel(100, 344), Screen::kBlack);
  EXPECT_EQ(unseen.screen.pixel(100, 316), Screen::kBlack);  // the band
  EXPECT_EQ(unseen.screen.pixel(3, 300), Screen::kWhite);    // the frame's border
}

}  // namespace
