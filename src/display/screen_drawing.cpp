// The Screen's graphics: viewports with their border, logical windows, and the lines,
// boxes and points drawn in them.
#include "display/screen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "display/screen_parts.h"

using namespace screen_parts;

void Screen::set_viewport(int x1, int y1, int x2, int y2, std::uint8_t border_colour) {
  Lock lock(mutex_);
  pen_pixel_known_ = false;
  view_x1_ = std::clamp(std::min(x1, x2), 0, kWidth - 1);
  view_x2_ = std::clamp(std::max(x1, x2), 0, kWidth - 1);
  view_y1_ = std::clamp(std::min(y1, y2), 0, kHeight - 1);
  view_y2_ = std::clamp(std::max(y1, y2), 0, kHeight - 1);
  // The border lies one pixel outside the drawing area, so it is never drawn over or
  // cleared by the graph inside; it is clipped only by the screen's edges.
  const int left = view_x1_ - 1, right = view_x2_ + 1, top = view_y1_ - 1, bottom = view_y2_ + 1;
  const std::uint8_t colour = border_colour & kColourMask;
  const int first_x = std::max(left, 0), last_x = std::min(right, kWidth - 1);
  const auto run = static_cast<std::size_t>(last_x - first_x + 1);
  if (top >= 0) std::memset(&pixels_[top * kWidth + first_x], colour, run);
  if (bottom < kHeight) std::memset(&pixels_[bottom * kWidth + first_x], colour, run);
  for (int y = std::max(top, 0); y <= std::min(bottom, kHeight - 1); ++y) {
    if (left >= 0) pixels_[y * kWidth + left] = colour;
    if (right < kWidth) pixels_[y * kWidth + right] = colour;
  }
  ++version_;
}

void Screen::reset_viewport() {
  Lock lock(mutex_);
  pen_pixel_known_ = false;
  view_x1_ = 0;
  view_y1_ = 0;
  view_x2_ = kWidth - 1;
  view_y2_ = kHeight - 1;
  ++version_;
}

void Screen::set_window(double xa, double ya, double xb, double yb) {
  Lock lock(mutex_);
  pen_pixel_known_ = false;
  win_xa_ = std::min(xa, xb);
  win_xb_ = std::max(xa, xb);
  win_ya_ = std::min(ya, yb);
  win_yb_ = std::max(ya, yb);
  window_set_ = true;
  ++version_;
}

void Screen::remove_window() {
  Lock lock(mutex_);
  pen_pixel_known_ = false;
  window_set_ = false;
  ++version_;
}

void Screen::clear_viewport() {
  Lock lock(mutex_);
  for (int y = view_y1_; y <= view_y2_; ++y) {
    std::fill(&pixels_[y * kWidth + view_x1_], &pixels_[y * kWidth + view_x2_] + 1, kBlack);
  }
  // A character whose cell lay wholly inside is gone from the screen, so from the grid too;
  // one the viewport only cut into still shows in part and stays.
  const int first_column = (view_x1_ + Font::kGlyphWidth - 1) / Font::kGlyphWidth;
  const int last_column = (view_x2_ + 1) / Font::kGlyphWidth - 1;
  const int first_row = (view_y1_ + Font::kGlyphHeight - 1) / Font::kGlyphHeight;
  const int last_row = (view_y2_ + 1) / Font::kGlyphHeight - 1;
  for (int row = first_row; row <= last_row; ++row)
    for (int column = first_column; column <= last_column; ++column)
      text_[row * kColumns + column] = kBlank;
  ++version_;
}

double Screen::map_x_locked(double x) const {
  if (!window_set_) return view_x1_ + x;
  return view_x1_ + (x - win_xa_) * (view_x2_ - view_x1_) / (win_xb_ - win_xa_);
}

// A window with no extent, or a coordinate that is not a number, maps to no pixel.
bool Screen::map_locked(double x, double y, PixelPoint& out) const {
  const double px = map_x_locked(x);
  const double py = map_y_locked(y);
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  out = {to_pixel(px), to_pixel(py)};
  return true;
}

void Screen::plot_pixel_locked(long long x, long long y, std::uint8_t colour) {
  if (x < view_x1_ || x > view_x2_ || y < view_y1_ || y > view_y2_) return;
  pixels_[y * kWidth + x] = colour & kColourMask;
}

void Screen::fill_row_locked(long long y, long long x1, long long x2, std::uint8_t colour) {
  if (y < view_y1_ || y > view_y2_) return;
  x1 = std::max<long long>(x1, view_x1_);
  x2 = std::min<long long>(x2, view_x2_);
  if (x1 > x2) return;
  std::fill(&pixels_[y * kWidth + x1], &pixels_[y * kWidth + x2] + 1, colour & kColourMask);
}

void Screen::fill_column_locked(long long x, long long y1, long long y2, std::uint8_t colour) {
  if (x < view_x1_ || x > view_x2_) return;
  y1 = std::max<long long>(y1, view_y1_);
  y2 = std::min<long long>(y2, view_y2_);
  for (long long y = y1; y <= y2; ++y) pixels_[y * kWidth + x] = colour & kColourMask;
}

namespace {
// The smallest whole number not below n / d, for n, d > 0.
long long ceil_quotient(long long n, long long d) {
  return (n + d - 1) / d;
}
}  // namespace

// Bresenham's pixels between integer endpoints, one per step i = 0..major along the major
// axis, the minor offset being i * minor / major rounded half up. Both coordinates move
// monotonically, so the steps inside the viewport are one run, found before any pixel is
// visited: the pixels of that run are written without a test each.
void Screen::trace_line_locked(PixelPoint a, PixelPoint b, std::uint8_t colour) {
  const long long dx = b.x - a.x, dy = b.y - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const long long major = x_major ? std::llabs(dx) : std::llabs(dy);
  const long long minor = x_major ? std::llabs(dy) : std::llabs(dx);
  if (major == 0) {
    plot_pixel_locked(a.x, a.y, colour);
    return;
  }
  const long long step_major = (x_major ? dx : dy) < 0 ? -1 : 1;
  const long long step_minor = (x_major ? dy : dx) < 0 ? -1 : 1;
  const long long start_major = x_major ? a.x : a.y;
  const long long start_minor = x_major ? a.y : a.x;
  const long long major_low = x_major ? view_x1_ : view_y1_;
  const long long major_high = x_major ? view_x2_ : view_y2_;
  const long long minor_low = x_major ? view_y1_ : view_x1_;
  const long long minor_high = x_major ? view_y2_ : view_x2_;

  // The steps whose major coordinate lies inside.
  long long first = step_major > 0 ? major_low - start_major : start_major - major_high;
  long long last = step_major > 0 ? major_high - start_major : start_major - major_low;
  first = std::max(first, 0LL);
  last = std::min(last, major);
  // The minor offsets k whose coordinate lies inside, and the steps that reach them: the
  // offset (2 i minor + major) / (2 major) is at least k from i = major (2 k - 1) / (2 minor)
  // on, rounded up (coordinates within kFarPixel keep these products in range).
  const long long k_low =
      std::max(step_minor > 0 ? minor_low - start_minor : start_minor - minor_high, 0LL);
  const long long k_high =
      std::min(step_minor > 0 ? minor_high - start_minor : start_minor - minor_low, minor);
  if (k_low > k_high) return;
  if (k_low > 0) first = std::max(first, ceil_quotient(major * (2 * k_low - 1), 2 * minor));
  if (k_high < minor) last = std::min(last, ceil_quotient(major * (2 * k_high + 1), 2 * minor) - 1);
  if (first > last) return;

  // The minor offset is carried from step to step as a quotient and a remainder; minor <=
  // major, so it grows by at most one per step.
  const long long denominator = 2 * major, increment = 2 * minor;
  const long long numerator = first * increment + major;
  const long long offset = numerator / denominator;
  long long remainder = numerator % denominator;
  const long long along = start_major + step_major * first;
  const long long across = start_minor + step_minor * offset;
  long long at = x_major ? across * kWidth + along : along * kWidth + across;
  const long long major_stride = x_major ? step_major : step_major * kWidth;
  const long long minor_stride = x_major ? step_minor * kWidth : step_minor;
  const std::uint8_t value = colour & kColourMask;
  for (long long i = first; i <= last; ++i) {
    pixels_[static_cast<std::size_t>(at)] = value;
    at += major_stride;
    remainder += increment;
    if (remainder >= denominator) {
      remainder -= denominator;
      at += minor_stride;
    }
  }
}

void Screen::set_pen_locked(double x, double y, PixelPoint p, bool mapped) {
  pen_x_ = x;
  pen_y_ = y;
  pen_pixel_ = p;
  pen_pixel_known_ = mapped;
}

void Screen::draw_line_locked(double x1, double y1, double x2, double y2, std::uint8_t colour) {
  PixelPoint a{}, b{};
  const bool b_mapped = map_locked(x2, y2, b);
  if (map_locked(x1, y1, a) && b_mapped) trace_line_locked(a, b, colour);
  set_pen_locked(x2, y2, b, b_mapped);
}

void Screen::line_to_locked(double x, double y, std::uint8_t colour) {
  if (!pen_pixel_known_) {
    draw_line_locked(pen_x_, pen_y_, x, y, colour);
    return;
  }
  PixelPoint b{};
  const bool b_mapped = map_locked(x, y, b);
  if (b_mapped) trace_line_locked(pen_pixel_, b, colour);
  set_pen_locked(x, y, b, b_mapped);
}

void Screen::box_locked(double x1, double y1, double x2, double y2, std::uint8_t colour) {
  PixelPoint a{}, b{};
  const bool b_mapped = map_locked(x2, y2, b);
  if (map_locked(x1, y1, a) && b_mapped) {
    // The four sides, from (a.x, a.y) to (b.x, a.y), on to (b.x, b.y) and (a.x, b.y) and
    // back, are runs along a row or a column: in one colour, the outline of the rectangle.
    const long long left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const long long top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    fill_row_locked(a.y, left, right, colour);
    if (b.y != a.y) fill_row_locked(b.y, left, right, colour);
    fill_column_locked(a.x, top, bottom, colour);
    if (b.x != a.x) fill_column_locked(b.x, top, bottom, colour);
  }
  set_pen_locked(x2, y2, b, b_mapped);
}

void Screen::point_locked(double x, double y, std::uint8_t colour) {
  PixelPoint p{};
  const bool mapped = map_locked(x, y, p);
  if (mapped) plot_pixel_locked(p.x, p.y, colour);
  set_pen_locked(x, y, p, mapped);
}

void Screen::line(double x1, double y1, double x2, double y2, std::uint8_t colour) {
  Lock lock(mutex_);
  draw_line_locked(x1, y1, x2, y2, colour);
  ++version_;
}

void Screen::line_to(double x, double y, std::uint8_t colour) {
  Lock lock(mutex_);
  line_to_locked(x, y, colour);
  ++version_;
}

void Screen::box(double x1, double y1, double x2, double y2, std::uint8_t colour) {
  Lock lock(mutex_);
  box_locked(x1, y1, x2, y2, colour);
  ++version_;
}

void Screen::point(double x, double y, std::uint8_t colour) {
  Lock lock(mutex_);
  point_locked(x, y, colour);
  ++version_;
}
