// The key-file notation from any bytes: a file is either refused with a message naming
// its line and column, in plain printable characters, or read as keys that are one byte
// (never NUL or LF) or an extended key, and that write back to a key file that reads as
// the same keys.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_context.h"
#include "platform/key_script.h"
#include "platform/utf8_text.h"

namespace {
// The names of the extended keys, as a key file writes them.
const std::map<std::string, std::string>& extended_key_names() {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> by_key;
    for (const char* name :
         {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
          "F1", "F2",   "F3",   "F4",    "F5",   "F6",  "F7",   "F8",   "F9",  "F10"}) {
      const std::vector<ScriptKey> keys = parse_key_script("{" + std::string(name) + "}");
      fuzz::check(keys.size() == 1 && keys[0].key.size() == 2, "a named extended key");
      by_key[keys[0].key] = name;
    }
    return by_key;
  }();
  return names;
}

std::string written(const std::vector<ScriptKey>& keys) {
  std::string text;
  for (const ScriptKey& k : keys) {
    if (k.ahead) text += "{Ahead}";
    if (k.key == "\r") {
      text += "\n";
    } else if (k.key == "{") {
      text += "{{";
    } else if (k.key.size() == 1) {
      // Key files are UTF-8: a code page 437 byte above 127 is written as its character.
      text += static_cast<unsigned char>(k.key[0]) < 0x80 ? k.key : cp437_to_utf8(k.key);
    } else {
      text += "{" + extended_key_names().at(k.key) + "}";
    }
  }
  return text;
}

void check_message(const std::string& message) {
  fuzz::check(message.starts_with("line ") && message.find(", column ") != std::string::npos,
              "a refusal names the line and column");
  for (char c : message)
    fuzz::check(c >= 0x20 && c < 0x7f, "a refusal is written in printable characters");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ScriptKey> keys;
  try {
    keys = parse_key_script(fuzz::as_text(data, size));
  } catch (const KeyScriptError& error) {
    check_message(error.message);
    return 0;
  }
  for (const ScriptKey& k : keys) {
    if (k.key.size() == 1) {
      fuzz::check(k.key[0] != '\0' && k.key[0] != '\n', "a one-byte key is neither NUL nor LF");
    } else {
      fuzz::check(k.key.size() == 2 && k.key[0] == '\0', "an extended key is NUL and a scan code");
      fuzz::check(extended_key_names().contains(k.key), "an extended key has a name");
    }
  }
  try {
    fuzz::check(parse_key_script(written(keys)) == keys, "the keys read back the same");
  } catch (const KeyScriptError& error) {
    fuzz::fail(error.message.c_str());
  }
  return 0;
}
