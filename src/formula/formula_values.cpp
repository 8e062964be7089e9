// The values the formulas compute: cell references, powers and the functions, with every
// result that is not finite a numeric error.
#include <cstdint>
#include <iterator>

#include "core/real80_math.h"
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
    constexpr Real80 kTwo64 = Real80::FromEncoding(16383 + 64, 0x8000000000000000ull);
    while (n >= kTwo64) {
        n /= 2;
        x = x * x;
        if (!core::IsFinite(x)) return NumericError();
    }
    std::uint64_t k = core::WholeToUint64(n);  // n is whole and below 2^64
    while (k > 0) {
        if (k & 1) {
            result = result * x;
            if (!core::IsFinite(result)) return NumericError();
        }
        k /= 2;
        x = x * x;
        if (!core::IsFinite(x)) return NumericError();
    }
    return result;
}

// Whether |b ln|a|| is surely within 11356, known without the logarithm: with
// 2^(n-1) <= |a| < 2^n, |ln|a|| <= (|n| + 1) ln 2, so |b| (|n| + 1) <= 16000 keeps the
// product below 11100.
bool SurelyInRange(Real80 a, Real80 b) {
    core::Real80Parts parts;
    if (!core::Decompose(a, parts) || !core::IsFinite(b)) return false;
    const int n = parts.exponent + 64;
    return core::Abs(b) * (Real80(n < 0 ? -n : n) + 1) <= 16000;
}

}  // namespace

Real80 RaiseToPower(Real80 a, Real80 b) {
    Real80 lnA = 0;  // ln |a|, once it is needed
    bool haveLn = false;
    if (a != 0 && !SurelyInRange(a, b)) {
        lnA = core::Ln(core::Abs(a));
        haveLn = true;
        Real80 t = b * lnA;
        if (!(t >= -11356 && t <= 11356)) return NumericError();
    }
    if (core::Trunc(b) == b) {
        if (b >= 0) return IntegerPower(a, b);
        if (a == 0) return NumericError();
        return Checked(1 / IntegerPower(a, -b));
    }
    if (a > 0) return Checked(core::Exp(b * (haveLn ? lnA : core::Ln(a))));
    return NumericError();
}

// The Real80 nearest to 10^2466.
constexpr Real80 kSqrLimit = Real80::FromEncoding(0x5FFE, 0xEAB388127BCCAFF7ull);

namespace {

// The value of each function, in the order of FunctionName. ATAN, COS, LN and SIN of a finite
// argument (above 0 for LN) are finite, so only the argument is checked, and the function is
// called last.
Real80 AbsValue(Real80 x) {
    return core::Abs(x);
}
Real80 AtanValue(Real80 x) {
    if (!core::IsFinite(x)) return NumericError();
    return core::Atan(x);
}
Real80 CosValue(Real80 x) {
    if (!core::IsFinite(x)) return NumericError();
    return core::Cos(x);
}
Real80 ExpValue(Real80 x) {
    if (x < -11356 || x > 11356) return NumericError();
    return Checked(core::Exp(x));
}
Real80 LnValue(Real80 x) {
    if (!(x > 0) || !core::IsFinite(x)) return NumericError();
    return core::Ln(x);
}
Real80 LnOfFinite(Real80 x) {
    if (!(x > 0)) return NumericError();
    return core::Ln(x);
}
Real80 RoundValue(Real80 x) {
    if (x < -1000000000 || x > 1000000000) return NumericError();
    // Adding and removing 2^63 leaves no fraction bits in the 64-bit significand, so the sum
    // is rounded to a whole number, ties to even (and a zero result is +0, as for every whole
    // number the function gives).
    constexpr Real80 kTwo63 = std::uint64_t{1} << 63;
    return x >= 0 ? (x + kTwo63) - kTwo63 : (x - kTwo63) + kTwo63;
}
Real80 SinValue(Real80 x) {
    if (!core::IsFinite(x)) return NumericError();
    return core::Sin(x);
}
Real80 SqrtValue(Real80 x) {
    if (x < 0) return NumericError();
    return core::Sqrt(x);
}
Real80 SqrValue(Real80 x) {
    if (x < -kSqrLimit || x > kSqrLimit) return NumericError();
    return Checked(x * x);
}
Real80 TruncValue(Real80 x) {
    if (x < -1000000000 || x > 1000000000) return NumericError();
    return core::Trunc(x) + 0;  // TRUNC(-0.5) is 0, not -0
}

Real80 (*const kFunctionValues[])(Real80) = {AbsValue, AtanValue,  CosValue, ExpValue,
                                             LnValue,  RoundValue, SinValue, SqrtValue,
                                             SqrValue, TruncValue};
static_assert(std::size(kFunctionValues) == Trunc + 1, "a value for every function name");

}  // namespace

// The same for a finite argument: ATAN, COS and SIN are the functions themselves.
Real80 (*const kFunctionsOfFinite[])(Real80) = {AbsValue, core::Atan, core::Cos,  ExpValue,
                                                LnOfFinite, RoundValue, core::Sin, SqrtValue,
                                                SqrValue, TruncValue};
static_assert(std::size(kFunctionsOfFinite) == Trunc + 1, "a value for every function name");

Real80 ApplyFunction(int function, Real80 x) {
    if (static_cast<unsigned>(function) >= std::size(kFunctionValues)) return NumericError();
    return kFunctionValues[function](x);
}

}  // namespace engine

}  // namespace formula
