#pragma once
// Real48: the graphics kit's real type. It holds exactly what the 6-byte real holds: a sign, an
// exponent byte with bias 129 (0 means the value 0) and a 40-bit significand (39 stored bits and
// the hidden leading 1), so its range is 2^-128 .. (2 - 2^-39) * 2^126 (about 1.7e38).
//
// Every arithmetic result is the exact result rounded to 40 significant bits (to nearest, ties to
// even) and then to the exponent range: a result too small in magnitude becomes 0, one too large
// becomes the largest value of its sign and sets the sticky overflow flag. Division by zero gives
// the largest value of the dividend's sign (0 for 0 / 0) and sets the flag too. Nothing traps.
//
// Every Real48 value is exactly a double, so the value is kept as one.

#include <array>
#include <cstdint>

#include "core/real80.h"

namespace kit {

class Real48 {
  public:
    constexpr Real48() = default;
    // Whole numbers up to 2^31 are exact.
    constexpr Real48(int whole) : value_(whole) {}  // NOLINT: implicit on purpose
    // A floating value may not fit: it is converted only by FromDouble or FromReal80.
    Real48(float) = delete;
    Real48(double) = delete;
    Real48(long double) = delete;
    Real48(core::Real80) = delete;

    // The nearest Real48 (ties to even); NaN gives 0, values beyond the range the largest value
    // of their sign (with the overflow flag), values below 2^-128 in magnitude 0.
    static Real48 FromDouble(double v);
    // The same for the sheet's 80-bit reals.
    static Real48 FromReal80(core::Real80 v);

    constexpr double ToDouble() const { return value_; }
    constexpr core::Real80 ToReal80() const { return core::Real80::FromDouble(value_); }

    // The 6-byte form: byte 0 the exponent, bytes 1-5 the fraction least significant first, the
    // sign in the top bit of byte 5. FromBytes reads any 6 bytes (exponent 0 is the value 0).
    std::array<std::uint8_t, 6> Bytes() const;
    static Real48 FromBytes(const std::array<std::uint8_t, 6>& bytes);

    friend Real48 operator+(Real48 a, Real48 b);
    friend Real48 operator-(Real48 a, Real48 b);
    friend Real48 operator*(Real48 a, Real48 b);
    friend Real48 operator/(Real48 a, Real48 b);
    friend constexpr Real48 operator-(Real48 a) { return FromExact(-a.value_); }
    Real48& operator+=(Real48 b) { return *this = *this + b; }
    Real48& operator-=(Real48 b) { return *this = *this - b; }
    Real48& operator*=(Real48 b) { return *this = *this * b; }
    Real48& operator/=(Real48 b) { return *this = *this / b; }

    friend constexpr bool operator==(Real48 a, Real48 b) { return a.value_ == b.value_; }
    friend constexpr auto operator<=>(Real48 a, Real48 b) { return a.value_ <=> b.value_; }

  private:
    static constexpr Real48 FromExact(double v) {
        Real48 r;
        r.value_ = v + 0.0;  // -0 becomes 0
        return r;
    }
    double value_ = 0.0;
};

// The largest Real48, (2 - 2^-39) * 2^126.
Real48 Real48Max();

// The sticky overflow flag: set by every result that had to be clamped (an overflow, a division
// by zero, an infinite or too large conversion), cleared only by ClearReal48Overflow.
bool Real48Overflowed();
void ClearReal48Overflow();

// v truncated toward zero, limited to -32767 .. 32767.
int ClampTrunc(Real48 v);

}  // namespace kit
