// Real48 arithmetic against exact rational arithmetic (GMP): every result must be the nearest
// value with a 40-bit significand (ties to the even one), 0 below 2^-128, and the largest value
// with the overflow flag above the range.
#include "kit/real48.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include "support/real80_literal.h"

namespace kit {

namespace {

const double kLargest = std::ldexp(std::ldexp(1.0, 40) - 1, 87);  // (2 - 2^-39) * 2^126
const double kSmallest = std::ldexp(1.0, -128);

struct Expected {
    double value;
    bool overflow;
};

mpq_class Exact(double v) {
    return mpq_class(v);
}

// The value of the encoding: significand * 2^(exponent - 16383 - 63).
mpq_class Exact(core::Real80 v) {
    const int biased = v.SignExponent() & 0x7FFF;
    const int e = (biased == 0 ? 1 : biased) - 16383 - 63;
    // In two halves: unsigned long may have only 32 bits.
    const std::uint64_t m = v.Significand();
    mpq_class q(mpz_class(static_cast<unsigned long>(m >> 32)) << 32 |
                mpz_class(static_cast<unsigned long>(m & 0xFFFFFFFFu)));
    if (e >= 0)
        mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(e));
    else
        mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-e));
    return (v.SignExponent() & 0x8000) != 0 ? mpq_class(-q) : q;
}

mpq_class Scaled(const mpq_class& a, int e) {  // a / 2^e
    mpq_class r;
    if (e >= 0)
        mpq_div_2exp(r.get_mpq_t(), a.get_mpq_t(), static_cast<mp_bitcnt_t>(e));
    else
        mpq_mul_2exp(r.get_mpq_t(), a.get_mpq_t(), static_cast<mp_bitcnt_t>(-e));
    return r;
}

// The grid of 40-bit significands around |x| has spacing 2^e with 2^39 <= |x| / 2^e < 2^40; of
// the two grid values around x the nearer is taken, on a tie the one with the even multiple.
Expected Nearest(const mpq_class& x) {
    if (x == 0) return {0.0, false};
    const mpq_class a = abs(x);
    int e = static_cast<int>(mpz_sizeinbase(a.get_num_mpz_t(), 2)) -
            static_cast<int>(mpz_sizeinbase(a.get_den_mpz_t(), 2)) - 39;
    const mpq_class low(mpz_class(1) << 39), high(mpz_class(1) << 40);
    while (Scaled(a, e) >= high) ++e;
    while (Scaled(a, e) < low) --e;
    const mpq_class s = Scaled(a, e);
    const mpz_class below = s.get_num() / s.get_den();
    const mpz_class above = below + 1;
    const mpq_class toBelow = s - below, toAbove = mpq_class(above) - s;
    mpz_class q = toBelow < toAbove   ? below
                  : toAbove < toBelow ? above
                                      : (below % 2 == 0 ? below : above);
    const double magnitude = std::ldexp(q.get_d(), e);
    const bool negative = x < 0;
    if (magnitude < kSmallest) return {0.0, false};
    if (magnitude > kLargest) return {negative ? -kLargest : kLargest, true};
    return {negative ? -magnitude : magnitude, false};
}

// A random Real48: a 40-bit significand with its top bit set, the exponent from the range.
Real48 RandomReal48(std::mt19937_64& random, int minExponent, int maxExponent) {
    const std::uint64_t significand = (random() >> 24) | (1ULL << 39);
    std::uniform_int_distribution<int> exponent(minExponent, maxExponent);
    double v = std::ldexp(static_cast<double>(significand), exponent(random) - 39);
    if (random() & 1) v = -v;
    return Real48::FromDouble(v);
}

void ExpectResult(Real48 got, const Expected& expected, const char* what, double a, double b) {
    EXPECT_EQ(got.ToDouble(), expected.value) << what << " of " << a << " and " << b;
    EXPECT_EQ(Real48Overflowed(), expected.overflow) << what << " of " << a << " and " << b;
}

}  // namespace

TEST(Real48, ArithmeticIsRoundedOnceToTheNearest40BitValue) {
    std::mt19937_64 random(4865);
    // Exponent ranges: close together (cancellation, carries), far apart (sticky bits), and at
    // both ends of the range (underflow to 0, overflow to the largest value).
    const std::pair<int, int> ranges[] = {
        {-2, 2}, {-60, 60}, {-128, -100}, {100, 126}, {-128, 126}};
    for (auto [low, high] : ranges) {
        for (int i = 0; i < 3000; ++i) {
            const Real48 a = RandomReal48(random, low, high), b = RandomReal48(random, low, high);
            const double x = a.ToDouble(), y = b.ToDouble();
            ClearReal48Overflow();
            ExpectResult(a + b, Nearest(Exact(x) + Exact(y)), "sum", x, y);
            ClearReal48Overflow();
            ExpectResult(a - b, Nearest(Exact(x) - Exact(y)), "difference", x, y);
            ClearReal48Overflow();
            ExpectResult(a * b, Nearest(Exact(x) * Exact(y)), "product", x, y);
            ClearReal48Overflow();
            ExpectResult(a / b, Nearest(Exact(x) / Exact(y)), "quotient", x, y);
        }
    }
}

TEST(Real48, TiesGoToTheEvenSignificand) {
    const double p40 = std::ldexp(1.0, 40);
    struct Case {
        double a, b, sum;
    } cases[] = {
        {p40, 1, p40},                 // 2^40 + 1 lies between 2^40 and 2^40 + 2
        {p40 + 2, 1, p40 + 4},         // 2^40 + 3: the even neighbour is above
        {p40 + 2, -1, p40},            // 2^40 + 1 again, from the other side
        {1, std::ldexp(1.0, -40), 1},  // 1 + half an ulp
        {1, std::ldexp(1.5, -40), 1 + std::ldexp(1.0, -39)},  // just above half an ulp
    };
    for (const Case& c : cases)
        EXPECT_EQ((Real48::FromDouble(c.a) + Real48::FromDouble(c.b)).ToDouble(), c.sum)
            << c.a << " + " << c.b;
}

TEST(Real48, ConversionsRoundToTheNearestValue) {
    std::mt19937_64 random(865);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-140, 140);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::ldexp(unit(random), exponent(random));
        ClearReal48Overflow();
        ExpectResult(Real48::FromDouble(d), Nearest(Exact(d)), "double", d, 0);
        const core::Real80 l = core::ScaleB(
            core::Real80::FromDouble(unit(random)) +
                core::ScaleB(core::Real80::FromDouble(unit(random)), -50),
            exponent(random));
        ClearReal48Overflow();
        ExpectResult(Real48::FromReal80(l), Nearest(Exact(l)), "Real80", l.ToDouble(), 0);
    }
}

TEST(Real48, Real80EdgesGiveZeroOrTheLargestValue) {
    struct Case {
        core::Real80 in;
        double out;
        bool overflow;
    } cases[] = {
        {core::DefaultNaN(), 0.0, false},
        {core::Infinity(), kLargest, true},
        {-core::Infinity(), -kLargest, true},
        {1e40_r80, kLargest, true},
        {-1e4000_r80, -kLargest, true},
        {1e-40_r80, 0.0, false},
        {core::kReal80TrueMin, 0.0, false},
    };
    for (const Case& c : cases) {
        ClearReal48Overflow();
        const Real48 r = Real48::FromReal80(c.in);
        EXPECT_EQ(r.ToDouble(), c.out) << c.in.ToDouble();
        EXPECT_EQ(Real48Overflowed(), c.overflow) << c.in.ToDouble();
    }
}

TEST(Real48, OverflowAndDivisionByZeroClampAndStayFlagged) {
    const Real48 largest = Real48Max();
    EXPECT_EQ(largest.ToDouble(), kLargest);
    struct Case {
        Real48 result;
        double expected;
    };
    ClearReal48Overflow();
    EXPECT_EQ((Real48(1) + Real48(2)).ToDouble(), 3.0);
    EXPECT_FALSE(Real48Overflowed());
    const Case cases[] = {
        {largest * Real48(2), kLargest},     {largest + largest, kLargest},
        {-largest * Real48(3), -kLargest},   {Real48(1) / Real48(0), kLargest},
        {Real48(-7) / Real48(0), -kLargest}, {Real48(0) / Real48(0), 0.0},
    };
    for (const Case& c : cases) {
        ClearReal48Overflow();
        EXPECT_EQ(c.result.ToDouble(), c.expected);
    }
    // The flag stays set through later exact results until it is cleared.
    (void)(largest * largest);
    (void)(Real48(2) * Real48(3));
    EXPECT_TRUE(Real48Overflowed());
    ClearReal48Overflow();
    EXPECT_FALSE(Real48Overflowed());
    // Underflow is 0, without the flag.
    const Real48 smallest = Real48::FromDouble(kSmallest);
    EXPECT_EQ(smallest.ToDouble(), kSmallest);
    EXPECT_EQ((smallest / Real48(2)).ToDouble(), 0.0);
    EXPECT_EQ((smallest * Real48::FromDouble(0.75)).ToDouble(), 0.0);
    EXPECT_FALSE(Real48Overflowed());
}

TEST(Real48, SixByteForm) {
    using Bytes = std::array<std::uint8_t, 6>;
    struct Case {
        double value;
        Bytes bytes;
    } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},
        {1.0, {129, 0, 0, 0, 0, 0}},
        {-1.5, {129, 0, 0, 0, 0, 0xC0}},  // sign and the fraction's top bit in byte 5
        {10.0, {132, 0, 0, 0, 0, 0x20}},  // 1.25 * 2^3
        {kLargest, {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {kSmallest, {1, 0, 0, 0, 0, 0}},
        {1.0 + std::ldexp(1.0, -39), {129, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real48::FromDouble(c.value).Bytes(), c.bytes) << c.value;
        EXPECT_EQ(Real48::FromBytes(c.bytes).ToDouble(), c.value) << c.value;
    }
    EXPECT_EQ(Real48::FromBytes({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).ToDouble(), 0.0);
}

TEST(ClampTrunc, TruncatesTowardZeroWithinPlusMinus32767) {
    const std::pair<double, int> cases[] = {
        {0.0, 0},       {2.7, 2},     {-2.7, -2},         {32766.9, 32766}, {32767.5, 32767},
        {32768, 32767}, {1e6, 32767}, {-32767.5, -32767}, {-32768, -32767}, {-1e30, -32767}};
    for (auto [in, out] : cases) EXPECT_EQ(ClampTrunc(Real48::FromDouble(in)), out) << in;
}

}  // namespace kit
