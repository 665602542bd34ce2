#pragma once
// Keys, names and file tags are compared and stored in upper case; only a to z change, so
// the code page 437 letters of a name stay as typed.
#include <string>

inline std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}
