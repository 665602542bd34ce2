/*
 * Each reader keeps the version it last saw; the number rises only when the text differs, so
 * repeated texts cause no update.
 */
#include "platform/progress_title.h"

void ProgressTitle::set(const std::string& text) {
  const std::lock_guard lock(mutex_);
  if (text == text_) return;
  text_ = text;
  ++version_;
}

bool ProgressTitle::changed_since(std::uint64_t& seen, std::string& text) const {
  const std::lock_guard lock(mutex_);
  if (seen == version_) return false;
  seen = version_;
  text = text_;
  return true;
}
