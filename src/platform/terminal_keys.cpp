#include "platform/terminal_keys.h"

#include <optional>

#include "platform/pc_keys.h"
#include "platform/utf8_text.h"

namespace {

using namespace pc_keys;

constexpr char kEscByte = '\x1b';
constexpr char kDelByte = '\x7f';
constexpr char kBsByte = '\b';
// A control sequence longer than this is no key: its bytes are dropped.
constexpr std::size_t kMaxSequenceBytes = 16;
// Above every number of a key's sequence; a larger parameter stops growing.
constexpr int kLargestKeyNumber = 1000;

// What a complete sequence is, or how it has to go on.
struct Match {
  enum Kind { complete, ignored, incomplete, not_a_sequence } kind;
  std::size_t length = 0;
  std::string key;
};

std::optional<std::string> key_for_letter(char final) {
  switch (final) {
    case 'A':
      return extended(kScanUp);
    case 'B':
      return extended(kScanDown);
    case 'C':
      return extended(kScanRight);
    case 'D':
      return extended(kScanLeft);
    case 'H':
      return extended(kScanHome);
    case 'F':
      return extended(kScanEnd);
    case 'P':
      return function_key(1);
    case 'Q':
      return function_key(2);
    case 'R':
      return function_key(3);
    case 'S':
      return function_key(4);
    case 'M':
      return kEnter;  // keypad Enter in application mode
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ forms (VT220, xterm).
std::optional<std::string> key_for_tilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return extended(kScanHome);
    case 2:
      return extended(kScanIns);
    case 3:
      return extended(kScanDel);
    case 4:
    case 8:
      return extended(kScanEnd);
    case 5:
      return extended(kScanPgUp);
    case 6:
      return extended(kScanPgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(n - 11);
    default:
      return std::nullopt;
  }
}

Match found(std::size_t length, std::optional<std::string> key) {
  if (key) return {Match::complete, length, std::move(*key)};
  return {Match::ignored, length, {}};
}
Match dropped(std::size_t length) {
  return {Match::ignored, length, {}};
}
Match incomplete() {
  return {Match::incomplete, 0, {}};
}
Match not_a_sequence() {
  return {Match::not_a_sequence, 0, {}};
}

// bytes[0] is ESC.
Match match_escape(std::string_view bytes) {
  if (bytes.size() < 2) return incomplete();
  if (bytes[1] == 'O') {  // SS3: ESC O letter
    if (bytes.size() < 3) return incomplete();
    return found(3, key_for_letter(bytes[2]));
  }
  if (bytes[1] != '[') return not_a_sequence();
  if (bytes.size() < 3) return incomplete();
  if (bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() < 4) return incomplete();
    const char c = bytes[3];
    return found(4, c >= 'A' && c <= 'E' ? std::optional(function_key(c - 'A' + 1)) : std::nullopt);
  }
  // CSI: parameter bytes (digits, ';'), then a final byte. Only the first parameter
  // matters; further ones are modifiers (Shift, Ctrl), which the program does not know.
  int first_parameter = 0;
  bool in_first = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceBytes) return dropped(i);
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (in_first && first_parameter < kLargestKeyNumber)
        first_parameter = first_parameter * 10 + (c - '0');
    } else if (c == ';') {
      in_first = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      return found(i + 1, c == '~' ? key_for_tilde(first_parameter) : key_for_letter(c));
    } else if (c < 0x20 || c > 0x7E) {
      return dropped(i);  // broken sequence: drop it, the byte starts anew
    }
  }
  return incomplete();
}

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::vector<std::string> TerminalKeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  return decode(false);
}

std::vector<std::string> TerminalKeyDecoder::flush() {
  return decode(true);
}

std::vector<std::string> TerminalKeyDecoder::decode(bool at_pause) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  const std::string_view bytes = pending_;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    const char c = rest[0];
    if (c == kEscByte) {
      const Match m = match_escape(rest);
      if (m.kind == Match::incomplete && !at_pause) break;
      if (m.kind == Match::complete) keys.push_back(m.key);
      if (m.kind == Match::complete || m.kind == Match::ignored) {
        at += m.length;
      } else {
        // Esc alone, or Esc followed by an ordinary key (or a sequence cut short).
        keys.push_back(kEsc);
        ++at;
      }
    } else if (c == kDelByte || c == kBsByte) {
      keys.push_back(kBackspace);
      ++at;
    } else if (c == '\r' || c == '\n') {
      keys.push_back(kEnter);
      ++at;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      keys.emplace_back(1, c);
      ++at;
    } else {
      const std::size_t length = utf8_length(static_cast<unsigned char>(c));
      if (length == 0) {
        ++at;  // stray continuation or invalid byte
        continue;
      }
      if (rest.size() < length) {
        if (!at_pause) break;
        at = bytes.size();  // cut short: dropped
        continue;
      }
      char32_t ch = static_cast<unsigned char>(c) & (0xFF >> (length + 1));
      bool valid = true;
      for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(rest[i]);
        if ((b & 0xC0) != 0x80) valid = false;
        ch = (ch << 6) | (b & 0x3F);
      }
      if (!valid) {
        ++at;
        continue;
      }
      if (const auto byte = unicode_to_cp437(ch)) keys.emplace_back(1, static_cast<char>(*byte));
      at += length;
    }
  }
  pending_.erase(0, at);
  return keys;
}
