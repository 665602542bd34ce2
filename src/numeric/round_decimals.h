#pragma once
// Rounding to a number of decimals through the value's text form, half away from zero at
// the n-th decimal of the single-precision value. Values with value x 10^n of 10^7 or more
// are returned unrounded.
float round_decimals(float value, float decimals);
