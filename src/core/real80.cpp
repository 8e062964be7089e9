// The Real80 operations that both paths share, worked on the encoding so that they are exact
// and the same everywhere.
#include "core/real80.h"

namespace core {

namespace {

constexpr int kBias = 16383;
constexpr std::uint64_t kLeadingBit = 0x8000000000000000ull;

Real80 PowerOfTwo(int n) {  // -16382 <= n <= 16383: a normal number
    return Real80::FromEncoding(static_cast<std::uint16_t>(n + kBias), kLeadingBit);
}

}  // namespace

Real80 Trunc(Real80 x) {
    if (!IsFinite(x)) return x + x;
    const std::uint16_t signExponent = x.SignExponent();
    const int biased = signExponent & 0x7FFF;
    if (biased >= kBias + 63) return x;  // no fraction bits
    if (biased < kBias) return Real80::FromEncoding(signExponent & 0x8000, 0);  // |x| < 1
    const int fractionBits = kBias + 63 - biased;
    return Real80::FromEncoding(signExponent,
                                x.Significand() & ~((std::uint64_t{1} << fractionBits) - 1));
}

Real80 ScaleB(Real80 x, int n) {
    if (IsNaN(x)) return x + x;
    Real80Parts parts;
    if (!Decompose(x, parts)) return x;  // a zero or an infinity
    // x = y * 2^t with y in [1, 2), built exactly; then one multiplication rounds.
    const Real80 y = Real80::FromEncoding(
        static_cast<std::uint16_t>((parts.negative ? 0x8000 : 0) | kBias), parts.significand);
    const long t = static_cast<long>(parts.exponent) + 63 + n;
    if (t > 16383) return y * PowerOfTwo(16383) * PowerOfTwo(16383);  // overflows
    if (t >= -16382) return y * PowerOfTwo(static_cast<int>(t));
    if (t < -16447) return y * 0;  // below half the smallest subnormal
    // Exact into the normal range first, then the one rounding to the subnormal.
    return y * PowerOfTwo(static_cast<int>(t) + 100) * PowerOfTwo(-100);
}

}  // namespace core
