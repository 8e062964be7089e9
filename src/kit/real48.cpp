// Real48 arithmetic: each operation forms its exact result in integers (a 128-bit significand
// and a binary exponent, with a sticky bit for what lies below) and rounds it once.
#include "kit/real48.h"

#include <cmath>

#include "core/uint128.h"

namespace kit {

namespace {

using Wide = core::Uint128;

constexpr int kSignificandBits = 40;
constexpr int kExponentBias = 129;

bool overflowed = false;

// A finite non-zero double as significand * 2^exponent with the significand in [2^52, 2^53).
struct Parts {
    bool negative;
    std::uint64_t significand;
    int exponent;
};

Parts Split(double v) {
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);  // [0.5, 1)
    return {std::signbit(v), static_cast<std::uint64_t>(std::ldexp(f, 53)), e - 53};
}

int BitLength(Wide m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    if (high != 0) return 128 - __builtin_clzll(high);
    const auto low = static_cast<std::uint64_t>(m);
    return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

double Clamped(bool negative) {
    overflowed = true;
    const double largest = std::ldexp(static_cast<double>((1ULL << kSignificandBits) - 1), 87);
    return negative ? -largest : largest;
}

// The value (-1)^negative * (m + something below 1 when sticky) * 2^exponent, rounded to 40
// significant bits (to nearest, ties to even) and to the exponent range. A sticky m has at least
// two bits below the rounding position, so the sticky bit only breaks ties.
double Round(bool negative, Wide m, int exponent, bool sticky) {
    if (m == 0) return 0.0;
    const int length = BitLength(m);
    if (length > kSignificandBits) {
        const int shift = length - kSignificandBits;
        const Wide half = Wide{1} << (shift - 1);
        const Wide rest = m & ((Wide{1} << shift) - 1);
        m >>= shift;
        exponent += shift;
        if (rest > half || (rest == half && (sticky || (m & 1) != 0))) {
            ++m;
            if (m >> kSignificandBits != 0) {
                m >>= 1;
                ++exponent;
            }
        }
    } else {
        exponent -= kSignificandBits - length;
        m <<= kSignificandBits - length;
    }
    // m is now in [2^39, 2^40): the value is 1.fraction * 2^(exponent + 39).
    const int exponentByte = exponent + (kSignificandBits - 1) + kExponentBias;
    if (exponentByte < 1) return 0.0;
    if (exponentByte > 255) return Clamped(negative);
    const double magnitude =
        std::ldexp(static_cast<double>(static_cast<std::uint64_t>(m)), exponent);
    return negative ? -magnitude : magnitude;
}

double Add(double a, double b) {
    if (a == 0.0) return b;
    if (b == 0.0) return a;
    Parts x = Split(a), y = Split(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand))
        std::swap(x, y);  // x has the larger magnitude
    const int d = x.exponent - y.exponent;
    const bool subtract = x.negative != y.negative;
    if (d <= 70) {
        const Wide big = Wide{x.significand} << d;
        const Wide sum = subtract ? big - y.significand : big + y.significand;
        return Round(x.negative, sum, y.exponent, false);
    }
    // y lies far below x's last bit: it only decides the direction of a tie.
    const Wide big = Wide{x.significand} << 2;
    return Round(x.negative, subtract ? big - 1 : big, x.exponent - 2, true);
}

double Multiply(double a, double b) {
    if (a == 0.0 || b == 0.0) return 0.0;
    const Parts x = Split(a), y = Split(b);
    return Round(x.negative != y.negative, Wide{x.significand} * y.significand,
                 x.exponent + y.exponent, false);
}

double Divide(double a, double b) {
    if (b == 0.0) {
        if (a == 0.0) {
            overflowed = true;
            return 0.0;
        }
        return Clamped(std::signbit(a));
    }
    if (a == 0.0) return 0.0;
    const Parts x = Split(a), y = Split(b);
    const Wide numerator = Wide{x.significand} << 74;
    const Wide quotient = numerator / y.significand;
    const bool sticky = numerator % y.significand != 0;
    return Round(x.negative != y.negative, quotient, x.exponent - 74 - y.exponent, sticky);
}

}  // namespace

Real48 Real48::FromDouble(double v) {
    if (std::isnan(v) || v == 0.0) return Real48{};
    if (std::isinf(v)) return FromExact(Clamped(v < 0));
    const Parts p = Split(v);
    return FromExact(Round(p.negative, p.significand, p.exponent, false));
}

Real48 Real48::FromReal80(core::Real80 v) {
    if (core::IsNaN(v) || v == 0) return Real48{};
    if (core::IsInfinite(v)) return FromExact(Clamped(v < 0));
    core::Real80Parts parts;
    core::Decompose(v, parts);
    return FromExact(Round(parts.negative, parts.significand, parts.exponent, false));
}

std::array<std::uint8_t, 6> Real48::Bytes() const {
    std::array<std::uint8_t, 6> bytes{};
    if (value_ == 0.0) return bytes;
    int e = 0;
    const double f = std::frexp(std::fabs(value_), &e);  // value = 2f * 2^(e - 1), 2f in [1, 2)
    bytes[0] = static_cast<std::uint8_t>(e - 1 + kExponentBias);
    auto fraction = static_cast<std::uint64_t>(std::ldexp(2 * f - 1, 39));
    if (value_ < 0) fraction |= 1ULL << 39;
    for (int i = 1; i <= 5; ++i) {
        bytes[i] = static_cast<std::uint8_t>(fraction & 0xFF);
        fraction >>= 8;
    }
    return bytes;
}

Real48 Real48::FromBytes(const std::array<std::uint8_t, 6>& bytes) {
    if (bytes[0] == 0) return Real48{};
    std::uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
    const bool negative = (fraction >> 39) != 0;
    fraction &= (1ULL << 39) - 1;
    const double magnitude =
        std::ldexp(static_cast<double>(fraction | (1ULL << 39)), bytes[0] - kExponentBias - 39);
    return FromExact(negative ? -magnitude : magnitude);
}

Real48 operator+(Real48 a, Real48 b) {
    return Real48::FromExact(Add(a.value_, b.value_));
}
Real48 operator-(Real48 a, Real48 b) {
    return Real48::FromExact(Add(a.value_, -b.value_));
}
Real48 operator*(Real48 a, Real48 b) {
    return Real48::FromExact(Multiply(a.value_, b.value_));
}
Real48 operator/(Real48 a, Real48 b) {
    return Real48::FromExact(Divide(a.value_, b.value_));
}

Real48 Real48Max() {
    return Real48::FromBytes({255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
}

bool Real48Overflowed() {
    return overflowed;
}
void ClearReal48Overflow() {
    overflowed = false;
}

int ClampTrunc(Real48 v) {
    const double d = v.ToDouble();
    if (d > 32767.0) return 32767;
    if (d < -32767.0) return -32767;
    return static_cast<int>(std::trunc(d));
}

}  // namespace kit
