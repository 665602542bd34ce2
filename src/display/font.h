#pragma once
// An 8 x 16 console font read from a PSF file (PSF1 or PSF2, optionally gzip-compressed),
// with its Unicode table used to find the glyph of each code page 437 byte.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Font {
 public:
  static constexpr int kGlyphWidth = 8;
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte per pixel row, MSB left

  // Loads the font; throws FileError (core/program_exit.h) with a clear message when the
  // file is missing, is not a PSF font or is not 8 x 16.
  static Font load(const std::string& path);
  // The same from the bytes of such a file; path names it in the messages.
  static Font parse(std::vector<std::uint8_t> file_bytes, const std::string& path);
  // The console font built into the program (display/builtin_font.h), so the screen needs
  // no font installed.
  static const Font& builtin();

  // The glyph of a code page 437 byte; the font's replacement glyph for a character it lacks.
  const Glyph& glyph(std::uint8_t cp437) const { return cp437_glyphs_[cp437]; }

 private:
  std::array<Glyph, 256> cp437_glyphs_{};
};
