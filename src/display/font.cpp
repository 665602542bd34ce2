#include "display/font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "core/program_exit.h"
#include "display/cp437.h"

namespace {

// Console fonts are a few kilobytes; anything far larger is not a font.
constexpr std::size_t kMaxFontBytes = 4 * 1024 * 1024;

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1StartSequence = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2StartSequence = 0xFE;

constexpr char32_t kReplacementCharacter = 0xFFFD;

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw FileError{"Font " + path + ": " + what};
}

Bytes read_file(const std::string& path) {
  // gzread passes a file that is not gzip-compressed through unchanged.
  errno = 0;
  std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) fail(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  Bytes bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    const int n = gzread(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      int code = 0;
      const char* message = gzerror(file.get(), &code);
      fail(path, std::string("cannot be read (") + message + ")");
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > kMaxFontBytes) fail(path, "is too large to be a console font");
  }
  return bytes;
}

std::uint32_t read_u32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The parsed file: glyph bitmaps of 16 bytes each and the first glyph of every code point.
struct PsfFont {
  std::vector<Font::Glyph> glyphs;
  std::map<char32_t, std::size_t> glyph_of;
};

void read_glyphs(const std::string& path, const Bytes& b, std::size_t offset, std::size_t count,
                 PsfFont& font) {
  if (count == 0) fail(path, "holds no glyphs");
  if (offset > b.size() || (b.size() - offset) / Font::kGlyphHeight < count) {
    fail(path, "is truncated");
  }
  font.glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    std::memcpy(font.glyphs[g].data(), &b[offset + g * Font::kGlyphHeight], Font::kGlyphHeight);
  }
}

void note(PsfFont& font, char32_t code_point, std::size_t glyph) {
  font.glyph_of.emplace(code_point, glyph);  // the first glyph listed for a code point wins
}

PsfFont parse_psf1(const std::string& path, const Bytes& b) {
  if (b.size() < 4) fail(path, "is truncated");
  const std::uint8_t mode = b[2];
  const std::uint8_t height = b[3];
  if (height != Font::kGlyphHeight) {
    fail(path, "is 8 x " + std::to_string(height) + "; the screen needs an 8 x 16 font");
  }
  if ((mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) == 0) {
    fail(path, "has no Unicode table");
  }
  PsfFont font;
  const std::size_t count = (mode & kPsf1Mode512) != 0 ? 512 : 256;
  read_glyphs(path, b, 4, count, font);
  // Per glyph: 16-bit code points, then sequences after 0xFFFE, ended by 0xFFFF.
  std::size_t at = 4 + count * Font::kGlyphHeight;
  for (std::size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > b.size()) fail(path, "has a truncated Unicode table");
      const auto unit = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (unit == kPsf1Separator) break;
      if (unit == kPsf1StartSequence) {
        in_sequence = true;
      } else if (!in_sequence) {
        note(font, unit, g);
      }
    }
  }
  return font;
}

// One UTF-8 character of a PSF2 Unicode table entry; nullopt for a malformed one.
std::optional<char32_t> decode_utf8(const Bytes& b, std::size_t& at, std::size_t end) {
  const std::uint8_t lead = b[at++];
  int continuation = 0;
  char32_t code_point = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    continuation = 1;
    code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    continuation = 2;
    code_point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    continuation = 3;
    code_point = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < continuation; ++i) {
    if (at >= end || (b[at] & 0xC0) != 0x80) return std::nullopt;
    code_point = code_point << 6 | (b[at++] & 0x3Fu);
  }
  return code_point;
}

PsfFont parse_psf2(const std::string& path, const Bytes& b) {
  if (b.size() < 32) fail(path, "is truncated");
  const std::uint32_t header_size = read_u32(b, 8);
  const std::uint32_t flags = read_u32(b, 12);
  const std::uint32_t count = read_u32(b, 16);
  const std::uint32_t glyph_bytes = read_u32(b, 20);
  const std::uint32_t height = read_u32(b, 24);
  const std::uint32_t width = read_u32(b, 28);
  if (width != Font::kGlyphWidth || height != Font::kGlyphHeight ||
      glyph_bytes != Font::kGlyphHeight) {
    fail(path, "is " + std::to_string(width) + " x " + std::to_string(height) +
                   "; the screen needs an 8 x 16 font");
  }
  if ((flags & kPsf2HasUnicodeTable) == 0) fail(path, "has no Unicode table");
  if (count > kMaxFontBytes / Font::kGlyphHeight) fail(path, "is truncated");
  PsfFont font;
  read_glyphs(path, b, header_size, count, font);
  // Per glyph: UTF-8 characters, then sequences after 0xFE, ended by 0xFF.
  std::size_t at = header_size + std::size_t{count} * Font::kGlyphHeight;
  for (std::size_t g = 0; g < count; ++g) {
    std::size_t end = at;
    while (end < b.size() && b[end] != kPsf2Separator) ++end;
    if (end == b.size()) fail(path, "has a truncated Unicode table");
    while (at < end && b[at] != kPsf2StartSequence) {
      const auto code_point = decode_utf8(b, at, end);
      if (!code_point) fail(path, "has a malformed Unicode table");
      note(font, *code_point, g);
    }
    at = end + 1;
  }
  return font;
}

}  // namespace

Font Font::load(const std::string& path) {
  const Bytes bytes = read_file(path);
  PsfFont psf;
  if (bytes.size() >= 2 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    psf = parse_psf1(path, bytes);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    psf = parse_psf2(path, bytes);
  } else {
    fail(path, "is not a PSF console font");
  }

  const auto find = [&psf](char32_t code_point) -> const Glyph* {
    const auto it = psf.glyph_of.find(code_point);
    return it == psf.glyph_of.end() ? nullptr : &psf.glyphs[it->second];
  };
  const Glyph blank{};
  const Glyph* missing = find(kReplacementCharacter);
  if (missing == nullptr) missing = find(U'?');
  if (missing == nullptr) missing = &blank;

  Font font;
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph* glyph = find(cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    font.cp437_glyphs_[byte] = glyph != nullptr ? *glyph : *missing;
  }
  return font;
}

// Of the console-setup fonts, FullGreek-VGA16 holds the most of code page 437 (all but
// 0x10, 0x11, 0x86, 0x8D, 0x8F and 0x95): every box-drawing and block character, the
// plus-minus sign and the graphic characters of 0x01-0x1F.
const char* Font::default_path() {
  return "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";
}
