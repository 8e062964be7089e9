#pragma once
// Real80: every number of the sheet, its formulas and its files. It is the 80-bit extended real:
// a sign bit, a 15-bit exponent with bias 16383 and a 64-bit significand with an explicit
// leading bit; every operation rounds to nearest with ties to even, with gradual underflow,
// infinities and NaNs exactly as the x87 unit does (an operand that is no valid number in that
// format, such as an unnormal, makes the result the default NaN). On x86 the hardware's
// long double carries it out; elsewhere (or with TAVLEKALK_SOFT_REAL80) the same operations are
// done in software and give the same bits. Sheet files store a Real80 as 10 bytes, the
// significand first, both parts little-endian.
//
// The type converts implicitly only from whole numbers (exactly); a double is taken by
// FromDouble, a decimal text by ParseDecimal (real80_text.h), the encoding by FromEncoding and
// FromBytes. Nothing converts implicitly out of it.

#include <bit>
#include <concepts>
#include <type_traits>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(TAVLEKALK_SOFT_REAL80)
#define TAVLEKALK_REAL80_HARDWARE 1
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10,
              "long double on x86 is the 80-bit extended format");
#endif

namespace core {

class Real80;

// The soft path's operations (real80_soft.cpp).
namespace real80_soft {
Real80 Add(Real80 a, Real80 b);
Real80 Subtract(Real80 a, Real80 b);
Real80 Multiply(Real80 a, Real80 b);
Real80 Divide(Real80 a, Real80 b);
Real80 SquareRoot(Real80 a);
double ToDouble(Real80 a);
}  // namespace real80_soft

class Real80 {
  public:
    // Trivial, as a built-in number: Real80 x{} is 0, Real80 x leaves it unset.
    Real80() = default;

    // Every whole number of up to 64 bits is exact.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Real80(T whole) {  // NOLINT: implicit on purpose
#ifdef TAVLEKALK_REAL80_HARDWARE
        value_ = static_cast<long double>(whole);  // exact: 64 bits fit the significand
#else
        if constexpr (std::is_signed_v<T>) {
            const bool negative = whole < 0;
            const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(whole)
                                            : static_cast<std::uint64_t>(whole);
            *this = FromMagnitude(negative, magnitude);
        } else {
            *this = FromMagnitude(false, static_cast<std::uint64_t>(whole));
        }
#endif
    }

    // The double's value (always exact).
    static constexpr Real80 FromDouble(double v);

    // The number of the encoding: the sign bit and the biased exponent, and the significand
    // with its explicit leading bit. Any encoding is taken as it is; in constant expressions
    // only those of zeros and finite numbers with the leading bit set (or subnormal ones).
    static constexpr Real80 FromEncoding(std::uint16_t signExponent, std::uint64_t significand);
    std::uint16_t SignExponent() const;
    std::uint64_t Significand() const;

    // The ten bytes of sheet files: the significand, then sign and exponent, little-endian.
    void ToBytes(std::uint8_t out[10]) const;
    static Real80 FromBytes(const std::uint8_t in[10]);

    // The nearest double (ties to even), with the double's subnormals and infinities.
    double ToDouble() const;

    friend Real80 operator+(Real80 a, Real80 b);
    friend Real80 operator-(Real80 a, Real80 b);
    friend Real80 operator*(Real80 a, Real80 b);
    friend Real80 operator/(Real80 a, Real80 b);
    friend constexpr Real80 operator-(Real80 a);
    Real80& operator+=(Real80 b) { return *this = *this + b; }
    Real80& operator-=(Real80 b) { return *this = *this - b; }
    Real80& operator*=(Real80 b) { return *this = *this * b; }
    Real80& operator/=(Real80 b) { return *this = *this / b; }

    // IEEE comparisons: a NaN (or an invalid encoding) is unordered, -0 equals +0.
    friend constexpr bool operator==(Real80 a, Real80 b);
    friend constexpr bool operator<(Real80 a, Real80 b);
    friend constexpr bool operator<=(Real80 a, Real80 b);
    friend constexpr bool operator>(Real80 a, Real80 b) { return b < a; }
    friend constexpr bool operator>=(Real80 a, Real80 b) { return b <= a; }

    // The square root, correctly rounded; the default NaN below -0.
    friend Real80 Sqrt(Real80 a);
    // The value with its sign bit cleared.
    friend constexpr Real80 Abs(Real80 a);
    // Whether the two have the same encoding (as their bytes in a file would).
    friend bool Identical(Real80 a, Real80 b);

  private:
    static constexpr Real80 FromMagnitude(bool negative, std::uint64_t magnitude);

#ifdef TAVLEKALK_REAL80_HARDWARE
    struct Raw {};
    constexpr Real80(long double v, Raw) : value_(v) {}
    long double value_;
#else
    constexpr Real80(std::uint16_t signExponent, std::uint64_t significand, int)
        : significand_(significand), signExponent_(signExponent) {}
    std::uint64_t significand_;
    std::uint16_t signExponent_;
#endif
};

// x without its fraction, toward zero; x * 2^n rounded once (to nearest, with gradual
// underflow and overflow to an infinity). NaNs come out quiet.
Real80 Trunc(Real80 x);
Real80 ScaleB(Real80 x, int n);

// A finite non-zero value as |x| = significand * 2^exponent with the significand's top bit set
// (subnormal values normalised); false for zeros, infinities, NaNs and invalid encodings.
struct Real80Parts {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};
bool Decompose(Real80 x, Real80Parts& parts);

// A whole x in 0 <= x < 2^64 as an integer (any other x gives an unspecified number).
std::uint64_t WholeToUint64(Real80 x);

// Classes of values, by their encoding.
bool IsNaN(Real80 a);       // a NaN or an invalid encoding: unordered with everything
bool IsFinite(Real80 a);    // zero, subnormal or normal (a valid encoding)
bool IsInfinite(Real80 a);  // +inf or -inf
bool SignBit(Real80 a);

// The default NaN that an invalid operation gives: sign set, quiet, no payload.
Real80 DefaultNaN();
Real80 Infinity();

// The sheet files' form, as free functions for the record code.
inline void Real80ToBytes(Real80 value, std::uint8_t out[10]) {
    value.ToBytes(out);
}
inline Real80 Real80FromBytes(const std::uint8_t in[10]) {
    return Real80::FromBytes(in);
}

// ---- Both paths ---------------------------------------------------------------------------

constexpr Real80 Real80::FromMagnitude(bool negative, std::uint64_t magnitude) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (magnitude == 0) return FromEncoding(sign, 0);
    const int shift = std::countl_zero(magnitude);
    return FromEncoding(static_cast<std::uint16_t>(sign | (16383 + 63 - shift)),
                        magnitude << shift);
}

inline bool SignBit(Real80 a) {
    return (a.SignExponent() & 0x8000) != 0;
}

inline Real80 DefaultNaN() {
    return Real80::FromEncoding(0xFFFF, 0xC000000000000000ull);
}

inline Real80 Infinity() {
    return Real80::FromEncoding(0x7FFF, 0x8000000000000000ull);
}

#ifdef TAVLEKALK_REAL80_HARDWARE
// ---- x86: the hardware --------------------------------------------------------------------

constexpr Real80 Real80::FromDouble(double v) {
    return Real80(static_cast<long double>(v), Raw{});
}

constexpr Real80 Real80::FromEncoding(std::uint16_t signExponent, std::uint64_t significand) {
    if (std::is_constant_evaluated()) {
        // Built by exact arithmetic: significand * 2^(exponent - 16383 - 63).
        const int biased = signExponent & 0x7FFF;
        long double magnitude = static_cast<long double>(significand);
        int power = (biased == 0 ? 1 : biased) - 16383 - 63;
        long double base = power < 0 ? 0.5L : 2.0L, scale = 1.0L;
        for (unsigned n = static_cast<unsigned>(power < 0 ? -power : power); n != 0; n >>= 1) {
            if (n & 1) scale *= base;
            if (n > 1) base *= base;
        }
        magnitude *= scale;
        return Real80((signExponent & 0x8000) != 0 ? -magnitude : magnitude, Raw{});
    }
    std::uint8_t bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return Real80(v, Raw{});
}

inline std::uint16_t Real80::SignExponent() const {
    std::uint16_t signExponent;
    std::memcpy(&signExponent, reinterpret_cast<const std::uint8_t*>(&value_) + 8, 2);
    return signExponent;
}

inline std::uint64_t Real80::Significand() const {
    std::uint64_t significand;
    std::memcpy(&significand, &value_, 8);
    return significand;
}

// The first ten bytes of an x86 long double are the encoding, little-endian.
inline void Real80::ToBytes(std::uint8_t out[10]) const {
    std::memcpy(out, &value_, 10);
}

inline Real80 Real80::FromBytes(const std::uint8_t in[10]) {
    long double v = 0;
    std::memcpy(&v, in, 10);
    return Real80(v, Raw{});
}

inline double Real80::ToDouble() const {
    return static_cast<double>(value_);
}

inline Real80 operator+(Real80 a, Real80 b) {
    return Real80(a.value_ + b.value_, Real80::Raw{});
}
inline Real80 operator-(Real80 a, Real80 b) {
    return Real80(a.value_ - b.value_, Real80::Raw{});
}
inline Real80 operator*(Real80 a, Real80 b) {
    return Real80(a.value_ * b.value_, Real80::Raw{});
}
inline Real80 operator/(Real80 a, Real80 b) {
    return Real80(a.value_ / b.value_, Real80::Raw{});
}
constexpr Real80 operator-(Real80 a) {
    return Real80(-a.value_, Real80::Raw{});
}
constexpr bool operator==(Real80 a, Real80 b) {
    return a.value_ == b.value_;
}
constexpr bool operator<(Real80 a, Real80 b) {
    return a.value_ < b.value_;
}
constexpr bool operator<=(Real80 a, Real80 b) {
    return a.value_ <= b.value_;
}
inline Real80 Sqrt(Real80 a) {
    return Real80(__builtin_sqrtl(a.value_), Real80::Raw{});
}
constexpr Real80 Abs(Real80 a) {
    return Real80(__builtin_fabsl(a.value_), Real80::Raw{});
}
inline bool Identical(Real80 a, Real80 b) {
    return std::memcmp(&a.value_, &b.value_, 10) == 0;
}

inline bool IsNaN(Real80 a) {
    return !(a == a);
}
inline bool IsInfinite(Real80 a) {
    return Abs(a) == Infinity();
}

#else
// ---- Elsewhere: software ------------------------------------------------------------------

constexpr Real80 Real80::FromEncoding(std::uint16_t signExponent, std::uint64_t significand) {
    return Real80(signExponent, significand, 0);
}

inline std::uint16_t Real80::SignExponent() const {
    return signExponent_;
}

inline std::uint64_t Real80::Significand() const {
    return significand_;
}

constexpr Real80 Real80::FromDouble(double v) {
    const auto bits = __builtin_bit_cast(std::uint64_t, v);
    const auto sign = static_cast<std::uint16_t>((bits >> 63) != 0 ? 0x8000 : 0);
    const int exponent = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (exponent == 0x7FF) {  // an infinity, or a NaN, which comes out quiet
        const std::uint64_t quiet = fraction != 0 ? 0xC000000000000000ull : 0x8000000000000000ull;
        return Real80(static_cast<std::uint16_t>(sign | 0x7FFF), quiet | fraction << 11, 0);
    }
    if (exponent == 0) {  // zero or subnormal: normal in this format
        if (fraction == 0) return Real80(sign, 0, 0);
        Real80 r = FromMagnitude(false, fraction);  // fraction * 2^-1074
        return Real80(static_cast<std::uint16_t>(sign | (r.signExponent_ - 1074)), r.significand_,
                      0);
    }
    return Real80(static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383)),
                  0x8000000000000000ull | fraction << 11, 0);
}

inline void Real80::ToBytes(std::uint8_t out[10]) const {
    std::uint64_t significand = Significand();
    for (int i = 0; i < 8; ++i, significand >>= 8) out[i] = static_cast<std::uint8_t>(significand);
    const std::uint16_t signExponent = SignExponent();
    out[8] = static_cast<std::uint8_t>(signExponent);
    out[9] = static_cast<std::uint8_t>(signExponent >> 8);
}

inline Real80 Real80::FromBytes(const std::uint8_t in[10]) {
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = significand << 8 | in[i];
    return FromEncoding(static_cast<std::uint16_t>(in[8] | in[9] << 8), significand);
}

inline double Real80::ToDouble() const {
    return real80_soft::ToDouble(*this);
}

inline Real80 operator+(Real80 a, Real80 b) {
    return real80_soft::Add(a, b);
}
inline Real80 operator-(Real80 a, Real80 b) {
    return real80_soft::Subtract(a, b);
}
inline Real80 operator*(Real80 a, Real80 b) {
    return real80_soft::Multiply(a, b);
}
inline Real80 operator/(Real80 a, Real80 b) {
    return real80_soft::Divide(a, b);
}
constexpr Real80 operator-(Real80 a) {
    return Real80(static_cast<std::uint16_t>(a.signExponent_ ^ 0x8000), a.significand_, 0);
}
constexpr Real80 Abs(Real80 a) {
    return Real80(static_cast<std::uint16_t>(a.signExponent_ & 0x7FFF), a.significand_, 0);
}
inline Real80 Sqrt(Real80 a) {
    return real80_soft::SquareRoot(a);
}
inline bool Identical(Real80 a, Real80 b) {
    return a.significand_ == b.significand_ && a.signExponent_ == b.signExponent_;
}

namespace real80_soft {

// A valid encoding's order key: the magnitude as (exponent, significand), a subnormal's
// exponent 0 counted as 1 (a pseudo-denormal then equals the normal of the same bits);
// false for NaNs, infinities and invalid encodings are handled by the callers.
constexpr bool Valid(std::uint16_t signExponent, std::uint64_t significand) {
    const int biased = signExponent & 0x7FFF;
    if (biased == 0) return true;
    return (significand >> 63) != 0;  // unnormals, pseudo-infinities and pseudo-NaNs are not
}
constexpr bool Unordered(std::uint16_t signExponent, std::uint64_t significand) {
    if (!Valid(signExponent, significand)) return true;
    return (signExponent & 0x7FFF) == 0x7FFF && (significand << 1) != 0;
}
// -1, 0, 1 for ordered operands.
constexpr int CompareOrdered(std::uint16_t ae, std::uint64_t as, std::uint16_t be,
                             std::uint64_t bs) {
    const bool aZero = (ae & 0x7FFF) == 0 && as == 0, bZero = (be & 0x7FFF) == 0 && bs == 0;
    if (aZero && bZero) return 0;
    const bool aNegative = (ae & 0x8000) != 0 && !aZero, bNegative = (be & 0x8000) != 0 && !bZero;
    if (aNegative != bNegative) return aNegative ? -1 : 1;
    int ax = ae & 0x7FFF, bx = be & 0x7FFF;
    if (ax == 0) ax = 1;
    if (bx == 0) bx = 1;
    int magnitude = 0;
    if (ax != bx)
        magnitude = ax < bx ? -1 : 1;
    else if (as != bs)
        magnitude = as < bs ? -1 : 1;
    return aNegative ? -magnitude : magnitude;
}

}  // namespace real80_soft

constexpr bool operator==(Real80 a, Real80 b) {
    using namespace real80_soft;
    if (Unordered(a.signExponent_, a.significand_) || Unordered(b.signExponent_, b.significand_))
        return false;
    return CompareOrdered(a.signExponent_, a.significand_, b.signExponent_, b.significand_) == 0;
}
constexpr bool operator<(Real80 a, Real80 b) {
    using namespace real80_soft;
    if (Unordered(a.signExponent_, a.significand_) || Unordered(b.signExponent_, b.significand_))
        return false;
    return CompareOrdered(a.signExponent_, a.significand_, b.signExponent_, b.significand_) < 0;
}
constexpr bool operator<=(Real80 a, Real80 b) {
    using namespace real80_soft;
    if (Unordered(a.signExponent_, a.significand_) || Unordered(b.signExponent_, b.significand_))
        return false;
    return CompareOrdered(a.signExponent_, a.significand_, b.signExponent_, b.significand_) <= 0;
}

inline bool IsNaN(Real80 a) {
    return real80_soft::Unordered(a.SignExponent(), a.Significand());
}
inline bool IsFinite(Real80 a) {
    return real80_soft::Valid(a.SignExponent(), a.Significand()) &&
           (a.SignExponent() & 0x7FFF) != 0x7FFF;
}
inline bool IsInfinite(Real80 a) {
    return (a.SignExponent() & 0x7FFF) == 0x7FFF && a.Significand() == 0x8000000000000000ull;
}

#endif

// ---- Limits

// The largest finite value and the smallest positive normal and subnormal ones.
constexpr Real80 kReal80Max = Real80::FromEncoding(0x7FFE, 0xFFFFFFFFFFFFFFFFull);
constexpr Real80 kReal80MinNormal = Real80::FromEncoding(0x0001, 0x8000000000000000ull);
constexpr Real80 kReal80TrueMin = Real80::FromEncoding(0x0000, 0x0000000000000001ull);


#ifdef TAVLEKALK_REAL80_HARDWARE
inline bool IsFinite(Real80 a) {
    return Abs(a) <= kReal80Max;
}
#endif

// ---- Both paths, inline for the functions' inner steps

inline bool Decompose(Real80 x, Real80Parts& parts) {
    if (!IsFinite(x) || x == 0) return false;
    const int biased = x.SignExponent() & 0x7FFF;
    const std::uint64_t significand = x.Significand();
    const int shift = __builtin_clzll(significand);
    parts.negative = SignBit(x);
    parts.significand = significand << shift;
    parts.exponent = (biased == 0 ? 1 : biased) - 16383 - 63 - shift;
    return true;
}

inline std::uint64_t WholeToUint64(Real80 x) {
    Real80Parts parts;
    if (!Decompose(x, parts) || parts.negative || parts.exponent > 0 || parts.exponent < -63)
        return 0;
    return parts.significand >> -parts.exponent;
}

}  // namespace core
