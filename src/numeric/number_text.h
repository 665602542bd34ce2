#pragma once
// The standard number text: how the program writes a single-precision number without a
// picture template (the Collection file, the holder-number test, plain numbers on screen).
#include <string>

// With its sign position: "-" for a negative value, a blank otherwise (also for -0).
std::string standard_number_text(float value);
// Without the sign position's blank: "5", ".25", "-2.5", "0".
std::string number_text(float value);
// A finite non-negative magnitude in the exponent form of the standard number text
// whatever its size ("1.23456E+05", "0E+00"): the overflow of a picture template.
std::string exponent_number_text(float magnitude);
