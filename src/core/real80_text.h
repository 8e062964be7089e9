#pragma once
// Real80 numbers read from decimal text.

#include <string_view>

#include "core/real80.h"

namespace core {

enum class Rounding : std::uint8_t { Nearest, Down, Up };

// Reads an optional sign, digits with an optional point (".5" and "5." too) and an optional
// exponent (E or e, an optional sign, digits), and nothing else. The value is the exact decimal
// number rounded once in the given direction (ties to even), with gradual underflow; beyond the
// range it is an infinity when rounding to nearest, else the infinity or the largest value
// that the direction gives. False, and value 0, when the text is no such number.
bool ParseDecimal(std::string_view text, Real80& value, Rounding rounding = Rounding::Nearest);

// The software path's reading of a text ParseDecimal has checked (real80_soft.cpp).
namespace real80_soft {
Real80 ParseDecimal(const char* text, Rounding rounding);
}  // namespace real80_soft

}  // namespace core
