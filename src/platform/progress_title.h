#pragma once
// The run's progress line, handed from the program's thread to the front-end that shows
// it in its title.
#include <cstdint>
#include <mutex>
#include <string>

class ProgressTitle {
 public:
  void set(const std::string& text);
  // True, with the text, when it changed since the version in seen; seen is then updated.
  bool changed_since(std::uint64_t& seen, std::string& text) const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  std::uint64_t version_ = 0;
};
