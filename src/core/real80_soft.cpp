// Real80 in software, where the hardware has no 80-bit format: + - * in integers (where the
// compiler has 128-bit ones), / and the square root (and all where it has not) through GNU
// MPFR at a 64-bit precision in the format's exponent range, a subnormal result
// rounded once more to its own precision (mpfr_subnormalize), so that every result is the
// correctly rounded one the x87 unit gives. NaNs, infinities and the encodings that are no
// valid numbers are settled here first, as the x87 unit settles them.
#include "core/real80.h"

// TAVLEKALK_REAL80_SOFT_BESIDE builds it on x86 too, for the tests that hold it against the
// hardware.
#if !defined(TAVLEKALK_REAL80_HARDWARE) || defined(TAVLEKALK_REAL80_SOFT_BESIDE)

#include <mpfr.h>

#include <utility>

#include "core/real80_text.h"

namespace core::real80_soft {

namespace {

// MPFR writes a number as m * 2^e with m in [1/2, 1): the smallest subnormal, 2^-16445, has
// e = -16444, and the largest finite value just below 2^16384 has e = 16384.
constexpr mpfr_exp_t kMinExponent = -16444;
constexpr mpfr_exp_t kMaxExponent = 16384;
constexpr int kLimbs = 64 / GMP_NUMB_BITS;
static_assert(GMP_NUMB_BITS * kLimbs == 64, "64-bit significands fill whole limbs");

constexpr std::uint64_t kLeadingBit = 0x8000000000000000ull;
constexpr std::uint64_t kQuietBit = 0x4000000000000000ull;

enum class Kind { Zero, Finite, Infinite, QuietNaN, SignalingNaN, Invalid };

Kind KindOf(Real80 a) {
    const int biased = a.SignExponent() & 0x7FFF;
    const std::uint64_t significand = a.Significand();
    if (biased == 0x7FFF) {
        if ((significand & kLeadingBit) == 0) return Kind::Invalid;  // pseudo-infinity or -NaN
        if ((significand << 1) == 0) return Kind::Infinite;
        return (significand & kQuietBit) != 0 ? Kind::QuietNaN : Kind::SignalingNaN;
    }
    if (biased == 0) return significand == 0 ? Kind::Zero : Kind::Finite;
    return (significand & kLeadingBit) != 0 ? Kind::Finite : Kind::Invalid;  // unnormal
}

bool IsNaNKind(Kind k) {
    return k == Kind::QuietNaN || k == Kind::SignalingNaN;
}

Real80 Quiet(Real80 a) {
    return Real80::FromEncoding(a.SignExponent(), a.Significand() | kQuietBit);
}

// The result of an operation on a NaN or an invalid operand, as the x87 unit gives it: an
// invalid encoding makes the default NaN; of two NaNs a quiet one wins over a signalling one,
// else the larger significand (the positive one when they are equal); the NaN comes out quiet.
bool NaNResult(Real80 a, Kind ka, Real80 b, Kind kb, Real80& result) {
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        result = DefaultNaN();
        return true;
    }
    const bool aNaN = IsNaNKind(ka), bNaN = IsNaNKind(kb);
    if (!aNaN && !bNaN) return false;
    if (aNaN && bNaN) {
        if (ka != kb) {
            result = Quiet(ka == Kind::QuietNaN ? a : b);
        } else if (a.Significand() != b.Significand()) {
            result = Quiet(a.Significand() > b.Significand() ? a : b);
        } else {
            result = Quiet(SignBit(a) ? b : a);
        }
        return true;
    }
    result = Quiet(aNaN ? a : b);
    return true;
}

// An MPFR number over limbs of its own, so that no operation allocates.
struct Number {
    mpfr_t x;
    mp_limb_t limbs[kLimbs];

    Number() { mpfr_custom_init_set(x, MPFR_ZERO_KIND, 0, 64, limbs); }

    // A zero, an infinity or a finite number of a valid encoding.
    explicit Number(Real80 a) {
        const int sign = SignBit(a) ? -1 : 1;
        const int biased = a.SignExponent() & 0x7FFF;
        std::uint64_t significand = a.Significand();
        if (biased == 0x7FFF) {
            mpfr_custom_init_set(x, sign * MPFR_INF_KIND, 0, 64, limbs);
            return;
        }
        if (significand == 0) {
            mpfr_custom_init_set(x, sign * MPFR_ZERO_KIND, 0, 64, limbs);
            return;
        }
        // significand * 2^(biased - 16383 - 63), a subnormal's exponent counted as 1.
        const int shift = __builtin_clzll(significand);
        significand <<= shift;
        for (int i = 0; i < kLimbs; ++i)
            limbs[i] = static_cast<mp_limb_t>(significand >> (i * GMP_NUMB_BITS));
        const mpfr_exp_t exponent = (biased == 0 ? 1 : biased) - 16383 + 1 - shift;
        mpfr_custom_init_set(x, sign * MPFR_REGULAR_KIND, exponent, 64, limbs);
    }

    // The result after an operation that gave the ternary value t.
    Real80 Result(int t, mpfr_rnd_t mode = MPFR_RNDN) {
        mpfr_subnormalize(x, t, mode);
        if (mpfr_nan_p(x)) return DefaultNaN();  // inf - inf, 0 * inf, 0 / 0, sqrt(-x)
        const std::uint16_t sign = mpfr_signbit(x) ? 0x8000u : 0u;
        if (mpfr_inf_p(x)) return Real80::FromEncoding(static_cast<std::uint16_t>(sign | 0x7FFF), kLeadingBit);
        if (mpfr_zero_p(x)) return Real80::FromEncoding(sign, 0);
        const mp_limb_t* l = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(x));
        std::uint64_t significand = 0;
        for (int i = 0; i < kLimbs; ++i)
            significand |= static_cast<std::uint64_t>(l[i]) << (i * GMP_NUMB_BITS);
        long biased = static_cast<long>(mpfr_custom_get_exp(x)) - 1 + 16383;
        if (biased < 1) {  // subnormal: the bits below its precision are zero
            significand >>= 1 - biased;
            biased = 0;
        }
        return Real80::FromEncoding(static_cast<std::uint16_t>(sign | biased), significand);
    }
};

void UseFormatRange() {
    if (mpfr_get_emin() != kMinExponent) mpfr_set_emin(kMinExponent);
    if (mpfr_get_emax() != kMaxExponent) mpfr_set_emax(kMaxExponent);
}

using Operation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

Real80 Binary(Operation operation, Real80 a, Real80 b) {
    Real80 special;
    if (NaNResult(a, KindOf(a), b, KindOf(b), special)) return special;
    UseFormatRange();
    Number x(a), y(b), result;
    return result.Result(operation(result.x, x.x, y.x, MPFR_RNDN));
}

#ifdef __SIZEOF_INT128__
// Addition and multiplication in integers, the commonest operations, many times faster than
// through MPFR: the exact result is held in 128 bits (the bits beyond them only as a sticky
// bit), normalised, and rounded once.
__extension__ typedef unsigned __int128 Wide;

// A finite non-zero operand: |x| = significand * 2^(exponent - 16383 - 63), the significand's
// top bit set (a subnormal's exponent may fall below 1).
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

Unpacked Unpack(Real80 x) {
    const int biased = x.SignExponent() & 0x7FFF;
    const std::uint64_t significand = x.Significand();
    const int shift = __builtin_clzll(significand);
    return {SignBit(x), (biased == 0 ? 1 : biased) - shift, significand << shift};
}

// sign * (high + low / 2^64) * 2^(exponent - 16383 - 63), high's top bit set, rounded to
// nearest (ties to even), with gradual underflow and overflow to an infinity.
Real80 RoundAndPack(bool negative, int exponent, std::uint64_t high, std::uint64_t low) {
    const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
    if (exponent < 1) {  // subnormal: the bits below 2^-16445 join the rounding bits
        const int shift = 1 - exponent;
        const std::uint64_t sticky = low != 0 ? 1 : 0;
        if (shift < 64) {
            low = high << (64 - shift) | low >> shift | sticky;
            high >>= shift;
        } else {
            low = (shift == 64 ? high : (high != 0 ? 1 : 0)) | sticky;
            high = 0;
        }
        exponent = 0;
    }
    constexpr std::uint64_t kHalf = 0x8000000000000000ull;
    if (low > kHalf || (low == kHalf && (high & 1) != 0)) {
        if (++high == 0) {  // carried into the next binary place
            high = kLeadingBit;
            ++exponent;
        } else if (exponent == 0 && high == kLeadingBit) {
            exponent = 1;  // rounded up to the least normal number
        }
    }
    if (exponent >= 0x7FFF) return Real80::FromEncoding(sign | 0x7FFF, kLeadingBit);
    if (exponent == 0 && high == 0) return Real80::FromEncoding(sign, 0);
    return Real80::FromEncoding(static_cast<std::uint16_t>(sign | exponent), high);
}

// a + b, b's sign given apart (so that a - b is a + (-b)).
Real80 Sum(Real80 a, Real80 b, bool bNegative) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Real80 special;
    if (NaNResult(a, ka, b, kb, special)) return special;
    const bool aNegative = SignBit(a);
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        if (ka == Kind::Infinite && kb == Kind::Infinite && aNegative != bNegative)
            return DefaultNaN();
        return Real80::FromEncoding(
            static_cast<std::uint16_t>((ka == Kind::Infinite ? aNegative : bNegative) ? 0xFFFF : 0x7FFF),
            kLeadingBit);
    }
    if (kb == Kind::Zero) {  // a comes out as an operation's result (a pseudo-denormal normal)
        if (ka == Kind::Zero) return Real80::FromEncoding(aNegative && bNegative ? 0x8000 : 0, 0);
        const Unpacked x = Unpack(a);
        return RoundAndPack(x.negative, x.exponent, x.significand, 0);
    }
    Unpacked y = Unpack(b);
    y.negative = bNegative;
    if (ka == Kind::Zero) return RoundAndPack(y.negative, y.exponent, y.significand, 0);
    Unpacked x = Unpack(a);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand))
        std::swap(x, y);  // |x| >= |y|
    const Wide big = static_cast<Wide>(x.significand) << 64;
    Wide small = static_cast<Wide>(y.significand) << 64;
    const int distance = x.exponent - y.exponent;
    if (distance >= 128) {
        small = 1;  // below every bit kept: a sticky bit
    } else if (distance > 0) {
        const bool lost = (small & ((static_cast<Wide>(1) << distance) - 1)) != 0;
        small = small >> distance | (lost ? 1 : 0);
    }
    int exponent = x.exponent;
    Wide sum;
    if (x.negative == y.negative) {
        sum = big + small;
        if (sum < big) {  // a carry out of the 128 bits
            sum = sum >> 1 | (sum & 1) | static_cast<Wide>(1) << 127;
            ++exponent;
        }
    } else {
        sum = big - small;
        if (sum == 0) return Real80::FromEncoding(0, 0);  // x - x is +0
        const auto high = static_cast<std::uint64_t>(sum >> 64);
        const int shift = high != 0 ? __builtin_clzll(high)
                                    : 64 + __builtin_clzll(static_cast<std::uint64_t>(sum));
        sum <<= shift;
        exponent -= shift;
    }
    return RoundAndPack(x.negative, exponent, static_cast<std::uint64_t>(sum >> 64),
                        static_cast<std::uint64_t>(sum));
}

Real80 Product(Real80 a, Real80 b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Real80 special;
    if (NaNResult(a, ka, b, kb, special)) return special;
    const bool negative = SignBit(a) != SignBit(b);
    const auto sign = static_cast<std::uint16_t>(negative ? 0x8000 : 0);
    if (ka == Kind::Infinite || kb == Kind::Infinite) {
        if (ka == Kind::Zero || kb == Kind::Zero) return DefaultNaN();
        return Real80::FromEncoding(sign | 0x7FFF, kLeadingBit);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) return Real80::FromEncoding(sign, 0);
    const Unpacked x = Unpack(a), y = Unpack(b);
    Wide product = static_cast<Wide>(x.significand) * y.significand;  // in [2^126, 2^128)
    int exponent = x.exponent + y.exponent - 16382;
    if ((product >> 127) == 0) {
        product <<= 1;
        --exponent;
    }
    return RoundAndPack(negative, exponent, static_cast<std::uint64_t>(product >> 64),
                        static_cast<std::uint64_t>(product));
}
#endif

}  // namespace

#ifdef __SIZEOF_INT128__
Real80 Add(Real80 a, Real80 b) {
    return Sum(a, b, SignBit(b));
}

Real80 Subtract(Real80 a, Real80 b) {
    return Sum(a, b, !SignBit(b));
}

Real80 Multiply(Real80 a, Real80 b) {
    return Product(a, b);
}
#else
Real80 Add(Real80 a, Real80 b) {
    return Binary(mpfr_add, a, b);
}

Real80 Subtract(Real80 a, Real80 b) {
    return Binary(mpfr_sub, a, b);
}

Real80 Multiply(Real80 a, Real80 b) {
    return Binary(mpfr_mul, a, b);
}
#endif

Real80 Divide(Real80 a, Real80 b) {
    return Binary(mpfr_div, a, b);
}

Real80 SquareRoot(Real80 a) {
    const Kind k = KindOf(a);
    if (k == Kind::Invalid) return DefaultNaN();
    if (IsNaNKind(k)) return Quiet(a);
    if (k == Kind::Zero) return a;  // sqrt(-0) is -0
    if (SignBit(a)) return DefaultNaN();
    UseFormatRange();
    Number x(a), result;
    return result.Result(mpfr_sqrt(result.x, x.x, MPFR_RNDN));
}

// Rounded to 53 bits (ties to even) by integers, into the double's exponent range.
double ToDouble(Real80 a) {
    const std::uint64_t sign = SignBit(a) ? 0x8000000000000000ull : 0;
    const std::uint64_t significand = a.Significand();
    std::uint64_t bits = 0;
    switch (KindOf(a)) {
        case Kind::Invalid:
            bits = 0xFFF8000000000000ull;
            break;
        case Kind::QuietNaN:
        case Kind::SignalingNaN:
            bits = sign | 0x7FF8000000000000ull | (significand >> 11 & 0xFFFFFFFFFFFFFull);
            break;
        case Kind::Infinite:
            bits = sign | 0x7FF0000000000000ull;
            break;
        case Kind::Zero:
            bits = sign;
            break;
        case Kind::Finite: {
            const int biased = a.SignExponent() & 0x7FFF;
            const int shift = __builtin_clzll(significand);
            const std::uint64_t m = significand << shift;  // leading bit at 63
            int exponent = (biased == 0 ? 1 : biased) - 16383 - shift;  // value = m/2^63 * 2^exponent
            // The bits dropped: 11 for a normal double, more below 2^-1022.
            const int drop = exponent >= -1022 ? 11 : 11 + (-1022 - exponent);
            std::uint64_t kept = 0;
            if (drop < 64) {
                kept = m >> drop;
                const std::uint64_t rest = m & ((std::uint64_t{1} << drop) - 1);
                const std::uint64_t half = std::uint64_t{1} << (drop - 1);
                if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
            } else if (drop == 64) {
                kept = m > kLeadingBit ? 1 : 0;
            }
            if (exponent >= -1022) {
                if (kept >> 53 != 0) {
                    kept >>= 1;
                    ++exponent;
                }
                if (exponent > 1023) {
                    bits = sign | 0x7FF0000000000000ull;
                } else {
                    bits = sign | static_cast<std::uint64_t>(exponent + 1023) << 52 |
                           (kept & 0xFFFFFFFFFFFFFull);
                }
            } else {
                bits = sign | kept;  // a carry into 2^52 makes the smallest normal
            }
            break;
        }
    }
    return __builtin_bit_cast(double, bits);
}

Real80 ParseDecimal(const char* text, Rounding rounding) {
    constexpr mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU};
    const mpfr_rnd_t mode = kModes[static_cast<int>(rounding)];
    UseFormatRange();
    Number result;
    const int t = mpfr_strtofr(result.x, text, nullptr, 10, mode);
    return result.Result(t, mode);
}

}  // namespace core::real80_soft

#endif
