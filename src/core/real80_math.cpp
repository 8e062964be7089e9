// The elementary functions: table-driven reductions to small arguments, short polynomials, and
// the rounding errors of the large terms carried along as second Real80s (error-free sums and
// products), so that only the last addition rounds noticeably. A NaN argument comes out quiet.
#include "core/real80_math.h"

#include <bit>
#include <cstdint>

#include "core/real80_math_tables.h"

namespace core {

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

// a * b exactly, where bs = Split(b) is known beforehand.
inline Double TwoProductSplit(Real80 a, Real80 b, Pair bs) {
    const Real80 p = a * b;
    const Double x = Split(a);
    return {p, ((x.hi * bs.hi - p) + x.hi * bs.lo + x.lo * bs.hi) + x.lo * bs.lo};
}

// a * b where b has at most 32 significant bits, so that Split(b) = {b, +0}: TwoProduct's
// value, though a zero low part may have another sign.
inline Double TwoProductShort(Real80 a, Real80 b) {
    const Real80 p = a * b;
    const Double x = Split(a);
    return {p, (x.hi * b - p) + x.lo * b};
}

// t + kShifter, for |t| < 2^62, is t rounded to the whole number n nearest to it (ties to
// even) plus 1.5 * 2^63: no fraction bits are left, the sum minus kShifter is n exactly, and
// its significand is 0xC000000000000000 + n.
constexpr Real80 kShifter = 13835058055282163712ull;

inline long ShiftedWhole(Real80 shifted) {
    return static_cast<long>(shifted.Significand() - 0xC000000000000000ull);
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

// (fh + fl) * pi/2 as hi + lo, for a fraction fh + fl of a quadrant with |fl| below a unit
// of fh.
inline Double TimesHalfPi(Real80 fh, Real80 fl) {
    const Double p = TwoProductSplit(fh, kHalfPiHi, kHalfPiHiSplit);
    return FastTwoSum(p.hi, p.lo + (fh * kHalfPiLo + fl * kHalfPiHi));
}

// x * 2/pi modulo 4 in integers: x = m * 2^s, and the bits of 2/pi that can give a fraction
// (those that give multiples of 4 are left out) taken 256 at a time, which leaves the fraction
// exact to far more bits than any Real80 comes near a multiple of pi/2.
[[gnu::noinline]] Reduced ReduceAny(Real80 x) {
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
        const Double r = TimesHalfPi(fh, fl);
        hi = negative ? -r.hi : r.hi;
        lo = negative ? -r.lo : r.lo;
    }
    if (parts.negative) return {0u - quadrant, -hi, -lo};
    return {quadrant, hi, lo};
}

// The first 256 bits of 2/pi (those ReduceAny uses for |x| < 2^63) times 2^n, n = 0 .. 63,
// as five words, the most significant first.
struct ShiftedTwoOverPi {
    std::uint64_t word[64][5];
};
constexpr ShiftedTwoOverPi MakeShiftedTwoOverPi() {
    ShiftedTwoOverPi t{};
    for (int n = 0; n < 64; ++n) {
        t.word[n][0] = n == 0 ? 0 : kTwoOverPi[0] >> (64 - n);
        for (int w = 1; w < 5; ++w) {
            const std::uint64_t below = w < 4 && n != 0 ? kTwoOverPi[w] >> (64 - n) : 0;
            t.word[n][w] = kTwoOverPi[w - 1] << n | below;
        }
    }
    return t;
}
constexpr ShiftedTwoOverPi kShiftedTwoOverPi = MakeShiftedTwoOverPi();
static_assert((kTwoOverPi[3] & 1) != 0, "the 256 bits end odd (ReduceModerate)");

#ifndef __SIZEOF_INT128__
// a * b + c, which always fits 128 bits (where the compiler has no 128-bit integer).
inline Product128 MultiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    const Product128 p = Multiply64(a, b);
    const std::uint64_t lo = p.lo + c;
    return {p.hi + (lo < c), lo};
}
#endif

// ReduceAny for a normal x with 2^-1 <= |x| < 2^63 (e its exponent, m its significand), the
// same result by a shorter way. There ReduceAny's product P = m * W (W the first 256 bits of
// 2/pi) has 319 - e bits after the point; this forms P * 2^(e+1) = m * (W * 2^(e+1)) instead,
// whose point lies above its fifth word: the fraction is the five words g4..g0 and the
// quadrant the low bits of the sixth. The fraction's bits after its leading one are then the
// same bits; where it has 64 zeros or more after the point (x within 2^-64 quadrants of a
// multiple of pi/2) it gives false, for ReduceAny to take it.
[[gnu::always_inline]] inline bool ReduceModerate(Real80 x, std::uint64_t m, int e, Reduced& r) {
    const std::uint64_t (&w)[5] = kShiftedTwoOverPi.word[e + 1];
    std::uint64_t g2, g3, g4;  // the two words below them are only carried from
    unsigned quadrant;
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Wide;
    Wide t = static_cast<Wide>(m) * w[4];
    t = static_cast<Wide>(m) * w[3] + static_cast<std::uint64_t>(t >> 64);
    t = static_cast<Wide>(m) * w[2] + static_cast<std::uint64_t>(t >> 64);
    g2 = static_cast<std::uint64_t>(t);
    t = static_cast<Wide>(m) * w[1] + static_cast<std::uint64_t>(t >> 64);
    g3 = static_cast<std::uint64_t>(t);
    t = static_cast<Wide>(m) * w[0] + static_cast<std::uint64_t>(t >> 64);
    g4 = static_cast<std::uint64_t>(t);
    quadrant = static_cast<unsigned>(t >> 64) & 3;
#else
    Product128 t = Multiply64(m, w[4]);
    t = MultiplyAdd(m, w[3], t.hi);
    t = MultiplyAdd(m, w[2], t.hi);
    g2 = t.lo;
    t = MultiplyAdd(m, w[1], t.hi);
    g3 = t.lo;
    t = MultiplyAdd(m, w[0], t.hi);
    g4 = t.lo;
    quadrant = static_cast<unsigned>(t.hi) & 3;
#endif
    // To the nearest quadrant: a fraction of a half or more counts from the next one, and
    // what it lacks to it is 2^320 - g. As g = m * W * 2^(e+1) has at most 126 trailing zeros
    // (W ends odd, m has at most 63 and the shift adds at most 63), its two low words are
    // never both 0, and the three top words of 2^320 - g are those of g inverted.
    bool negative = false;
    if ((g4 >> 63) != 0) {
        ++quadrant;
        negative = true;
        g4 = ~g4;
        g3 = ~g3;
        g2 = ~g2;
    }
    if (g4 == 0) return false;
    // The 128 bits from the leading one, f = high * 2^(-64-z) + low * 2^(-128-z) quadrants,
    // both parts exact and normal. (A right shift by 64 - z is written as one by 1 and one by
    // 63 - z, which gives 0 for z = 0.)
    const int z = std::countl_zero(g4);
    const std::uint64_t high = g4 << z | (g3 >> 1) >> (63 - z);
    const std::uint64_t low = g3 << z | (g2 >> 1) >> (63 - z);
    const Real80 fh = Real80::FromEncoding(static_cast<std::uint16_t>(16382 - z), high);
    Real80 fl = 0;
    if (low != 0) {
        const int c = std::countl_zero(low);
        fl = Real80::FromEncoding(static_cast<std::uint16_t>(16318 - z - c), low << c);
    }
    const Double f = TimesHalfPi(fh, fl);
    // Negated for the complement and for a negative x, each as ReduceAny does it.
    const bool negativeX = SignBit(x);
    if (negativeX) quadrant = 0u - quadrant;
    if (negative != negativeX) {
        r = {quadrant, -f.hi, -f.lo};
    } else {
        r = {quadrant, f.hi, f.lo};
    }
    return true;
}

// x reduced to [-pi/4, pi/4] (a little more at the rounding) and its quadrant.
Reduced Reduce(Real80 x) {
    constexpr Real80 kQuarterPi = Real80::FromEncoding(0x3FFE, 0xC90FDAA22168C235ull);
    if (Abs(x) <= kQuarterPi) return {0, x, 0};
    return ReduceAny(x);
}

// sin(hi + lo) for |hi + lo| <= pi/4: hi - hi^3/3! + ... to hi^21/21!, lo times cos.
// kNoLow: lo is +0 and |hi| >= 2^-33, so that the terms of lo add +0 to a product of hi that
// is not 0, and are left out (in both kernels).
template <bool kNoLow = false>
[[gnu::always_inline]] inline Real80 SinKernel(Real80 hi, Real80 lo) {
    const Real80 z = hi * hi;
    const Real80 poly =
        z * (-kF[3] +
             z * (kF[5] +
                  z * (-kF[7] +
                       z * (kF[9] +
                            z * (-kF[11] +
                                 z * (kF[13] +
                                      z * (-kF[15] + z * (kF[17] + z * (-kF[19] + z * kF[21])))))))));
    if constexpr (kNoLow) return hi + hi * poly;
    return hi + ((lo - (z * kF[2]) * lo) + hi * poly);
}

// cos(hi + lo) for |hi + lo| <= pi/4: 1 - hi^2/2 exactly, then hi^4/4! - ... to hi^22/22!.
template <bool kNoLow = false>
[[gnu::always_inline]] inline Real80 CosKernel(Real80 hi, Real80 lo) {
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
    if constexpr (kNoLow) return w.hi + ((w.lo - square.lo * kF[2]) + poly);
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

// Whether x is normal with 2^-33 <= |x| < 2^63, where most arguments lie, read from its
// encoding: the biased exponent in [16350, 16445] and the leading bit set.
inline bool Moderate(Real80 x) {
    const unsigned biased = x.SignExponent() & 0x7FFFu;
    return biased - 16350u <= 16445u - 16350u && (x.Significand() >> 63) != 0;
}

// SinOfQuadrant for a moderate x above pi/4, by the shorter reduction.
[[gnu::noinline]] Real80 SinOfReduced(Real80 x, unsigned shift) {
    Reduced r;
    if (!ReduceModerate(x, x.Significand(), (x.SignExponent() & 0x7FFF) - 16383, r))
        return SinOfQuadrant(x, shift);
    const unsigned quadrant = (r.quadrant + shift) & 3;
    const Real80 v = (quadrant & 1) == 0 ? SinKernel(r.hi, r.lo) : CosKernel(r.hi, r.lo);
    return quadrant >= 2 ? -v : v;
}

// SinOfQuadrant for a moderate x, |x| <= pi/4 read from the encoding.
inline Real80 SinOfModerate(Real80 x, unsigned shift) {
    const unsigned biased = x.SignExponent() & 0x7FFFu;
    if (biased < 16382 || (biased == 16382 && x.Significand() <= 0xC90FDAA22168C235ull))
        return shift == 0 ? SinKernel<true>(x, 0) : CosKernel<true>(x, 0);
    return SinOfReduced(x, shift);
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
    const Real80 shifted = x * kInvLn2x64 + kShifter;
    const Real80 n = shifted - kShifter;
    const long whole = ShiftedWhole(shifted);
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
namespace {

// Ln of 2^k * significand / 2^63, a normal positive number.
inline Real80 LnOf(int k, std::uint64_t significand) {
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
    const Real80 F = Real80(j) * Power2(-7);
    const Real80 f = m - F;
    const LnEntry& entry = kLn[j - kLnFirst];
    Real80 rh = f, rl = 0;  // r = f / F
    if (j != 128) {
        rh = f * entry.inverse;
        // rh * F exactly; as F has 8 bits, Split(F) = {F, +0}, so TwoProduct's terms with its
        // low half are zeros, which leave the sum's value as it is (only a zero's sign may
        // differ, and f - p.hi is never -0, so the difference below is the same).
        const Double p = TwoProductShort(rh, F);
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

}  // namespace

namespace {

// Ln of any other argument: a NaN, 0, a negative number, +inf or a subnormal.
[[gnu::noinline]] Real80 LnOther(Real80 x) {
    if (IsNaN(x)) return x + x;
    if (x == 0) return -Infinity();
    if (x < 0) return DefaultNaN();
    if (IsInfinite(x)) return x;
    Real80Parts parts;
    Decompose(x, parts);
    return LnOf(parts.exponent + 63, parts.significand);
}

}  // namespace

Real80 Ln(Real80 x) {
    // A positive normal number, read from its encoding: the sign clear, the biased exponent in
    // [1, 0x7FFE] and the leading bit set.
    const unsigned signExponent = x.SignExponent();
    const std::uint64_t significand = x.Significand();
    if (signExponent - 1u < 0x7FFEu && (significand >> 63) != 0)
        return LnOf(static_cast<int>(signExponent) - 16383, significand);
    return LnOther(x);
}

// ---- SIN, COS -----------------------------------------------------------------------------

Real80 Sin(Real80 x) {
    if (Moderate(x)) return SinOfModerate(x, 0);
    if (Abs(x) < Power2(-33)) return x;  // x^3/6 is below half a unit of x (zeros keep their sign)
    return SinOfQuadrant(x, 0);
}

Real80 Cos(Real80 x) {
    if (Moderate(x)) return SinOfModerate(x, 1);
    if (Abs(x) < Power2(-33)) return 1;
    return SinOfQuadrant(x, 1);
}

// ---- ATAN ---------------------------------------------------------------------------------

// For |x| > 1 atan x = pi/2 - atan(1/x), with 1/x carried to twice the precision. Then with
// c = j/64 the nearest to the argument a, atan a = atan c + atan t, t = (a - c) / (1 + a c),
// and atan t by its series to t^11/11.
namespace {

// Atan of a with 2^-34 <= a <= 2^64.
[[gnu::always_inline]] inline Real80 AtanOfModerate(Real80 a) {
    const bool invert = a > 1;
    Real80 ah = a, al = 0;
    if (invert) {
        ah = 1 / a;
        const Double p = TwoProduct(ah, a);
        al = ((1 - p.hi) - p.lo) / a;
    }
    const int j = static_cast<int>(ShiftedWhole(ah * 64 + kShifter));  // nearest to 64 ah
    Real80 th = ah, tl = al;
    if (j != 0) {
        const Real80 c = Real80(j) * Power2(-6);
        // With 7 bits c splits into {c, +0}, and the zero that the low part of the product
        // may differ by in its sign is lost in the sum dl (al is never -0).
        const Double product = TwoProductShort(ah, c);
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
        return d.hi + ((d.lo + kHalfPiLo) - low);
    }
    return s.hi + low;
}

}  // namespace

Real80 Atan(Real80 x) {
    // 2^-34 <= |x| < 2^64, normal, read from the encoding.
    const unsigned biased = x.SignExponent() & 0x7FFFu;
    if (biased - (16383u - 34) < 98 && (x.Significand() >> 63) != 0) {
        const Real80 result = AtanOfModerate(Abs(x));
        return SignBit(x) ? -result : result;
    }
    if (IsNaN(x)) return x + x;
    const bool negative = SignBit(x);
    const Real80 a = Abs(x);
    if (a < Power2(-34)) return x;  // a^3/3 is below half a unit of a
    Real80 result;
    if (a > Power2(64)) {  // 1/a is below half a unit of pi/2, but decides the rounding
        result = kHalfPiHi + (kHalfPiLo - 1 / a);
    } else {
        result = AtanOfModerate(a);
    }
    return negative ? -result : result;
}

}  // namespace core
