/*
 * Loads through libpng's simplified API in two steps, header and then pixels; a failure in either
 * returns before any size is set.
 */
#include "support/png_reader.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>

RgbImage read_png(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  RgbImage out;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    return out;
  }
  // Asking for RGB makes libpng convert other layouts, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  out.rgb = std::move(rgb);
  return out;
}
