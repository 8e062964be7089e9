// The values the formulas compute: cell references, powers and the functions, with every
// result that is not finite a numeric error.
#include <cmath>
#include <cstdint>

#include "formula/evaluator_internals.h"

namespace formula {

using core::Real80;
using core::sheet;

namespace engine {

Real80 ReferencedValue(int column, int row) {
    const core::CellRecord* record = sheet.cells[column][row];
    if (record == nullptr) return 0;
    Real80 value = 0;
    if (Unusable(core::RecordBytes(record), value)) return NumericError();
    return value;
}

namespace {

// x^n for a whole n >= 0 by repeated squaring; every product that overflows is an error,
// the squaring after the last exponent bit included.
Real80 IntegerPower(Real80 x, Real80 n) {
    Real80 result = 1;
    // Above 2^64 a whole Real80 is even, and halving it is exact.
    constexpr Real80 kTwo64 = 18446744073709551616.0L;
    while (n >= kTwo64) {
        n /= 2;
        x = x * x;
        if (!std::isfinite(x)) return NumericError();
    }
    // n is whole and below 2^64: converted in the current rounding mode, which leaves it exact
    // (a plain cast would switch the rounding mode twice).
    constexpr Real80 kTwo63 = 9223372036854775808.0L;
    std::uint64_t k =
        n < kTwo63 ? static_cast<std::uint64_t>(std::llrint(n))
                   : static_cast<std::uint64_t>(std::llrint(n - kTwo63)) + (std::uint64_t{1} << 63);
    while (k > 0) {
        if (k & 1) {
            result = result * x;
            if (!std::isfinite(result)) return NumericError();
        }
        k /= 2;
        x = x * x;
        if (!std::isfinite(x)) return NumericError();
    }
    return result;
}

}  // namespace

Real80 RaiseToPower(Real80 a, Real80 b) {
    if (a != 0) {
        Real80 t = b * std::log(std::fabs(a));
        if (!(t >= -11356 && t <= 11356)) return NumericError();
    }
    if (std::trunc(b) == b) {
        if (b >= 0) return IntegerPower(a, b);
        if (a == 0) return NumericError();
        return Checked(1 / IntegerPower(a, -b));
    }
    if (a > 0) return Checked(std::exp(b * std::log(a)));
    return NumericError();
}

Real80 ApplyFunction(int function, Real80 x) {
    switch (function) {
        case Abs:
            return std::fabs(x);
        case Atan:
            return Checked(std::atan(x));
        case Cos:
            return Checked(std::cos(x));
        case Exp:
            if (x < -11356 || x > 11356) return NumericError();
            return Checked(std::exp(x));
        case Ln:
            if (x <= 0) return NumericError();
            return Checked(std::log(x));
        case Round: {
            if (x < -1000000000 || x > 1000000000) return NumericError();
            // Adding and removing 2^63 leaves no fraction bits in the 64-bit significand, so
            // the sum is rounded to a whole number, ties to even (and a zero result is +0, as
            // for every whole number the function gives).
            constexpr Real80 kTwo63 = 9223372036854775808.0L;
            return x >= 0 ? (x + kTwo63) - kTwo63 : (x - kTwo63) + kTwo63;
        }
        case Sin:
            return Checked(std::sin(x));
        case Sqrt:
            if (x < 0) return NumericError();
            return std::sqrt(x);
        case Sqr:
            if (x < -1E2466L || x > 1E2466L) return NumericError();
            return Checked(x * x);
        case Trunc:
            if (x < -1000000000 || x > 1000000000) return NumericError();
            return std::trunc(x) + 0.0L;  // TRUNC(-0.5) is 0, not -0
        default:
            return NumericError();
    }
}

}  // namespace engine

}  // namespace formula
