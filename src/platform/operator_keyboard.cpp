#include "platform/operator_keyboard.h"

#include "display/screen.h"
#include "platform/pc_keys.h"

namespace {
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool is_printable(const std::string& key) {
  if (key.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(key[0]);
  return byte >= kFirstPrintable && byte != kDelete;
}
}  // namespace

OperatorKeyboard::OperatorKeyboard(Keyboard& inner, const Screen& screen, KeyTaken key_taken,
                                   LineEntered line_entered)
    : inner_(inner),
      screen_(screen),
      key_taken_(std::move(key_taken)),
      line_entered_(std::move(line_entered)) {}

std::string OperatorKeyboard::wait_key(KeyWait why) {
  if (why == KeyWait::question) {
    const std::string prompt = screen_.row_text(Screen::kRows);
    std::string key = inner_.wait_key(why);
    key_taken_(prompt, key);
    return key;
  }
  if (why == KeyWait::line_start) {
    line_prompt_ = screen_.row_text(Screen::kRows);
    line_.clear();
  }
  std::string key = inner_.wait_key(why);
  if (key == pc_keys::kEnter) {
    line_entered_(line_prompt_, line_);
    line_.clear();
  } else if (key == pc_keys::kBackspace) {
    if (!line_.empty()) line_.pop_back();
  } else if (is_printable(key)) {
    line_ += key;
  }
  return key;
}
