/*
 * Draws a complete screen, writes it as a PNG and reads the file back to compare it with the
 * screen's own pixels. One test covers the layout with empty frames, another adds both plots on
 * top and looks for their grey levels, and the last asks for a path that cannot be created. The
 * fixture gives each test its own folder and deletes it afterwards, so the images meant for
 * viewing are copied out of it first.
 */
#include "display/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <vector>

#include "core/point_table.h"
#include "core/program_exit.h"
#include "display/graph_frames.h"
#include "display/loop_plot.h"
#include "display/prompt_line.h"
#include "display/screen.h"
#include "display/signal_plot.h"
#include "display/status_panel.h"
#include "support/png_reader.h"
#include "support/test_screen.h"

namespace {

namespace fs = std::filesystem;

// The fixed screen as the program shows it before the first Sample.
void draw_layout(Screen& screen) {
  // Text is placed by row and column and ignores viewports, so the prompt can still be written
  // after the frames have left one set.
  show_title(screen);
  show_all_status_labels(screen);
  show_collection_row(screen, "TESTE");
  show_sample_row(screen, "FE2O3");
  show_mass_row(screen, 0.125f);
  show_holder_row(screen, 1);
  show_attenuation_row(screen, 10);
  show_segment_row(screen, 1);
  show_field_row(screen, 250.5f, 0.12f);
  show_moment_row(screen, 12.34f, 0.05f);
  draw_empty_frames(screen);
  show_prompt(screen, "Inserir amostra e <CR>.");
}

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the folder distinct when several test processes run at
    // once.
    dir_ = fs::temp_directory_path() /
           ("vsm-png-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PngWriterTest, WritesTheScreenAsA640By480Image) {
  TestScreen t;
  draw_layout(t.screen);
  const std::string path = (dir_ / "layout.png").string();
  write_png(t.screen, path);

  const RgbImage image = read_png(path);
  // The size checks are fatal, so a wrong size stops the test before pixels are looked up by
  // position.
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  EXPECT_EQ(image.at(3, 300), 0xFFFFFFu);  // the SignalPlot's border
  EXPECT_EQ(image.at(100, 300), 0x000000u);
  // Samples a grid of 69 rows by 128 columns; steps of 7 and 5 are not multiples of the 16 by 8
  // text cell, so the probes fall on varying parts of the glyphs.
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 5) {
      ASSERT_EQ(image.at(x, y), Screen::palette()[t.screen.pixel(x, y)]) << x << "," << y;
    }
  }

  // A copy to look at.
  const fs::path copy = fs::temp_directory_path() / "vsm-layout.png";
  // The copy has a fixed name outside the fixture's folder, so it outlives TearDown; without
  // overwrite_existing a copy left by an earlier run would make this throw.
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  std::cout << "screen layout written to " << copy.string() << '\n';
}

TEST_F(PngWriterTest, WritesThePlotsInTheirGreys) {
  TestScreen t;
  draw_layout(t.screen);
  SignalSamples samples{};
  // Indices start at 1. Each r holds one full sine period over 16 values, centred on 1800 with
  // amplitude 300, plus a repeatable disturbance from -20 to 20.
  for (int r = 1; r <= 256; ++r) {
    for (int i = 1; i <= 16; ++i) {
      samples[r][i] = 1800 + 300 * static_cast<float>(std::sin(std::numbers::pi * (i - 1) / 8)) +
                      static_cast<float>((r * 37 + i * 11) % 41 - 20);
    }
  }
  draw_signal_plot(t.screen, samples, 1800, 300, 0.4f);
  PointTable hysteresis, remanence;
  for (int p = 1; p <= 10; ++p) {
    const float h = 50.0f * static_cast<float>(p);
    hysteresis.field[1][p] = h;
    hysteresis.field_spread[1][p] = 4;
    hysteresis.moment[1][p] = 10 * std::tanh(h / 150);
    hysteresis.moment_error[1][p] = 0.3f;
    remanence.field[1][p] = h;
    remanence.moment[1][p] = 3 * std::tanh(h / 200);
    remanence.moment_error[1][p] = 0.3f;
  }
  // Element 0 of a segment's moments holds its point count; points beyond that count are not
  // drawn.
  hysteresis.moment[1][0] = remanence.moment[1][0] = 10;
  float field_high = 500, field_low = 0, moment_high = 9.6f, moment_low = 0;
  draw_loop_plot(t.screen, hysteresis, remanence, {field_high, field_low, moment_high, moment_low});

  const std::string path = (dir_ / "plots.png").string();
  write_png(t.screen, path);
  const RgbImage image = read_png(path);
  std::size_t light = 0, dark = 0;
  // Pixels are three bytes each, and the bound i + 2 keeps the last read inside the buffer. Light
  // grey is the hysteresis chain's colour and dark grey the remanence chain's.
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const std::uint32_t c = image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2];
    light += c == 0xAAAAAAu;
    dark += c == 0x555555u;
  }
  EXPECT_GT(light, 0u);
  EXPECT_GT(dark, 0u);

  const fs::path copy = fs::temp_directory_path() / "vsm-plots.png";
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  std::cout << "screen with plots written to " << copy.string() << '\n';
}

TEST_F(PngWriterTest, ReportsAFileErrorWhenTheFileCannotBeWritten) {
  TestScreen t;
  const std::string path = (dir_ / "no-such-folder" / "screen.png").string();
  // Catching by hand, rather than only expecting a throw, lets the test check that the message
  // names the path.
  try {
    write_png(t.screen, path);
    FAIL() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_NE(e.message.find(path), std::string::npos) << e.message;
  }
}

}  // namespace
