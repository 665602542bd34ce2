#pragma once
// Picture templates: "#" runs with at most one "." are numeric fields (a "+" just before
// one makes it signed), "\   \" is a text field; every other character is copied. A value
// that does not fit its field is written after a "%" in the positions it needs.
#include <initializer_list>
#include <string>
#include <string_view>

// Fills the numeric fields in order with the values.
std::string format_picture(std::string_view picture, std::initializer_list<float> values);
// Fills the text field with the text (cut or blank-filled to its width).
std::string format_picture(std::string_view picture, std::string_view text);
