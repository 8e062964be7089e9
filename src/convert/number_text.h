#pragma once
// Numbers as the conversions write and read them: the shortest decimal text that reads back to
// the same value, the plain decimal numbers of imported fields, and the nearest double for
// spreadsheet files.

#include <string>
#include <string_view>

#include "core/real80.h"

namespace convert {

// A plain decimal number: an optional sign, digits with at most one decimal mark (digits on
// at least one side of it) and an optional exponent (E or e, an optional sign, 1 to 4 digits),
// and nothing else. The decimal mark is '.', or ',' with decimalComma. False for any other text
// and for a number beyond the range of Real80.
bool ReadPlainNumber(std::string_view text, bool decimalComma, core::Real80& value);

// The shortest decimal text that ReadPlainNumber reads back to exactly this value (sign and
// all): "0.1", "-2", "1.5E+300". Infinities and NaNs as INF, -INF and NAN.
std::string ShortestNumberText(core::Real80 value, bool decimalComma);

// Whether the value is a finite number that a double holds with the same magnitude: zero, or
// within the double's normal range.
bool InDoubleRange(core::Real80 value);
double NearestDouble(core::Real80 value);
bool IsFiniteNumber(core::Real80 value);
// The shortest text that reads back to the double ("0.1", "1E+300"), as spreadsheet formulas
// write numbers.
std::string ShortestDoubleText(double value);

}  // namespace convert
