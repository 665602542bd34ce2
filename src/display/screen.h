#pragma once
// The program's screen: a 640 x 480, 16-colour framebuffer carrying an 80 x 30 text grid of
// 8 x 16 cells, with the drawing model of the graphs (viewport with border, logical window
// with y growing upwards, lines, boxes, points). Text is white on black, never scrolls and
// is never clipped by a viewport; the characters of the grid are kept so rows can be read
// back. Every public operation locks the screen, so a front-end thread may take snapshots
// while the program draws.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "display/font.h"

class Screen {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kColumns = 80;
  static constexpr int kRows = 30;
  static constexpr std::uint8_t kWhite = 15;
  static constexpr std::uint8_t kLightGrey = 7;
  static constexpr std::uint8_t kDarkGrey = 8;
  static constexpr std::uint8_t kBlack = 0;

  using Pixels = std::array<std::uint8_t, kWidth * kHeight>;    // palette index per pixel
  using TextGrid = std::array<std::uint8_t, kColumns * kRows>;  // code page 437 bytes

  // A point on the screen in pixels, wide enough for coordinates far outside it.
  struct PixelPoint {
    long long x, y;
  };

  // The standard VGA palette as 0xRRGGBB.
  static const std::array<std::uint32_t, 16>& palette();

  // The font's characters are turned into pixels here: it need not outlive the screen.
  explicit Screen(const Font& font);

  // Entering the graphics mode: clears pixels and text, cursor to row 1, column 1, whole
  // screen as viewport, no window.
  void enter_graphics_mode();
  // Leaving it at the end of the run (the switch back to the 80-column text mode).
  void leave_graphics_mode();
  bool in_graphics_mode() const;
  // Whether anyone will see the pixels (a window, a terminal, a screenshot): when nobody
  // will, the plots leave out their lines and points. Text, frames and titles are drawn
  // either way, so the text grid is the same. Seen unless told otherwise.
  void set_plots_seen(bool seen) { plots_seen_ = seen; }
  bool plots_seen() const { return plots_seen_; }

  // Text, rows and columns from 1. Characters past column 80 continue on the next row;
  // nothing is written below row 30 and the screen never scrolls. After a write into
  // column 80 the cursor column is 81 until the next character wraps; on row 30 the
  // characters beyond column 80 are dropped.
  void locate(int row, int column);
  void print(std::string_view cp437);
  // Cursor to column 1 of the next row; on row 30 it stays on row 30.
  void end_line();
  int cursor_row() const;
  int cursor_column() const;
  // The 80 characters of a row (code page 437, blanks where nothing was written).
  std::string row_text(int row) const;

  // Graphics. A viewport is given by two corner pixels of the screen and outlined in the
  // border colour one pixel outside it; drawing is clipped to it. Without a window,
  // coordinates are pixels from the viewport's top-left corner; with one, logical
  // coordinates mapped linearly onto the viewport (the window's corners onto its corner
  // pixels), rounded to the nearest pixel.
  void set_viewport(int x1, int y1, int x2, int y2, std::uint8_t border_colour);
  void reset_viewport();
  void set_window(double xa, double ya, double xb, double yb);
  void remove_window();
  // Clears the viewport's pixels to black, and the text cells that lie wholly inside it.
  void clear_viewport();
  void line(double x1, double y1, double x2, double y2, std::uint8_t colour = kWhite);
  // A line from the pen position (the last point drawn or set).
  void line_to(double x, double y, std::uint8_t colour = kWhite);
  void box(double x1, double y1, double x2, double y2, std::uint8_t colour = kWhite);
  void point(double x, double y, std::uint8_t colour = kWhite);

  std::uint8_t pixel(int x, int y) const;

  // Drawing with the screen held for the whole of a graph of many lines: the operations
  // above without a lock each. Nothing else of the screen may be called while one lives.
  class Drawing {
   public:
    explicit Drawing(Screen& screen) : screen_(screen), lock_(screen.mutex_) {}
    ~Drawing() { ++screen_.version_; }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    void line_to(double x, double y, std::uint8_t colour = kWhite) {
      screen_.line_to_locked(x, y, colour);
    }
    void box(double x1, double y1, double x2, double y2, std::uint8_t colour = kWhite) {
      screen_.box_locked(x1, y1, x2, y2, colour);
    }
    void point(double x, double y, std::uint8_t colour = kWhite) {
      screen_.point_locked(x, y, colour);
    }
    // The pixel a point maps to, for a graph that draws the same line many times over:
    // false when it maps to none. A line between two such pixels is what line() draws
    // between the points; it leaves the pen where it was.
    bool pixel_of(double x, double y, PixelPoint& out) const {
      return screen_.map_locked(x, y, out);
    }
    // The row alone of such a pixel, for points of a column already mapped.
    bool row_of(double y, long long& row) const { return screen_.row_locked(y, row); }
    void line_between(PixelPoint a, PixelPoint b, std::uint8_t colour) {
      screen_.trace_line_locked(a, b, colour);
    }

   private:
    Screen& screen_;
    std::lock_guard<std::mutex> lock_;
  };

  // For front-ends: a consistent copy of pixels and text, and a counter that changes with
  // every drawing operation.
  struct Snapshot {
    Pixels pixels{};
    TextGrid text{};
    bool graphics_mode = false;
    std::uint64_t version = 0;
  };
  void snapshot(Snapshot& out) const;
  std::uint64_t version() const;

 private:
  // All of the state below is guarded by mutex_; the *_locked helpers expect it held.
  bool map_locked(double x, double y, PixelPoint& out) const;
  // Either coordinate of map_locked on its own; the rows are here, inline, for graphs that
  // map thousands of samples.
  double map_x_locked(double x) const;
  double map_y_locked(double y) const {
    if (!window_set_) return view_y1_ + y;
    return view_y1_ + (win_yb_ - y) * (view_y2_ - view_y1_) / (win_yb_ - win_ya_);
  }
  bool row_locked(double y, long long& row) const {
    const double py = map_y_locked(y);
    if (!std::isfinite(py)) return false;
    row = to_pixel(py);
    return true;
  }
  // Held near the screen, a point far off it still gives an exact line wherever the line
  // crosses the viewport, without overflow.
  static long long to_pixel(double v) {
    return static_cast<long long>(std::nearbyint(
        std::clamp(v, -static_cast<double>(kFarPixel), static_cast<double>(kFarPixel))));
  }
  void plot_pixel_locked(long long x, long long y, std::uint8_t colour);
  void trace_line_locked(PixelPoint a, PixelPoint b, std::uint8_t colour);
  // The pixels of row y from x1 to x2, or of column x from y1 to y2, inside the viewport.
  void fill_row_locked(long long y, long long x1, long long x2, std::uint8_t colour);
  void fill_column_locked(long long x, long long y1, long long y2, std::uint8_t colour);
  void draw_line_locked(double x1, double y1, double x2, double y2, std::uint8_t colour);
  void line_to_locked(double x, double y, std::uint8_t colour);
  void box_locked(double x1, double y1, double x2, double y2, std::uint8_t colour);
  void point_locked(double x, double y, std::uint8_t colour);
  // The pen moves to (x, y), whose pixel is p when mapped is true.
  void set_pen_locked(double x, double y, PixelPoint p, bool mapped);
  void put_char_locked(int row, int column, std::uint8_t ch);
  void clear_all_locked();

  // Every character's cell as its pixels, white where the font's bit is set, made once
  // from the font: a character is drawn as 16 copies of 8 pixels.
  using GlyphPixels = std::array<std::array<std::uint8_t, Font::kGlyphWidth>, Font::kGlyphHeight>;
  std::array<GlyphPixels, 256> glyph_pixels_{};
  mutable std::mutex mutex_;
  Pixels pixels_{};
  TextGrid text_{};
  bool graphics_mode_ = false;
  bool plots_seen_ = true;
  int cursor_row_ = 1;
  int cursor_column_ = 1;  // 81 after a write into column 80: the next character wraps
  int view_x1_ = 0, view_y1_ = 0, view_x2_ = kWidth - 1, view_y2_ = kHeight - 1;
  bool window_set_ = false;
  double win_xa_ = 0, win_ya_ = 0, win_xb_ = 1, win_yb_ = 1;
  double pen_x_ = 0, pen_y_ = 0;  // in the coordinates of the call that set it
  // Mapped coordinates are held within this many pixels of the origin.
  static constexpr long long kFarPixel = 1LL << 29;
  // The pen's pixel, kept while the viewport and the window stay as they were: a polyline
  // maps each of its points once.
  PixelPoint pen_pixel_{0, 0};
  bool pen_pixel_known_ = false;
  std::uint64_t version_ = 0;
};
