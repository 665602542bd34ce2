/*
 * Checks that PSF console fonts, plain or gzip-compressed, are mapped to the 256 bytes of code
 * page 437, and that unsuitable files are refused with a FileError. The fixture writes small fonts
 * into its own directory, where each glyph is filled with one distinct byte, so comparing a glyph
 * with filled() tells which one was chosen. The DefaultFont tests look at the built-in font
 * instead and compare it with the installed file if there is one.
 */
#include "display/font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/program_exit.h"
#include "display/builtin_font.h"
#include "support/test_screen.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FontFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("vsm-font-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Returns the message of the expected FileError. If the font loads after all, the failure is
  // recorded and the empty text lets the remaining cases run.
  std::string load_error(const std::string& path) {
    try {
      Font::load(path);
    } catch (const FileError& e) {
      return e.message;
    }
    ADD_FAILURE() << "no FileError for " << path;
    return "";
  }

  // The file gzip-compressed, as console-setup ships its fonts.
  std::string write_gzip(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    gzFile file = gzopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    // Closing writes out the data still buffered and the gzip trailer; before this the file is
    // incomplete.
    gzclose(file);
    return path.string();
  }

  fs::path dir_;
};

// Lowest byte first, as PSF2 headers need: 32 is written as 20 00 00 00 in hexadecimal.
void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A plain (not compressed) PSF2 font whose glyph g is filled with the byte g + 1, with a
// Unicode table given as UTF-8 bytes per glyph.
Bytes psf2_font(const std::vector<Bytes>& table, std::uint32_t width = 8,
                std::uint32_t height = 16) {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  put_u32(b, 0);   // version
  put_u32(b, 32);  // header size
  put_u32(b, 1);   // has a Unicode table
  put_u32(b, static_cast<std::uint32_t>(table.size()));
  // Each row is padded to whole bytes: width 8 takes 1 byte, so a glyph of height 16 has 16 bytes.
  put_u32(b, height * ((width + 7) / 8));  // bytes per glyph
  put_u32(b, height);
  put_u32(b, width);
  for (std::size_t g = 0; g < table.size(); ++g) {
    b.insert(b.end(), height * ((width + 7) / 8), static_cast<std::uint8_t>(g + 1));
  }
  for (const Bytes& entry : table) {
    b.insert(b.end(), entry.begin(), entry.end());
    // Ends the glyph's entry in the Unicode table; 0xFF cannot occur in UTF-8 text.
    b.push_back(0xFF);
  }
  return b;
}

Font::Glyph filled(std::uint8_t value) {
  Font::Glyph g;
  g.fill(value);
  return g;
}

TEST(DefaultFont, ShowsThePlusMinusSignAndTheBoxDrawingCharacters) {
  const Font& font = test_font();
  const Font::Glyph& blank = font.glyph(' ');
  const Font::Glyph& question = font.glyph('?');
  for (const std::uint8_t byte : {std::uint8_t{0xF1}, std::uint8_t{0xC4}, std::uint8_t{0xBA},
                                  std::uint8_t{0xDB}, std::uint8_t{0x01}, std::uint8_t{'A'}}) {
    SCOPED_TRACE(static_cast<int>(byte));
    // A character the font lacks would show the question mark, so being different from a blank is
    // not enough.
    EXPECT_NE(font.glyph(byte), blank);
    EXPECT_NE(font.glyph(byte), question);
  }
  EXPECT_NE(font.glyph(0xF1), font.glyph('+'));
  EXPECT_EQ(font.glyph(0x00), blank);
}

// The font is built into the program; the build took it from this file.
TEST(DefaultFont, IsTheFileTheBuildEmbedded) {
  if (!fs::exists(builtin_font_name)) GTEST_SKIP() << builtin_font_name << " is not installed";
  const Font file_font = Font::load(builtin_font_name);
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(Font::builtin().glyph(static_cast<std::uint8_t>(byte)),
              file_font.glyph(static_cast<std::uint8_t>(byte)))
        << byte;
}

TEST_F(FontFileTest, ReadsAGzipCompressedFontAsThePlainOne) {
  const Bytes plain = psf2_font({{'?'}, {0xC2, 0xB1}, {'A'}});
  const Font font = Font::load(write_gzip("font.psf.gz", plain));
  EXPECT_EQ(font.glyph(0xF1), filled(2));
  EXPECT_EQ(font.glyph('A'), filled(3));
  // The font has no B, so glyph 0, the question mark, stands in for it.
  EXPECT_EQ(font.glyph('B'), filled(1));
}

TEST_F(FontFileTest, MapsCodePage437ThroughTheUnicodeTableOfAPlainPsf2File) {
  const std::string path =
      write("font.psf", psf2_font({
                            {'?'},
                            {0xC2, 0xB1},                  // U+00B1, code page 437 byte 0xF1
                            {'A', 0xFE, 'B', 0xCC, 0x81},  // 'A', then a sequence "B" + accent
                            {0xE2, 0x94, 0x80, 0xE2, 0x94, 0x81},  // U+2500 (byte 0xC4) and U+2501
                        }));
  const Font font = Font::load(path);
  EXPECT_EQ(font.glyph(0xF1), filled(2));
  EXPECT_EQ(font.glyph('A'), filled(3));
  EXPECT_EQ(font.glyph(0xC4), filled(4));
  // Characters the font lacks, 'B' among them (it appears only in a sequence), show '?'.
  EXPECT_EQ(font.glyph('B'), filled(1));
  EXPECT_EQ(font.glyph(0xB3), filled(1));
}

TEST_F(FontFileTest, PrefersTheReplacementCharacterForMissingGlyphs) {
  const std::string path =
      write("font.psf", psf2_font({{'?'}, {0xEF, 0xBF, 0xBD}, {'A'}}));  // U+FFFD in glyph 1
  const Font font = Font::load(path);
  // Z is missing: U+FFFD in glyph 1 wins over the question mark, although that comes first in the
  // file.
  EXPECT_EQ(font.glyph('Z'), filled(2));
  EXPECT_EQ(font.glyph('?'), filled(1));
}

TEST_F(FontFileTest, RefusesFilesThatAreNotAnEightBySixteenFontWithAUnicodeTable) {
  // A complete PSF1 file of 256 glyphs with 16 bytes each, so that the absent table is the only
  // reason to refuse it.
  Bytes psf1_without_table = {0x36, 0x04, 0x00, 16};
  psf1_without_table.resize(4 + 256 * 16);
  Bytes truncated = psf2_font({{'?'}, {'A'}});
  // The full file has 32 header bytes, 2 x 16 glyph bytes and 4 table bytes, 68 in all. Cutting 20
  // leaves 48: the header still announces two glyphs but only one is there.
  truncated.resize(truncated.size() - 20);
  std::ifstream gzip_file(write_gzip("whole.psf.gz", psf2_font({{'?'}, {'A'}})), std::ios::binary);
  Bytes cut_gzip((std::istreambuf_iterator<char>(gzip_file)), std::istreambuf_iterator<char>());
  // Half of the stream keeps a valid gzip start but loses its end.
  cut_gzip.resize(cut_gzip.size() / 2);
  const Bytes damaged_gzip = {0x1F, 0x8B, 0x07, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3};  // method 7

  struct Case {
    std::string name;
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"missing", (dir_ / "none.psf.gz").string(), "No such file"},
      {"text", write("text.psf", Bytes{'h', 'e', 'l', 'l', 'o'}), "not a PSF"},
      {"8x8 console font", "/usr/share/consolefonts/Uni2-VGA8.psf.gz", "8 x 16"},
      {"psf2 8x14", write("small.psf", psf2_font({{'?'}}, 8, 14)), "8 x 16"},
      {"no table", write("notable.psf", psf1_without_table), "no Unicode table"},
      {"truncated", write("short.psf", truncated), "truncated"},
      {"gzip cut short", write("cut.psf.gz", cut_gzip), "truncated gzip"},
      {"gzip damaged", write("bad.psf.gz", damaged_gzip), "damaged gzip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = load_error(c.path);
    // The message must name the file as well as the reason, so the user can tell which font was
    // refused.
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

}  // namespace
