/*
 * Turns a PSF console font into a table of 256 glyphs indexed by code page 437 byte. Bytes from a
 * file or from the built-in array take the same path: they are decompressed if gzipped, parsed as
 * PSF1 or PSF2 by their magic number, and looked up through the font's Unicode table. Both parsers
 * fill a PsfFont, which is dropped once its glyphs are copied. Problems found on the way leave
 * through fail as a FileError, so no partly filled Font is returned.
 */
#include "display/font.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "core/program_exit.h"
#include "display/builtin_font.h"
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
  // Cleared so that a failed open which sets no errno is not reported with an older error.
  errno = 0;
  // The pointer closes the file on every way out, including the exceptions thrown by fail.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) fail(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  Bytes bytes;
  std::uint8_t chunk[16384];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Checked per chunk, so an endless or huge file is given up early instead of being read whole.
    if (bytes.size() > kMaxFontBytes) fail(path, "is too large to be a console font");
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(file.get()) != 0) fail(path, "cannot be read");
  return bytes;
}

// Console fonts ship gzip-compressed; a plain file passes through unchanged.
Bytes gunzip_if_compressed(const std::string& name, Bytes bytes) {
  // 0x1F 0x8B is the gzip signature. Shorter input passes through too and is rejected later by the
  // magic number checks.
  if (bytes.size() < 2 || bytes[0] != 0x1F || bytes[1] != 0x8B) return bytes;
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  constexpr int kGzipWindowBits = 16 + MAX_WBITS;
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) fail(name, "cannot be decompressed");
  // Set up only after inflateInit2 succeeded; it frees zlib's state on return and when fail
  // throws.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  stream.next_in = bytes.data();
  stream.avail_in = static_cast<uInt>(bytes.size());
  Bytes out;
  std::uint8_t chunk[16384];
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    // Input used up before the stream's end: no progress, or a chunk left part empty.
    if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
      fail(name, "is a truncated gzip file");
    if (result != Z_OK && result != Z_STREAM_END) fail(name, "is a damaged gzip file");
    // Only the filled part of the chunk is taken; avail_out is what inflate left unused.
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    // The limit applies again to the output, since a small compressed file can expand enormously.
    if (out.size() > kMaxFontBytes) fail(name, "is too large to be a console font");
  }
  return out;
}

// Little-endian, whatever the host's byte order. The caller must make sure that four bytes exist
// at the position.
std::uint32_t read_u32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The parsed file: glyph bitmaps of 16 bytes each and the first glyph of every code point.
struct PsfFont {
  std::vector<Font::Glyph> glyphs;
  // Values index glyphs; the parsers note only numbers below the glyph count, so lookups stay in
  // range.
  std::map<char32_t, std::size_t> glyph_of;
};

void read_glyphs(const std::string& path, const Bytes& b, std::size_t offset, std::size_t count,
                 PsfFont& font) {
  if (count == 0) fail(path, "holds no glyphs");
  // The offset is tested first so the subtraction cannot wrap, and dividing avoids an overflowing
  // product. For 256 glyphs at offset 4 the file needs at least 4100 bytes.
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
  // Either flag is accepted as a sign that the table is there.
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
      // Low byte first: 0x41 0x00 reads as U+0041.
      const auto unit = static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (unit == kPsf1Separator) break;
      if (unit == kPsf1StartSequence) {
        // A sequence stands for several characters combined, which no single byte needs, so the
        // rest of the entry is read but not noted.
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
  // The caller guarantees at < end. The position moves past the bytes consumed, so the next call
  // starts at the following character.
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
    // Each continuation byte adds six bits: 0xC3 0xA9 gives 3 << 6 | 0x29, which is U+00E9.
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
  // More glyphs than this could not fit in the largest file accepted.
  if (count > kMaxFontBytes / Font::kGlyphHeight) fail(path, "is truncated");
  PsfFont font;
  // Glyphs start where the header says it ends, so a header longer than 32 bytes is skipped
  // correctly.
  read_glyphs(path, b, header_size, count, font);
  // Per glyph: UTF-8 characters, then sequences after 0xFE, ended by 0xFF.
  std::size_t at = header_size + std::size_t{count} * Font::kGlyphHeight;
  for (std::size_t g = 0; g < count; ++g) {
    // The entry's end is found first, which works because 0xFF never occurs in UTF-8; it also
    // bounds the decoding.
    std::size_t end = at;
    while (end < b.size() && b[end] != kPsf2Separator) ++end;
    if (end == b.size()) fail(path, "has a truncated Unicode table");
    while (at < end && b[at] != kPsf2StartSequence) {
      const auto code_point = decode_utf8(b, at, end);
      if (!code_point) fail(path, "has a malformed Unicode table");
      note(font, *code_point, g);
    }
    // Jumps over any sequences left unread as well as the separator.
    at = end + 1;
  }
  return font;
}

}  // namespace

Font Font::load(const std::string& path) {
  return parse(read_file(path), path);
}

const Font& Font::builtin() {
  // Parsed on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const Font font =
      parse(Bytes(builtin_font_bytes, builtin_font_bytes + builtin_font_size), builtin_font_name);
  return font;
}

Font Font::parse(std::vector<std::uint8_t> file_bytes, const std::string& path) {
  const Bytes bytes = gunzip_if_compressed(path, std::move(file_bytes));
  PsfFont psf;
  if (bytes.size() >= 2 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    psf = parse_psf1(path, bytes);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    psf = parse_psf2(path, bytes);
  } else {
    fail(path, "is not a PSF console font");
  }

  // The pointers refer into psf.glyphs, which must not change until the glyphs are copied below.
  const auto find = [&psf](char32_t code_point) -> const Glyph* {
    const auto it = psf.glyph_of.find(code_point);
    return it == psf.glyph_of.end() ? nullptr : &psf.glyphs[it->second];
  };
  const Glyph blank{};
  // Fallbacks in order: the replacement character, a question mark, then an empty cell.
  const Glyph* missing = find(kReplacementCharacter);
  if (missing == nullptr) missing = find(U'?');
  if (missing == nullptr) missing = &blank;

  Font font;
  // An int counter, because an 8-bit one would wrap to 0 before reaching 256.
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph* glyph = find(cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    font.cp437_glyphs_[byte] = glyph != nullptr ? *glyph : *missing;
  }
  return font;
}
