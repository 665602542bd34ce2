/*
 * Sets up the screen's state and hands out consistent views of it. The constructor expands the
 * font once into cell pixels that later text drawing copies. Both mode switches reset through one
 * helper that expects the mutex held, and readers of that state take the same mutex, so they see
 * it before or after a switch.
 */
#include "display/screen.h"

#include <stdexcept>
#include <string>

#include "display/screen_parts.h"

using namespace screen_parts;

const std::array<std::uint32_t, 16>& Screen::palette() {
  static constexpr std::array<std::uint32_t, 16> kVgaPalette = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return kVgaPalette;
}

Screen::Screen(const Font& font) {
  text_.fill(kBlank);
  for (int ch = 0; ch < 256; ++ch) {
    const Font::Glyph& glyph = font.glyph(static_cast<std::uint8_t>(ch));
    // The highest bit of a glyph row is its leftmost pixel: 0xC0 gives two white pixels, then six
    // black.
    for (int y = 0; y < Font::kGlyphHeight; ++y)
      for (int x = 0; x < Font::kGlyphWidth; ++x)
        glyph_pixels_[ch][y][x] = (glyph[y] & (0x80 >> x)) != 0 ? kWhite : kBlack;
  }
}

void Screen::clear_all_locked() {
  pixels_.fill(kBlack);
  text_.fill(kBlank);
  cursor_row_ = 1;
  cursor_column_ = 1;
  view_x1_ = 0;
  view_y1_ = 0;
  view_x2_ = kWidth - 1;
  view_y2_ = kHeight - 1;
  window_set_ = false;
  // The cached pen pixel belonged to the old mapping; the pen's coordinates stay, and the next
  // line_to maps them again.
  pen_pixel_known_ = false;
  ++version_;
}

void Screen::enter_graphics_mode() {
  Lock lock(mutex_);
  clear_all_locked();
  graphics_mode_ = true;
}

void Screen::leave_graphics_mode() {
  Lock lock(mutex_);
  // The switch to the text mode clears the screen, as the mode switch on the PC does.
  clear_all_locked();
  graphics_mode_ = false;
}

bool Screen::in_graphics_mode() const {
  Lock lock(mutex_);
  return graphics_mode_;
}

std::uint8_t Screen::pixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
    throw std::out_of_range("Screen::pixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is off the screen");
  }
  Lock lock(mutex_);
  return pixels_[y * kWidth + x];
}

void Screen::snapshot(Snapshot& out) const {
  // One lock covers all four copies, so the version matches the pixels.
  Lock lock(mutex_);
  out.pixels = pixels_;
  out.text = text_;
  out.graphics_mode = graphics_mode_;
  out.version = version_;
}

std::uint64_t Screen::version() const {
  Lock lock(mutex_);
  return version_;
}
