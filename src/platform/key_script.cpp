/*
 * Turns the bytes of a key file into a list of ScriptKey. load_key_script reads the file and hands
 * the text to parse_key_script, which drops a leading byte order mark and runs a Parser over the
 * rest. Each round of the parser's loop takes one line end, brace form, UTF-8 character or single
 * byte and adds at most one key; {Ahead} adds none but sets a flag that the next key takes and
 * clears. Parse errors carry the position, and load_key_script puts the path in front.
 */
#include "platform/key_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/pc_keys.h"
#include "platform/utf8_text.h"

namespace {

struct NamedKey {
  std::string_view name;
  std::string key;
};

const std::vector<NamedKey>& named_keys() {
  using namespace pc_keys;
  static const std::vector<NamedKey> keys = {
      {"Enter", kEnter},
      {"Esc", kEsc},
      {"Backspace", kBackspace},
      {"Tab", kTab},
      {"Up", extended(kScanUp)},
      {"Down", extended(kScanDown)},
      {"Left", extended(kScanLeft)},
      {"Right", extended(kScanRight)},
      {"Home", extended(kScanHome)},
      {"End", extended(kScanEnd)},
      {"PgUp", extended(kScanPgUp)},
      {"PgDn", extended(kScanPgDn)},
      {"Ins", extended(kScanIns)},
      {"Del", extended(kScanDel)},
      {"F1", function_key(1)},
      {"F2", function_key(2)},
      {"F3", function_key(3)},
      {"F4", function_key(4)},
      {"F5", function_key(5)},
      {"F6", function_key(6)},
      {"F7", function_key(7)},
      {"F8", function_key(8)},
      {"F9", function_key(9)},
      {"F10", function_key(10)},
  };
  return keys;
}

// Kept out of the table because it is no key: brace tests for it before it looks up a name.
constexpr std::string_view kAheadName = "Ahead";

// Ignores case, so {enter} and {ENTER} both find Enter. This form of std::equal also returns false
// when the lengths differ, and the casts are needed because tolower is undefined for negative char
// values.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::string> key_named(std::string_view name) {
  for (const auto& k : named_keys())
    if (same_name(k.name, name)) return k.key;
  return std::nullopt;
}

// Walks the text keeping line and column (from 1, in bytes) for the messages.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::vector<ScriptKey> parse() {
    while (pos_ < text_.size()) {
      // Copied before anything is consumed: brace advances past the closing brace before it can
      // report an unknown name, and the message must point to where the item starts.
      const std::size_t line = line_, column = column_;
      const char c = text_[pos_];
      if (c == '\n') {
        add(pc_keys::kEnter);
        advance(1);
        new_line();
      } else if (c == '\r') {
        // CR LF is one Enter; a lone CR is Enter as well.
        const bool crlf = pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
        add(pc_keys::kEnter);
        advance(crlf ? 2 : 1);
        new_line();
      } else if (c == '{') {
        brace(line, column);
      } else if (c == '\0') {
        fail(line, column, "NUL byte (write extended keys as {Name})");
      } else if (const auto sequence = utf8_sequence_at(text_.substr(pos_))) {
        character(*sequence, line, column);
      } else {
        add(std::string(1, c));
        advance(1);
      }
    }
    // Reported at the place of the {Ahead} itself, not at the end of the text.
    if (ahead_pending_)
      fail(ahead_line_, ahead_column_, "{Ahead} at the end of the file, with no key after it");
    // The list is moved out, so a Parser serves for one parse.
    return std::move(keys_);
  }

 private:
  void brace(std::size_t line, std::size_t column) {
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
      add("{");
      advance(2);
      return;
    }
    // The search also stops at a line end, so a name cannot run on into the next line and a
    // forgotten brace is reported where it was opened.
    const std::size_t close = text_.find_first_of("}\r\n", pos_ + 1);
    if (close == std::string_view::npos || text_[close] != '}')
      fail(line, column, "unclosed brace (write {{ for a literal brace)");
    // With {Up} starting at position 10, close is 13: the name is the 2 bytes from 11, and the
    // advance below is 4, to position 14.
    const std::string_view name = text_.substr(pos_ + 1, close - pos_ - 1);
    advance(close + 1 - pos_);
    if (same_name(name, kAheadName)) {
      if (ahead_pending_) fail(line, column, "{Ahead} twice before one key");
      ahead_pending_ = true;
      ahead_line_ = line;
      ahead_column_ = column;
      return;
    }
    const auto key = key_named(name);
    if (!key) fail(line, column, "unknown key name {" + printable(name) + "}");
    add(*key);
  }

  // A character written in UTF-8 is the key that types it on screen, its code page 437
  // byte, as the window and the terminal take it. (A byte that starts no UTF-8 sequence is
  // taken as that byte, as older key files were written.)
  void character(Utf8Sequence sequence, std::size_t line, std::size_t column) {
    const auto byte = unicode_to_cp437(sequence.ch);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(sequence.ch));
      fail(line, column, std::string("character ") + code + " is not in code page 437");
    }
    // The key is one byte, but the position moves by the length of the UTF-8 sequence: a two-byte
    // character moves the column by 2.
    add(std::string(1, static_cast<char>(*byte)));
    advance(sequence.length);
  }

  // Every key of the script is added here, so {Ahead} marks exactly one key, whatever its form. An
  // {Ahead} at the end of a line therefore marks the Enter of that line end.
  void add(std::string key) {
    keys_.push_back({std::move(key), ahead_pending_});
    ahead_pending_ = false;
  }
  void advance(std::size_t n) {
    pos_ += n;
    column_ += n;
  }
  // Must come after advance, which has already moved the column past the line end; the other order
  // would start the new line at column 2 or 3.
  void new_line() {
    ++line_;
    column_ = 1;
  }

  // A name from the file, shown in a message without control bytes and cut to a sane length.
  static std::string printable(std::string_view name) {
    constexpr std::size_t kMaxShown = 20;
    std::string out;
    // substr stops at the end of a short name; a name of 25 bytes shows its first 20 and then
    // "...".
    for (char c : name.substr(0, kMaxShown))
      out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (name.size() > kMaxShown) out += "...";
    return out;
  }

  [[noreturn]] static void fail(std::size_t line, std::size_t column, const std::string& what) {
    std::ostringstream message;
    message << "line " << line << ", column " << column << ": " << what;
    throw KeyScriptError{message.str()};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  bool ahead_pending_ = false;
  std::size_t ahead_line_ = 0, ahead_column_ = 0;
  std::vector<ScriptKey> keys_;
};

}  // namespace

std::vector<ScriptKey> parse_key_script(std::string_view text) {
  // The byte order mark some editors write first is no key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Removed before the Parser sees the text, so column 1 is the first byte after the mark.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return Parser(text).parse();
}

std::vector<ScriptKey> load_key_script(const std::string& path) {
  // Binary mode keeps the line ends as they are in the file, so the parser itself decides what CR
  // and LF mean.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw KeyScriptError{"key file " + path + ": cannot be opened"};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw KeyScriptError{"key file " + path + ": read error"};
  try {
    return parse_key_script(text);
  } catch (const KeyScriptError& e) {
    throw KeyScriptError{"key file " + path + ", " + e.message};
  }
}
