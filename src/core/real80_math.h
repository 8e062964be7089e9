#pragma once
// The elementary functions of Real80. Each is computed only with Real80's own + - * /, its
// comparisons and exact operations on the encoding, in a fixed order, so that the result is
// the same bits wherever Real80 is (the hardware's or the software's). Every result lies within
// one unit in the last place of the exact value; the square root is Sqrt (real80.h), correctly
// rounded.

#include "core/real80.h"

namespace core {

// e^x: an infinity above ln of the largest value (about 11356.52), 0 below about -11399.5,
// gradual underflow between.
Real80 Exp(Real80 x);
// The natural logarithm: -inf at 0, the default NaN below 0, +inf at +inf.
Real80 Ln(Real80 x);
// Sine and cosine of x in radians, x reduced exactly by pi/2 whatever its size; the default
// NaN for an infinity.
Real80 Sin(Real80 x);
Real80 Cos(Real80 x);
// The arctangent, in [-pi/2, pi/2].
Real80 Atan(Real80 x);

}  // namespace core
