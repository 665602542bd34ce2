/*
 * Copies the screen into a snapshot and has libpng encode it as a 16-colour indexed PNG through a
 * stdio stream. A failed open, encode or close ends in a FileError with the path and the cause.
 */
#include "display/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/program_exit.h"
#include "core/written_file_flags.h"
#include "display/screen.h"

void write_png(const Screen& screen, const std::string& path) {
  auto shot = std::make_unique<Screen::Snapshot>();
  screen.snapshot(*shot);

  // An indexed image: the framebuffer's palette indices with the VGA palette as colour map.
  png_color colour_map[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb = Screen::palette()[i];
    // Palette entries are packed as 0xRRGGBB: 0xAA5500 gives red 170, green 85, blue 0.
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
  const auto fail = [&](const std::string& message) {
    throw FileError{"Cannot write the screen image " + path + ": " + message};
  };
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | written_file_flags(), 0666);
  if (fd < 0) fail(std::strerror(errno));
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    // Kept before close, which may overwrite errno; without a stream the descriptor must be closed
    // here.
    const int error_number = errno;
    ::close(fd);
    fail(std::strerror(error_number));
  }
  const bool written = png_image_write_to_stdio(&image, file, 0, shot->pixels.data(),
                                                Screen::kWidth, colour_map) != 0;
  const std::string message = written ? "" : image.message;
  png_image_free(&image);
  // Closed before either failure is thrown, so the stream is released. Buffered bytes may reach
  // the file only now, so a full disk can first show here.
  const bool closed = std::fclose(file) == 0;
  if (!written) fail(message);
  if (!closed) fail(std::strerror(errno));
}
