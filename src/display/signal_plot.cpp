#include "display/signal_plot.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/graph_frames.h"
#include "display/screen.h"

namespace {

constexpr int kDriveCycles = 256;
constexpr int kPointsPerCycle = 16;
constexpr double kFullScaleLow = -2048;  // the 12-bit pick-up converter's range, in counts
constexpr double kFullScaleHigh = 2047;
constexpr int kConverterCodes = 4096;
// An exactly constant signal has no amplitude and no error; this half-height in counts
// gives its window some extent.
constexpr double kConstantSignalHalfHeight = 4;

// A row as the key of a line holds it: rows within 8191 pixels of the screen's top in 14
// bits, never 0; 0 for a row too far off the screen to be packed.
std::uint32_t row_code(long long row) {
  constexpr long long kRowOffset = 8191;
  const long long code = row + kRowOffset;
  return code > 0 && code < 2 * kRowOffset ? static_cast<std::uint32_t>(code) : 0;
}

// The lines drawn so far, by the phase point they end at (1 to 16) and the rows of their two
// ends: an open-addressed set of 32-bit keys, kept at most half full. It starts small, as a
// signal's noise spreads its 4096 lines over a few hundred distinct ones, and grows with the
// noisier ones.
class DrawnLines {
 public:
  // True the first time a line is added; its rows are given by their codes, neither 0.
  bool add(int point, std::uint32_t from_code, std::uint32_t to_code) {
    const std::uint32_t key =
        static_cast<std::uint32_t>(point - 1) << 28 | from_code << 14 | to_code;
    if (!insert(key)) return false;
    if (2 * ++count_ > slots_.size()) grow();
    return true;
  }

 private:
  static constexpr int kFirstSlotBits = 10;
  static constexpr std::uint32_t kFibonacci = 0x9E3779B9;

  // False when the key is there already.
  bool insert(std::uint32_t key) {
    for (std::size_t slot = (key * kFibonacci) >> shift_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == key) return false;
      if (slots_[slot] == 0) {
        slots_[slot] = key;
        return true;
      }
    }
  }

  void grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    --shift_;
    mask_ = slots_.size() - 1;
    for (const std::uint32_t key : old)
      if (key != 0) insert(key);
  }

  // A slot is the top bits of the key's hash; sizes and shifts are kept apart from the
  // 32-bit slots, so the compiler need not reload them after each store.
  std::vector<std::uint32_t> slots_ =
      std::vector<std::uint32_t>(std::size_t{1} << kFirstSlotBits, 0);  // 0: empty
  std::size_t shift_ = 32 - kFirstSlotBits;
  std::size_t mask_ = (std::size_t{1} << kFirstSlotBits) - 1;
  std::size_t count_ = 0;
};

// The rows of the samples, with their codes. Samples are whole converter counts, thousands
// of them over a few hundred values: each count's row is mapped once, when first met, and
// any other sample on its own.
class SampleRows {
 public:
  explicit SampleRows(const Screen::Drawing& drawing) : drawing_(drawing) {}

  // False when the sample maps to no row.
  bool row_of(float sample, long long& row, std::uint32_t& code) {
    if (!(sample >= kFullScaleLow && sample <= kFullScaleHigh)) return map(sample, row, code);
    const int count = static_cast<int>(sample);
    if (static_cast<float>(count) != sample) return map(sample, row, code);
    const auto at = static_cast<std::size_t>(count + kConverterCodes / 2);
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if ((mapped_[at / 64] & bit) == 0) {
      if (!map(sample, rows_[at], codes_[at])) return false;
      mapped_[at / 64] |= bit;
    }
    row = rows_[at];
    code = codes_[at];
    return true;
  }

 private:
  bool map(float sample, long long& row, std::uint32_t& code) const {
    if (!drawing_.row_of(sample, row)) return false;
    code = row_code(row);
    return true;
  }

  const Screen::Drawing& drawing_;
  std::array<std::uint64_t, kConverterCodes / 64> mapped_{};
  // Set where mapped_ says so.
  std::array<long long, kConverterCodes> rows_;
  std::array<std::uint32_t, kConverterCodes> codes_;
};

// The 256 polylines of the cycles, each from the point set at its first sample through its
// 16 samples, in dark grey. All share one colour and the point set at the start of each is
// covered at once by its first, zero-length line, so the picture is the set of distinct
// lines, whatever their order: each is drawn once, however many cycles share its pixels
// (the column of each phase point is the same in every cycle).
void draw_traces(Screen::Drawing& drawing, const SignalSamples& samples) {
  std::array<Screen::PixelPoint, kPointsPerCycle + 1> ends{};
  bool columns_mapped = true;
  for (int i = 1; i <= kPointsPerCycle; ++i)
    columns_mapped = drawing.pixel_of(i, samples[1][i], ends[i]) && columns_mapped;
  DrawnLines drawn;
  SampleRows rows(drawing);
  for (int cycle = 1; cycle <= kDriveCycles; ++cycle) {
    bool all_mapped = columns_mapped;
    std::array<std::uint32_t, kPointsPerCycle + 1> codes{};
    for (int i = 1; i <= kPointsPerCycle && all_mapped; ++i)
      all_mapped = rows.row_of(samples[cycle][i], ends[i].y, codes[i]);
    if (!all_mapped) {
      // A sample that maps to no pixel (a window without extent): the cycle is drawn point
      // by point, as any polyline is.
      drawing.point(1, samples[cycle][1]);
      for (int i = 1; i <= kPointsPerCycle; ++i)
        drawing.line_to(i, samples[cycle][i], Screen::kDarkGrey);
      continue;
    }
    for (int i = 1; i <= kPointsPerCycle; ++i) {
      const int from = i == 1 ? 1 : i - 1;
      // A line with a row too far off to be keyed is drawn however often it comes.
      const bool is_new = codes[from] == 0 || codes[i] == 0 || drawn.add(i, codes[from], codes[i]);
      if (is_new) drawing.line_between(ends[from], ends[i], Screen::kDarkGrey);
    }
  }
}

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

  if (screen.plots_seen()) {
    Screen::Drawing drawing(screen);
    drawing.box(1, mean - 1, kPointsPerCycle, mean + 1);
    drawing.box(1, kFullScaleLow, kPointsPerCycle, kFullScaleHigh);
    draw_traces(drawing, samples);
  }

  // The traces may have covered the title's cells inside the viewport.
  write_signal_title(screen);
  screen.reset_viewport();
  screen.remove_window();
}
