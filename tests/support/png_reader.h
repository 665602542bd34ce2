#pragma once
// Reading back a PNG the program wrote, as 8-bit RGB, for tests of screenshots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // The pixel as 0xRRGGBB.
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
};

// Adds a test failure and returns an empty image when the file is not a readable PNG.
RgbImage read_png(const std::string& path);
