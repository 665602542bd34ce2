#include "display/signal_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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

}  // namespace
