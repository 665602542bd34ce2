#pragma once
// The numeric value of a text, as the settings and Collection files are read: blanks, tabs,
// CR and LF anywhere are ignored; an optional sign, digits, an optional point and digits,
// an optional exponent introduced by E or D; reading stops at the first character that
// cannot continue the number; a text without a leading number gives 0.
#include <string_view>

float numeric_value(std::string_view text);

// Whether the whole text is one number in that notation, with nothing else: an optional
// sign, digits with an optional point (at least one digit), an optional exponent of E or D,
// an optional sign and at least one digit. Used where a typed or stored number must not
// lose a character.
bool is_decimal_number(std::string_view text);
