/*
 * Checks the parser that turns the text of a key file into keys, each with a flag set by {Ahead}.
 * A table compares the keys alone, a separate test looks at the flags, and the others expect a
 * KeyScriptError that names line and column. A key is a string: one code page 437 byte, or a NUL
 * and a scan code for keys such as the arrows.
 */
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The braces build the string from a list of two characters, so the leading NUL is kept; a plain C
// string would end at it.
std::string x(unsigned char scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

std::vector<std::string> keys_of(const std::vector<ScriptKey>& script) {
  std::vector<std::string> keys;
  for (const auto& k : script) keys.push_back(k.key);
  return keys;
}

struct KeysCase {
  std::string text;
  std::vector<std::string> keys;
};

TEST(KeyScript, TurnsTextIntoKeys) {
  // A literal is split before a letter a that follows a hex escape, because the escape would take
  // it as one more digit.
  const std::vector<KeysCase> cases = {
      {"aF1", {"a", "F", "1"}},
      {"", {}},
      {"a\nb", {"a", "\r", "b"}},
      {"a\r\nb\r\n", {"a", "\r", "b", "\r"}},
      {"a\rb", {"a", "\r", "b"}},
      {"\n\n", {"\r", "\r"}},
      {"{{", {"{"}},
      {"{{Enter}", {"{", "E", "n", "t", "e", "r", "}"}},
      {"}", {"}"}},
      {" \t", {" ", "\t"}},
      {"\xf1", {"\xf1"}},  // no UTF-8: the byte itself, code page 437's plus-minus
      // UTF-8 types the code page 437 byte of each character.
      {"a\xC3\xA7o \xC3\xA9", {"a", "\x87", "o", " ", "\x82"}},
      {"\xC2\xB1\xE2\x94\x9C", {"\xf1", "\xc3"}},
      {"\xEF\xBB\xBF"
       "a",
       {"a"}},                                     // a byte order mark first is dropped
      {"\xC3(\xA7", {"\xC3", "(", "\xA7"}},        // broken UTF-8: bytes as they are
      {"\xE0\x80\xAF", {"\xE0", "\x80", "\xAF"}},  // overlong: no UTF-8
      {"{Enter}{Esc}{Backspace}{Tab}", {"\r", "\x1b", "\b", "\t"}},
      {"{Up}{Down}{Left}{Right}", {x(0x48), x(0x50), x(0x4B), x(0x4D)}},
      {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}", {x(0x47), x(0x4F), x(0x49), x(0x51), x(0x52), x(0x53)}},
      {"{F1}{F2}{F3}{F4}{F5}{F6}{F7}{F8}{F9}{F10}",
       {x(0x3B), x(0x3C), x(0x3D), x(0x3E), x(0x3F), x(0x40), x(0x41), x(0x42), x(0x43), x(0x44)}},
      {"{enter}{ESC}", {"\r", "\x1b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(parse_key_script(c.text)), c.keys) << c.text;
}

TEST(KeyScript, AheadMarksOnlyTheNextKey) {
  // One key uses up the mark, also when that key is a line end: the {ahead} before the second line
  // end marks its Enter, and b is unmarked again.
  const auto script = parse_key_script("a{Ahead}x{Ahead}{Up}\n{ahead}\nb");
  const std::vector<ScriptKey> expected = {{"a", false},  {"x", true},  {x(0x48), true},
                                           {"\r", false}, {"\r", true}, {"b", false}};
  EXPECT_EQ(script, expected);
}

TEST(KeyScript, RefusesMalformedFilesNamingThePosition) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ab{Foo}", "line 1, column 3: unknown key name {Foo}"},
      {"ab\ncd{F11}", "line 2, column 3: unknown key name {F11}"},
      {"a\r\n{}", "line 2, column 1: unknown key name {}"},
      {"abc{Enter", "line 1, column 4: unclosed brace"},
      {"{Enter\n}", "line 1, column 1: unclosed brace"},
      {"x{", "line 1, column 2: unclosed brace"},
      {"ab{Ahead}", "line 1, column 3: {Ahead} at the end of the file"},
      {"{Ahead}{Ahead}a", "line 1, column 8: {Ahead} twice"},
      {std::string("a\0", 2), "line 1, column 2: NUL byte"},
      // A character the program's keyboard cannot type, such as the a with tilde.
      {"ok\nferro \xC3\xA7\xC3\xA3o", "line 2, column 9: character U+00E3 is not in code page 437"},
  };
  // Columns count bytes, not characters: in the last text "ferro " takes 1 to 6 and the c with
  // cedilla 7 and 8, so the a with tilde is at 9.
  for (const auto& [text, message] : cases) {
    try {
      parse_key_script(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const KeyScriptError& e) {
      EXPECT_TRUE(e.message.starts_with(message)) << e.message;
    }
  }
}

TEST(KeyScript, ShowsOnlyPrintableNamesInMessages) {
  try {
    parse_key_script("{\x01\x02" + std::string(40, 'n') + "}");
    ADD_FAILURE();
  } catch (const KeyScriptError& e) {
    // The two control bytes show as question marks, and the name of 42 characters is cut and ends
    // in three dots.
    EXPECT_EQ(e.message, "line 1, column 1: unknown key name {??nnnnnnnnnnnnnnnnnn...}");
  }
}

}  // namespace
