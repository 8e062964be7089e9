// The elementary functions held bit for bit against the way they were computed before their
// quicker forms: the earlier code is kept here, and both are run on random arguments of nine
// kinds (every range, next to the multiples of pi/2 and the table points, the corners of the
// format), 50,000 of each; TAVLEKALK_IDENTITY_ARGUMENTS=N runs N of each, for a longer check.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/real80.h"
#include "core/real80_math.h"
#include "core/real80_math_tables.h"
#include "support/real80_encoding.h"
#include "support/split_mix.h"

namespace core {

namespace previous {

namespace {

using namespace real80_tables;

constexpr Real80 Power2(int n) {  // a normal power of two
    return Real80::FromEncoding(static_cast<std::uint16_t>(16383 + n), 0x8000000000000000ull);
}

// hi + lo, the exact value of a sum or a product.
struct Double {
    Real80 hi, lo;
};

// a + b exactly, where |a| >= |b| (or a is 0).
inline Double FastTwoSum(Real80 a, Real80 b) {
    const Real80 s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
inline Double TwoSum(Real80 a, Real80 b) {
    const Real80 s = a + b;
    const Real80 bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a as the sum of two halves of 32 bits each (Veltkamp's splitting).
inline Double Split(Real80 a) {
    constexpr Real80 kSplitter = 4294967297;  // 2^32 + 1
    const Real80 c = kSplitter * a;
    const Real80 hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker's product), as long as nothing overflows or underflows.
inline Double TwoProduct(Real80 a, Real80 b) {
    const Real80 p = a * b;
    const Double x = Split(a), y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// The whole number nearest to t, ties to even, for |t| < 2^62: adding 1.5 * 2^63 leaves no
// fraction bits.
inline Real80 NearestWhole(Real80 t) {
    constexpr Real80 kShifter = 13835058055282163712ull;
    return (t + kShifter) - kShifter;
}

inline long WholeToLong(Real80 w) {
    return w < 0 ? -static_cast<long>(WholeToUint64(-w)) : static_cast<long>(WholeToUint64(w));
}

constexpr const Real80* kF = kInverseFactorial;

// ---- SIN and COS --------------------------------------------------------------------------

struct Reduced {
    unsigned quadrant;  // x = quadrant * pi/2 + r modulo 2 pi
    Real80 hi, lo;      // r, |r| <= pi/4 (a little more at the rounding)
};

struct Product128 {
    std::uint64_t hi, lo;
};

inline Product128 Multiply64(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Wide;
    const Wide p = static_cast<Wide>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
#endif
}

// 64 bits of 2/pi from bit `start` after the point on (start >= 1).
inline std::uint64_t TwoOverPiBits(int start) {
    const int word = (start - 1) / 64, offset = (start - 1) % 64;
    if (offset == 0) return kTwoOverPi[word];
    return kTwoOverPi[word] << offset | kTwoOverPi[word + 1] >> (64 - offset);
}

// Bit n of a 320-bit number (limb 0 the least significant), n < 320.
inline unsigned BitOf(const std::uint64_t (&p)[5], int n) {
    return static_cast<unsigned>(p[n / 64] >> (n % 64) & 1);
}

// 64 bits of a 320-bit number from bit `low` upwards (bits below 0 are zero).
inline std::uint64_t BitsFrom(const std::uint64_t (&p)[5], int low) {
    if (low <= -64) return 0;
    if (low < 0) return p[0] << -low;
    const int limb = low / 64, offset = low % 64;
    const std::uint64_t next = limb + 1 < 5 ? p[limb + 1] : 0;
    return offset == 0 ? p[limb] : p[limb] >> offset | next << (64 - offset);
}

// x * 2/pi modulo 4 in integers: x = m * 2^s, and the bits of 2/pi that can give a fraction
// (those that give multiples of 4 are left out) taken 256 at a time, which leaves the fraction
// exact to far more bits than any Real80 comes near a multiple of pi/2.
Reduced Reduce(Real80 x) {
    constexpr Real80 kQuarterPi = Real80::FromEncoding(0x3FFE, 0xC90FDAA22168C235ull);
    if (Abs(x) <= kQuarterPi) return {0, x, 0};
    Real80Parts parts;
    Decompose(x, parts);
    const int s = parts.exponent;
    const int first = s - 1 > 1 ? s - 1 : 1;  // the first bit of 2/pi used
    std::uint64_t product[5] = {};
    for (int t = 0; t < 4; ++t) {  // word t of the window weighs 2^(64 (3 - t))
        const Product128 p = Multiply64(parts.significand, TwoOverPiBits(first + 64 * t));
        const int at = 3 - t;
        std::uint64_t carry = 0;
        std::uint64_t sum = product[at] + p.lo;
        carry = sum < p.lo;
        product[at] = sum;
        sum = product[at + 1] + p.hi + carry;
        carry = sum < p.hi || (carry && sum == p.hi);
        product[at + 1] = sum;
        for (int k = at + 2; carry && k < 5; ++k) carry = ++product[k] == 0;
    }
    // The product has `fraction` bits after the point; the two above it are the quadrant.
    const int fraction = first + 255 - s;
    unsigned quadrant = 0;
    if (fraction < 320) quadrant |= BitOf(product, fraction);
    if (fraction + 1 < 320) quadrant |= BitOf(product, fraction + 1) << 1;
    // To the nearest quadrant: a fraction of a half or more counts from the next one.
    bool negative = false;
    if (BitOf(product, fraction - 1) != 0) {
        ++quadrant;
        negative = true;
        std::uint64_t borrow = 1;  // the two's complement of the fraction bits
        for (auto& limb : product) {
            limb = ~limb + borrow;
            borrow = borrow && limb == 0;
        }
    }
    // Clear the bits from the quadrant's up.
    for (int limb = 0; limb < 5; ++limb) {
        const int low = limb * 64;
        if (low >= fraction) {
            product[limb] = 0;
        } else if (low + 64 > fraction) {
            product[limb] &= (std::uint64_t{1} << (fraction - low)) - 1;
        }
    }
    // The top set bit, a word at a time.
    int top = -1;
    for (int limb = 4; limb >= 0; --limb) {
        if (product[limb] != 0) {
            top = limb * 64 + 63 - std::countl_zero(product[limb]);
            break;
        }
    }
    Real80 hi = 0, lo = 0;
    if (top >= 0) {
        // The fraction's leading 128 bits, f = fh + fl, then r = f * pi/2.
        const std::uint64_t high = BitsFrom(product, top - 63);
        const std::uint64_t low = BitsFrom(product, top - 127);
        const Real80 fh = Real80::FromEncoding(static_cast<std::uint16_t>(16383 + top - fraction),
                                               high);
        const Real80 fl = ScaleB(Real80(low), top - 127 - fraction);
        const Double p = TwoProduct(fh, kHalfPiHi);
        const Double r = FastTwoSum(p.hi, p.lo + (fh * kHalfPiLo + fl * kHalfPiHi));
        hi = negative ? -r.hi : r.hi;
        lo = negative ? -r.lo : r.lo;
    }
    if (parts.negative) return {0u - quadrant, -hi, -lo};
    return {quadrant, hi, lo};
}

// sin(hi + lo) for |hi + lo| <= pi/4: hi - hi^3/3! + ... to hi^21/21!, lo times cos.
Real80 SinKernel(Real80 hi, Real80 lo) {
    const Real80 z = hi * hi;
    const Real80 poly =
        z * (-kF[3] +
             z * (kF[5] +
                  z * (-kF[7] +
                       z * (kF[9] +
                            z * (-kF[11] +
                                 z * (kF[13] +
                                      z * (-kF[15] + z * (kF[17] + z * (-kF[19] + z * kF[21])))))))));
    return hi + ((lo - (z * kF[2]) * lo) + hi * poly);
}

// cos(hi + lo) for |hi + lo| <= pi/4: 1 - hi^2/2 exactly, then hi^4/4! - ... to hi^22/22!.
Real80 CosKernel(Real80 hi, Real80 lo) {
    const Double square = TwoProduct(hi, hi);
    const Real80 z = square.hi;
    const Double w = FastTwoSum(1, -(square.hi * kF[2]));
    const Real80 poly =
        z * z *
        (kF[4] +
         z * (-kF[6] +
              z * (kF[8] +
                   z * (-kF[10] +
                        z * (kF[12] +
                             z * (-kF[14] +
                                  z * (kF[16] + z * (-kF[18] + z * (kF[20] - z * kF[22])))))))));
    return w.hi + (((w.lo - square.lo * kF[2]) - hi * lo) + poly);
}

Real80 SinOfQuadrant(Real80 x, unsigned shift) {
    if (IsNaN(x)) return x + x;
    if (IsInfinite(x)) return DefaultNaN();
    const Reduced r = Reduce(x);
    const unsigned quadrant = (r.quadrant + shift) & 3;
    const Real80 v = (quadrant & 1) == 0 ? SinKernel(r.hi, r.lo) : CosKernel(r.hi, r.lo);
    return quadrant >= 2 ? -v : v;
}

}  // namespace

// ---- EXP ----------------------------------------------------------------------------------

// x = (64 k + j) ln2/64 + r, |r| <= ln2/128, so e^x = 2^k * 2^(j/64) * e^r, with e^r - 1 by its
// series to r^8/8!.
Real80 Exp(Real80 x) {
    if (IsNaN(x)) return x + x;
    constexpr Real80 kAbove = 11357, kBelow = -11400;
    if (x > kAbove) return Infinity();
    if (x < kBelow) return 0;
    if (Abs(x) < Power2(-65)) return 1 + x;
    const Real80 n = NearestWhole(x * kInvLn2x64);
    const long whole = WholeToLong(n);
    const int j = static_cast<int>(whole & 63);
    const int k = static_cast<int>((whole - j) / 64);
    // n * kLn2x64Hi is exact (n has at most 21 bits), and so is the difference.
    const Double r = TwoSum(x - n * kLn2x64Hi, -(n * kLn2x64Lo));
    const Real80 h = r.hi;
    const Real80 q =
        h * h *
        (kF[2] + h * (kF[3] + h * (kF[4] + h * (kF[5] + h * (kF[6] + h * (kF[7] + h * kF[8]))))));
    const Real80 s = h + (r.lo + q);  // e^r - 1
    const Pair& t = kExp2[j];
    const Real80 v = t.hi + (t.lo + t.hi * s);  // in [0.7, 1.5)
    // Where v * 2^k is normal the product is exact, so it equals ScaleB's one rounding; the
    // power is built through a double where one holds it, the quicker way.
    if (k >= -1022 && k <= 1023)
        return v * Real80::FromDouble(std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52));
    if (k >= -16381 && k <= 16382) return v * Power2(k);
    return ScaleB(v, k);
}

// ---- LN -----------------------------------------------------------------------------------

// x = 2^k * m with m in [0.75, 1.5), F = j/128 the nearest to m, f = m - F exactly:
// ln x = k ln2 + ln F + ln(1 + f/F), the last by its series to r^9/9.
Real80 Ln(Real80 x) {
    if (IsNaN(x)) return x + x;
    if (x == 0) return -Infinity();
    if (x < 0) return DefaultNaN();
    if (IsInfinite(x)) return x;
    Real80Parts parts;
    Decompose(x, parts);
    int k = parts.exponent + 63;
    const std::uint64_t significand = parts.significand;
    int j;
    std::uint16_t biased = 16383;  // m = significand / 2^63
    if (significand >= 0xC000000000000000ull) {
        biased = 16382;  // m = significand / 2^64
        ++k;
        j = static_cast<int>((significand >> 56) + 1) >> 1;
    } else {
        j = static_cast<int>((significand >> 55) + 1) >> 1;
    }
    const Real80 m = Real80::FromEncoding(biased, significand);
    const Real80 f = m - Real80(j) * Power2(-7);
    const LnEntry& entry = kLn[j - kLnFirst];
    Real80 rh = f, rl = 0;  // r = f / F
    if (j != 128) {
        rh = f * entry.inverse;
        const Double p = TwoProduct(rh, Real80(j) * Power2(-7));
        rl = ((f - p.hi) - p.lo) * entry.inverse;
    }
    const Real80 poly =
        rh * rh *
        (-kInverse[2] +
         rh * (kInverse[3] +
               rh * (-kInverse[4] +
                     rh * (kInverse[5] +
                           rh * (-kInverse[6] +
                                 rh * (kInverse[7] + rh * (-kInverse[8] + rh * kInverse[9])))))));
    const Real80 kk = k;
    const Double a = TwoSum(kk * kLn2Hi, entry.hi);
    const Double s = TwoSum(a.hi, rh);
    const Real80 low = ((a.lo + s.lo) + (kk * kLn2Lo + entry.lo)) + (rl + poly);
    return s.hi + low;
}

// ---- SIN, COS -----------------------------------------------------------------------------

Real80 Sin(Real80 x) {
    if (Abs(x) < Power2(-33)) return x;  // x^3/6 is below half a unit of x (zeros keep their sign)
    return SinOfQuadrant(x, 0);
}

Real80 Cos(Real80 x) {
    if (Abs(x) < Power2(-33)) return 1;
    return SinOfQuadrant(x, 1);
}

// ---- ATAN ---------------------------------------------------------------------------------

// For |x| > 1 atan x = pi/2 - atan(1/x), with 1/x carried to twice the precision. Then with
// c = j/64 the nearest to the argument a, atan a = atan c + atan t, t = (a - c) / (1 + a c),
// and atan t by its series to t^11/11.
Real80 Atan(Real80 x) {
    if (IsNaN(x)) return x + x;
    const bool negative = SignBit(x);
    const Real80 a = Abs(x);
    if (a < Power2(-34)) return x;  // a^3/3 is below half a unit of a
    Real80 result;
    if (a > Power2(64)) {  // 1/a is below half a unit of pi/2, but decides the rounding
        result = kHalfPiHi + (kHalfPiLo - 1 / a);
    } else {
        const bool invert = a > 1;
        Real80 ah = a, al = 0;
        if (invert) {
            ah = 1 / a;
            const Double p = TwoProduct(ah, a);
            al = ((1 - p.hi) - p.lo) / a;
        }
        const int j = static_cast<int>(WholeToUint64(NearestWhole(ah * 64)));
        Real80 th = ah, tl = al;
        if (j != 0) {
            const Real80 c = Real80(j) * Power2(-6);
            const Double product = TwoProduct(ah, c);
            const Double d = FastTwoSum(1, product.hi);
            const Real80 dl = d.lo + (product.lo + al * c);
            const Real80 nh = ah - c;  // exact
            th = nh / d.hi;
            const Double q = TwoProduct(th, d.hi);
            tl = (((nh - q.hi) - q.lo) + al - th * dl) / d.hi;
        }
        const Real80 z = th * th;
        const Real80 poly =
            z * (-kInverse[3] +
                 z * (kInverse[5] + z * (-kInverse[7] + z * (kInverse[9] - z * kInverse[11]))));
        const Double s = TwoSum(kAtan[j].hi, th);
        const Real80 low = (s.lo + kAtan[j].lo) + (tl + th * poly);
        if (invert) {
            const Double d = TwoSum(kHalfPiHi, -s.hi);
            result = d.hi + ((d.lo + kHalfPiLo) - low);
        } else {
            result = s.hi + low;
        }
    }
    return negative ? -result : result;
}

}  // namespace previous

namespace {

using namespace test_encoding;

// x moved by `units` units in the last place of its significand, the exponent kept.
Real80 Nudge(Real80 x, std::int64_t units) {
    const std::uint64_t s = x.Significand() + static_cast<std::uint64_t>(units);
    return E(x.SignExponent(), s | kTop);
}

Real80 Signed(SplitMix& random, Real80 x) {
    return (random.Next() & 1) != 0 ? -x : x;
}

// A normal number with its exponent in [low, high] and a random significand.
Real80 WithExponent(SplitMix& random, int low, int high) {
    const int exponent = low + random.Below(high - low + 1);
    return E(static_cast<std::uint16_t>(16383 + exponent), random.Next() | kTop);
}

constexpr int kKinds = 9;
const char* const kKindNames[kKinds] = {
    "any encoding",      "exponent -70 .. 70", "any exponent",       "-300 .. 300",
    "near k pi/2",       "near j/128 2^k",     "near j/64 and 1/j", "near powers of two",
    "whole numbers"};

Real80 Argument(SplitMix& random, int kind) {
    switch (kind) {
        case 0:
            return E(static_cast<std::uint16_t>(random.Next()), random.Next());
        case 1:
            return Signed(random, WithExponent(random, -70, 70));
        case 2:  // mostly valid encodings
            return E(static_cast<std::uint16_t>(random.Next() % 0xFFFF | (random.Next() & 0x8000)),
                     random.Next() | ((random.Next() & 7) != 0 ? kTop : 0));
        case 3:
            return Signed(random, WithExponent(random, -12, 8));
        case 4: {  // the Real80s nearest to a multiple k of pi/2, and a few units from them
            const std::uint64_t k = random.Next() >> random.Below(64);
            const Real80 x = Real80(k) * real80_tables::kHalfPiHi + Real80(k) * real80_tables::kHalfPiLo;
            if (k == 0) return x;
            return Signed(random, Nudge(x, static_cast<std::int64_t>(random.Below(33)) - 16));
        }
        case 5: {  // a few units from j/128 * 2^k, the logarithm's table points
            const int j = 96 + random.Below(97);
            const Real80 x = ScaleB(Real80(j), random.Below(400) - 207);
            return Nudge(x, static_cast<std::int64_t>(random.Below(9)) - 4);
        }
        case 6: {  // a few units from j/64 and its inverse, the arctangent's table points
            const int j = 1 + random.Below(64);
            const Real80 c = Real80(j) / 64;
            const Real80 x = (random.Next() & 1) != 0 ? c : 1 / c;
            return Signed(random, Nudge(x, static_cast<std::int64_t>(random.Below(9)) - 4));
        }
        case 7: {  // a few units from 2^n, across every function's limits
            const Real80 x = E(static_cast<std::uint16_t>(16383 - 80 + random.Below(160)), kTop);
            return Signed(random, Nudge(x, static_cast<std::int64_t>(random.Below(5))));
        }
        default:
            return Signed(random, Real80(static_cast<std::int64_t>(random.Next() >> random.Below(64))));
    }
}

long ArgumentsOfEachKind() {
    const char* text = std::getenv("TAVLEKALK_IDENTITY_ARGUMENTS");
    const long count = text != nullptr ? std::atol(text) : 0;
    return count > 0 ? count : 50000;
}

struct FunctionPair {
    const char* name;
    Real80 (*now)(Real80);
    Real80 (*before)(Real80);
};

class Real80FunctionIdentity : public ::testing::TestWithParam<FunctionPair> {};

TEST_P(Real80FunctionIdentity, GiveTheBitsTheyGaveBefore) {
    const FunctionPair& f = GetParam();
    const long count = ArgumentsOfEachKind();
    for (int kind = 0; kind < kKinds; ++kind) {
        SplitMix random{static_cast<std::uint64_t>(kind) * 1000003 + f.name[0] + f.name[1]};
        for (long i = 0; i < count; ++i) {
            const Real80 x = Argument(random, kind);
            const Real80 now = f.now(x), before = f.before(x);
            ASSERT_TRUE(Identical(now, before))
                << f.name << "(" << Hex(x) << ") = " << Hex(now) << ", before " << Hex(before)
                << " (" << kKindNames[kind] << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Real80FunctionIdentity,
    ::testing::Values(FunctionPair{"sin", Sin, previous::Sin}, FunctionPair{"cos", Cos, previous::Cos},
                      FunctionPair{"ln", Ln, previous::Ln}, FunctionPair{"atan", Atan, previous::Atan},
                      FunctionPair{"exp", Exp, previous::Exp}),
    [](const ::testing::TestParamInfo<FunctionPair>& c) { return std::string(c.param.name); });

}  // namespace

}  // namespace core
