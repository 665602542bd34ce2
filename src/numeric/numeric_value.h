#pragma once
// The numeric value of a text, as the settings and Collection files are read: blanks, tabs,
// CR and LF anywhere are ignored; an optional sign, digits, an optional point and digits,
// an optional exponent introduced by E or D; reading stops at the first character that
// cannot continue the number; a text without a leading number gives 0.
#include <string_view>

float numeric_value(std::string_view text);
