/*
 * Checks the decoder that turns the bytes a terminal sends into keys, each one code page 437 byte
 * or a NUL and a scan code. feed returns the keys that are complete and holds back an unfinished
 * escape sequence or UTF-8 character, pending tells that something is held, and flush settles it
 * when no more bytes come.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::string>;
std::string x(unsigned char scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

TEST(TerminalKeys, DecodesTheUsualSequences) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"aZ 1", {"a", "Z", " ", "1"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\x7f\b\t", {"\b", "\b", "\t"}},
      {"\x1b[A\x1b[B\x1b[D\x1b[C", {x(0x48), x(0x50), x(0x4B), x(0x4D)}},
      {"\x1bOA\x1bOB\x1bOD\x1bOC", {x(0x48), x(0x50), x(0x4B), x(0x4D)}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {x(0x47), x(0x4F), x(0x47), x(0x4F)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {x(0x47), x(0x4F), x(0x47), x(0x4F)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {x(0x52), x(0x53), x(0x49), x(0x51)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {x(0x3B), x(0x3C), x(0x3D), x(0x3E)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {x(0x3B), x(0x3C), x(0x3D), x(0x3E), x(0x3F)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {x(0x40), x(0x41), x(0x42), x(0x43), x(0x44)}},
      {"\x1b[[A\x1b[[E", {x(0x3B), x(0x3F)}},      // Linux console F1, F5
      {"\x1b[1;5A\x1b[1;2P", {x(0x48), x(0x3B)}},  // with Ctrl, Shift
      {"\x1b[24~q\x1b[Zw", {"q", "w"}},            // F12, Shift-Tab: no key
      {"\x1b\x1b[A", {"\x1b", x(0x48)}},
      {"\x1bx", {"\x1b", "x"}},                // Alt-x
      {"\xc3\xa7\xc3\x87", {"\x87", "\x80"}},  // ç Ç in code page 437
      {"\xc2\xb1", {"\xf1"}},                  // ±
      {"\xe2\x82\xac!", {"!"}},                // € has no byte
      {"\x80\xff"
       "a",
       {"a"}},  // invalid bytes dropped
  };
  for (const auto& [bytes, keys] : cases) {
    // Each case gets a new decoder, so that no held bytes reach the next one.
    TerminalKeyDecoder decoder;
    EXPECT_EQ(decoder.feed(bytes), keys) << testing::PrintToString(bytes);
    EXPECT_FALSE(decoder.pending());
  }
}

TEST(TerminalKeys, WaitsForTheRestOfASequenceSplitAcrossReads) {
  TerminalKeyDecoder decoder;
  // The a comes out at once, but the Esc may begin a sequence and is held.
  EXPECT_EQ(decoder.feed("a\x1b"), Keys{"a"});
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.feed("["), Keys{});
  EXPECT_EQ(decoder.feed("1"), Keys{});
  // With the earlier reads this completes Esc [15~, which is F5 (scan code 3F); the b after it is
  // a key of its own.
  EXPECT_EQ(decoder.feed("5~b"), (Keys{x(0x3F), "b"}));
  EXPECT_EQ(decoder.feed("\xc3"), Keys{});
  EXPECT_EQ(decoder.feed("\xa7"), Keys{"\x87"});
}

TEST(TerminalKeys, APauseMakesALoneEscTheEscKey) {
  TerminalKeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b"), Keys{});
  EXPECT_EQ(decoder.flush(), Keys{"\x1b"});
  EXPECT_FALSE(decoder.pending());
  // A sequence cut short counts as typed.
  EXPECT_EQ(decoder.feed("\x1b["), Keys{});
  EXPECT_EQ(decoder.flush(), (Keys{"\x1b", "["}));
  EXPECT_EQ(decoder.feed("\xe2\x82"), Keys{});
  // Unlike a cut escape sequence, an unfinished UTF-8 character gives no keys.
  EXPECT_EQ(decoder.flush(), Keys{});
  EXPECT_FALSE(decoder.pending());
}

TEST(TerminalKeys, AnEndlessOrBrokenSequenceIsNotKeptForever) {
  TerminalKeyDecoder decoder;
  for (int i = 0; i < 100; ++i) {
    // The first read opens a sequence that never ends. The decoder must give it up within the 100
    // reads, and only digits may come out, not the Esc or the bracket.
    for (const auto& key : decoder.feed(i == 0 ? "\x1b[1" : "1")) EXPECT_EQ(key, "1");
  }
  EXPECT_FALSE(decoder.pending());
  TerminalKeyDecoder broken;
  // A control byte breaks the sequence off: the part before it is dropped, while the 01 and the a
  // count as keys.
  EXPECT_EQ(broken.feed("\x1b[12\x01"
                        "a"),
            (Keys{"\x01", "a"}));
}

}  // namespace
