#pragma once
// Real48 numbers as text: reading what the user typed into a field, and writing a value in
// fixed notation for fields and labels.

#include <string>
#include <string_view>

#include "kit/real48.h"

namespace kit {

// Reads an optional sign, digits with an optional decimal point (".5" and "5." included) and an
// optional exponent (E or e, an optional sign, digits); blanks before and after are ignored. The
// value is the Real48 nearest to the decimal number (ties to even; beyond the range, the largest
// value of its sign). Anything else gives false and value 0.
bool ParseReal48(std::string_view text, Real48& value);

// The value in fixed notation with the given number of decimals (0 to kMaxDecimals), its digits
// taken from the exact value and rounded half away from zero, right-aligned in a field of width
// characters (wider when needed). A value that rounds to zero has no minus sign.
inline constexpr int kMaxDecimals = 60;
std::string FormatFixed(Real48 value, int decimals, int width = 0);

}  // namespace kit
