/*
 * Supplies Uint128, an alias for either the built-in type or a class holding a high and a low
 * 64-bit word. The class builds addition, subtraction and shifts from word operations that pass
 * carries or bits between the halves. Multiplication starts from a full 64 by 64 bit product, and
 * division is a shift-and-subtract loop using the class's own operators. Results wrap modulo
 * 2^128, as with built-in unsigned integers.
 */
#pragma once
// An unsigned 128-bit integer for the exact arithmetic of number formatting and Real48: the
// compiler's own where it has one (64-bit processors), else PortableUint128, which gives the same
// results with pairs of 64-bit words (32-bit processors such as i386 and armhf).

#include <bit>
#include <cstdint>

namespace core {

class PortableUint128 {
public:
    constexpr PortableUint128() = default;
    constexpr PortableUint128(std::uint64_t low) : low_(low) {}  // NOLINT: widening, like ints

    // Drops the high word. Being explicit, it makes shared code write the cast even though the
    // built-in type would narrow silently.
    constexpr explicit operator std::uint64_t() const { return low_; }

    friend constexpr PortableUint128 operator+(PortableUint128 a, PortableUint128 b) {
        const std::uint64_t low = a.low_ + b.low_;
        // An unsigned sum that wrapped is smaller than either operand, which reveals the carry:
        // 2^64 - 1 plus 1 gives low 0 and adds 1 to high.
        return Make(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr PortableUint128 operator-(PortableUint128 a, PortableUint128 b) {
        return Make(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    // The low 128 bits of the product.
    friend constexpr PortableUint128 operator*(PortableUint128 a, PortableUint128 b) {
        PortableUint128 product = Multiply64(a.low_, b.low_);
        // The cross products weigh 2^64, so only their low words matter, and high times high lies
        // wholly beyond 128 bits.
        product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
        return product;
    }
    friend constexpr PortableUint128 operator/(PortableUint128 a, PortableUint128 b) {
        PortableUint128 quotient, remainder;
        Divide(a, b, quotient, remainder);
        return quotient;
    }
    friend constexpr PortableUint128 operator%(PortableUint128 a, PortableUint128 b) {
        PortableUint128 quotient, remainder;
        Divide(a, b, quotient, remainder);
        return remainder;
    }
    friend constexpr PortableUint128 operator<<(PortableUint128 a, int shift) {
        // Handled apart because the last line would otherwise shift a 64-bit word by 64, which is
        // undefined. Shifts must lie in 0 to 127.
        if (shift == 0) return a;
        if (shift >= 64) return Make(a.low_ << (shift - 64), 0);
        return Make(a.high_ << shift | a.low_ >> (64 - shift), a.low_ << shift);
    }
    friend constexpr PortableUint128 operator>>(PortableUint128 a, int shift) {
        if (shift == 0) return a;
        if (shift >= 64) return Make(0, a.high_ >> (shift - 64));
        return Make(a.high_ >> shift, a.low_ >> shift | a.high_ << (64 - shift));
    }
    friend constexpr PortableUint128 operator&(PortableUint128 a, PortableUint128 b) {
        return Make(a.high_ & b.high_, a.low_ & b.low_);
    }
    friend constexpr PortableUint128 operator|(PortableUint128 a, PortableUint128 b) {
        return Make(a.high_ | b.high_, a.low_ | b.low_);
    }
    friend constexpr bool operator==(PortableUint128 a, PortableUint128 b) {
        return a.high_ == b.high_ && a.low_ == b.low_;
    }
    friend constexpr bool operator<(PortableUint128 a, PortableUint128 b) {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }
    friend constexpr bool operator>(PortableUint128 a, PortableUint128 b) { return b < a; }
    friend constexpr bool operator<=(PortableUint128 a, PortableUint128 b) { return !(b < a); }
    friend constexpr bool operator>=(PortableUint128 a, PortableUint128 b) { return !(a < b); }

    constexpr PortableUint128& operator+=(PortableUint128 b) { return *this = *this + b; }
    constexpr PortableUint128& operator-=(PortableUint128 b) { return *this = *this - b; }
    constexpr PortableUint128& operator<<=(int shift) { return *this = *this << shift; }
    constexpr PortableUint128& operator>>=(int shift) { return *this = *this >> shift; }
    constexpr PortableUint128& operator++() { return *this += 1; }

private:
    static constexpr PortableUint128 Make(std::uint64_t high, std::uint64_t low) {
        PortableUint128 v(low);
        v.high_ = high;
        return v;
    }

    // The full product of two 64-bit words, from four 32-bit partial products.
    static constexpr PortableUint128 Multiply64(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // Collects what weighs 2^32. Three terms below 2^32 cannot overflow 64 bits, and the upper
        // half of the sum is the carry into the high word.
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
        return Make(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                    (middle << 32) | (p00 & 0xFFFFFFFFu));
    }

    // Bit by bit from the dividend's top bit; the divisor is not zero.
    static constexpr void Divide(PortableUint128 a, PortableUint128 b, PortableUint128& quotient,
                                 PortableUint128& remainder) {
        quotient = 0;
        remainder = 0;
        // Leading zero bits are skipped. A dividend of 0 gives 0 bits, so the loop does not run
        // and both results stay 0.
        const int bits = a.high_ != 0 ? 128 - std::countl_zero(a.high_)
                                      : 64 - std::countl_zero(a.low_);
        // For 7 / 2 there are 3 bits: the remainder becomes 1 (quotient bit 0), then 3, less 2 is
        // 1 (bit 1), then again 3, less 2 is 1 (bit 1), giving quotient 3 and remainder 1.
        for (int i = bits - 1; i >= 0; --i) {
            const bool carried = (remainder.high_ >> 63) != 0;  // the shift leaves 128 bits
            remainder = remainder << 1 | ((a >> i).low_ & 1);
            quotient <<= 1;
            // After a carry the true remainder is 2^128 more than the stored one and so exceeds
            // any divisor. The comparison alone would miss that, while the wrapping subtraction
            // still leaves the right value.
            if (carried || remainder >= b) {
                remainder -= b;
                quotient.low_ |= 1;
            }
        }
    }

    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Uint128;
#else
using Uint128 = PortableUint128;
#endif

}  // namespace core
