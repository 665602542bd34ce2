/*
 * Saves the screen as a 16-colour indexed PNG: pixels are copied under the screen's lock, so
 * encoding and file output run without holding it, and a libpng failure becomes a FileError.
 */
#include "display/png_writer.h"

#include <png.h>

#include <cstring>
#include <memory>

#include "core/program_exit.h"
#include "display/screen.h"

void write_png(const Screen& screen, const std::string& path) {
  // On the heap because the pixels alone take 640 x 480 = 307200 bytes.
  auto shot = std::make_unique<Screen::Snapshot>();
  screen.snapshot(*shot);

  // An indexed image: the framebuffer's palette indices with the VGA palette as colour map.
  png_color colour_map[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb = Screen::palette()[i];
    // The casts keep the low byte: 0xAA5500 gives 0xAA, 0x55, 0x00.
    colour_map[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                     static_cast<png_byte>(rgb)};
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = Screen::kWidth;
  image.height = Screen::kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  if (png_image_write_to_file(&image, path.c_str(), 0, shot->pixels.data(), Screen::kWidth,
                              colour_map) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    throw FileError{"Cannot write the screen image " + path + ": " + message};
  }
}
