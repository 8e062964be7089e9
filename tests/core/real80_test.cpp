// Real80: its encoding and file bytes, exact conversions, the operations on the corners of the
// format, the software operations held against x86's hardware bit for bit, and the functions
// held against GNU MPFR's exact values.
#include "core/real80.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>

#include "core/real80_math.h"
#include "core/real80_text.h"
#include "support/real80_encoding.h"
#include "support/split_mix.h"

namespace core {

namespace {

using namespace test_encoding;

// Checks the 80-bit number type at three levels: its stored form and conversions, its arithmetic
// and decimal reading, and the mathematical functions. Corner cases stand in tables of exact bit
// patterns. The comparisons mostly go through Hex, Identical or, for doubles, Bits, because ==
// cannot tell -0 from 0 and is false for a NaN even against itself. The functions get random
// arguments, and ToMpfr and UlpError measure each result against a 256-bit value from MPFR. Where
// the build has both the hardware and the software operations, random operands are put through the
// two and must give the same bits.
std::uint64_t Bits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// The 1 shows the layout: significand 0x8000000000000000 with its low byte first, then 0x3FFF as
// FF 3F. For -2 the last two bytes hold 0xC000, the sign bit 0x8000 on top of the exponent 0x4000.
TEST(Real80Encoding, FileBytesAreTheSignificandThenSignAndExponentLittleEndian) {
    const struct {
        Real80 value;
        std::uint8_t bytes[10];
    } cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
        {E(0x1234, 0x8877665544332211ull), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x34, 0x12}},
        {Real80(0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Each row is checked both ways, value to bytes and bytes to value.
    for (const auto& c : cases) {
        std::uint8_t out[10];
        Real80ToBytes(c.value, out);
        EXPECT_EQ(std::memcmp(out, c.bytes, 10), 0) << Hex(c.value);
        EXPECT_TRUE(Identical(Real80FromBytes(c.bytes), c.value)) << Hex(c.value);
    }
    // Any ten bytes come back as they were, those of no valid number too.
    const std::uint8_t unnormal[10] = {1, 2, 3, 4, 5, 6, 7, 0x7F, 0x00, 0x40};
    // The bytes are compared, not the values, since an unnormal compares unequal even to itself.
    std::uint8_t out[10];
    Real80ToBytes(Real80FromBytes(unnormal), out);
    EXPECT_EQ(std::memcmp(out, unnormal, 10), 0);
}

// 5 is binary 101, so its significand starts with 0xA and its exponent field is 16383 + 2 =
// 0x4001. The double 0.1 keeps its own 53 bits and ends in zeros (...D000), so it is not the
// Real80 nearest to 0.1. The least double is 2^-1074, and 16383 - 1074 = 0x3BCD.
TEST(Real80Conversion, WholeNumbersAndDoublesComeInExactly) {
    const struct {
        Real80 value;
        std::uint16_t signExponent;
        std::uint64_t significand;
    } cases[] = {
        {Real80(std::uint64_t{0xFFFFFFFFFFFFFFFFull}), 0x403E, 0xFFFFFFFFFFFFFFFFull},
        {Real80(std::int64_t{-0x7FFFFFFFFFFFFFFF - 1}), 0xC03E, kTop},
        {Real80(5), 0x4001, 0xA000000000000000ull},
        {Real80::FromDouble(0.1), 0x3FFB, 0xCCCCCCCCCCCCD000ull},
        {Real80::FromDouble(-0.0), 0x8000, 0},
        {Real80::FromDouble(4.9406564584124654e-324), 0x3BCD, kTop},  // the least double
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.SignExponent(), c.signExponent) << Hex(c.value);
        EXPECT_EQ(c.value.Significand(), c.significand) << Hex(c.value);
    }
}

// A double keeps 53 of the 64 significand bits, so the last 11 are dropped and 0x400 is exactly
// half way. 0x...0C00 lies between one and two units of the double and goes to two, the even one.
// Subnormal results keep fewer bits, and rounding to 53 bits first and then again could give
// another answer. The negative one is 1.5 * 2^-1023, which is 0xC000000000000 units of 2^-1074.
TEST(Real80Conversion, ToDoubleRoundsOnceToNearestEven) {
    const struct {
        Real80 value;
        std::uint64_t bits;
    } cases[] = {
        {E(0x3FFF, 0x8000000000000400ull), 0x3FF0000000000000ull},  // half way: to even
        {E(0x3FFF, 0x8000000000000C00ull), 0x3FF0000000000002ull},  // half way: up to even
        {E(0x3FFF, 0x8000000000000401ull), 0x3FF0000000000001ull},  // above half way
        {E(0x3FFF, 0xFFFFFFFFFFFFFC00ull), 0x4000000000000000ull},  // carries into 2
        {E(0x43FE, 0xFFFFFFFFFFFFFFFFull), 0x7FF0000000000000ull},  // beyond: infinity
        {E(0x3BCC, kTop), 0},                                        // half the least: 0
        {E(0x3BCC, kTop | 1), 1},                                    // above half: the least
        {E(0xBC00, 0xC000000000000000ull), 0x800C000000000000ull},  // a negative subnormal
        {Infinity(), 0x7FF0000000000000ull},
    };
    for (const auto& c : cases) EXPECT_EQ(Bits(c.value.ToDouble()), c.bits) << Hex(c.value);
}

// The least subnormal is 2^-16445. 3 * 2^-16446 is 1.5 of it, half way between 1 and 2, and goes
// to the even 2. At the top, the last place of the largest value is worth 2^(16383 - 63), so
// adding 2^(16383 - 64) is a tie; its significand is odd, so it rounds up and overflows to
// infinity.
TEST(Real80Operations, CornersOfTheFormat) {
    const struct {
        const char* what;
        Real80 result, expected;
    } cases[] = {
        {"2^-16445 is the least subnormal", ScaleB(1, -16445), kReal80TrueMin},
        {"half of it ties to 0", ScaleB(1, -16446), Real80(0)},
        {"1.5 times it ties to 2 of it", ScaleB(3, -16446), E(0x0000, 2)},
        {"a subnormal sum", kReal80TrueMin + kReal80TrueMin, E(0x0000, 2)},
        {"the largest subnormal and the least one make the least normal",
         E(0x0000, 0x7FFFFFFFFFFFFFFFull) + kReal80TrueMin, kReal80MinNormal},
        {"the largest value doubled overflows", kReal80Max * 2, Infinity()},
        {"a rounding up overflows", kReal80Max + ScaleB(1, 16383 - 64), Infinity()},
        {"just below half a unit stays", kReal80Max + ScaleB(1, 16383 - 66), kReal80Max},
        {"1/3", Real80(1) / 3, E(0x3FFD, 0xAAAAAAAAAAAAAAABull)},
        {"a sum rounded to even", Real80(std::uint64_t{0xFFFFFFFFFFFFFFFFull}) + 1,
         E(0x403F, kTop)},
        {"x - x is +0", Real80(7) - 7, Real80(0)},
        {"-0 + -0 is -0", -Real80(0) + -Real80(0), -Real80(0)},
        {"the square root of 2", Sqrt(2), E(0x3FFF, 0xB504F333F9DE6484ull)},
        {"the square root of -0 is -0", Sqrt(-Real80(0)), -Real80(0)},
        {"the square root of -1 is the default NaN", Sqrt(-1), DefaultNaN()},
        {"inf - inf is the default NaN", Infinity() - Infinity(), DefaultNaN()},
        {"0 / 0 is the default NaN", Real80(0) / 0, DefaultNaN()},
        {"an unnormal operand gives the default NaN", E(0x4000, 0x4000000000000000ull) + 1,
         DefaultNaN()},
        {"a signalling NaN comes out quiet", E(0x7FFF, kTop | 5) * 2,
         E(0x7FFF, 0xC000000000000005ull)},
        {"Trunc of -0.5 is -0", Trunc(Real80::FromDouble(-0.5)), -Real80(0)},
        {"Trunc keeps the whole part", Trunc(E(0x403D, 0xFFFFFFFFFFFFFFFFull)),
         E(0x403D, 0xFFFFFFFFFFFFFFFEull)},
    };
    // Hex shows every bit, so the sign of a zero and the payload of a NaN count in the comparison.
    for (const auto& c : cases) EXPECT_EQ(Hex(c.result), Hex(c.expected)) << c.what;
}

TEST(Real80Operations, ComparisonsAndClasses) {
    const Real80 nan = DefaultNaN(), unnormal = E(0x4000, 0x4000000000000000ull);
    EXPECT_TRUE(-Real80(0) == Real80(0));
    EXPECT_FALSE(-Real80(0) < Real80(0));
    EXPECT_FALSE(Identical(-Real80(0), Real80(0)));
    // An unnormal, whose top significand bit is clear although its exponent is not 0, behaves as a
    // NaN: every comparison with it is false and IsNaN holds.
    for (Real80 odd : {nan, unnormal}) {
        EXPECT_FALSE(odd == odd);
        EXPECT_FALSE(odd < 1 || odd > 1 || odd <= 1 || odd >= 1);
        EXPECT_TRUE(IsNaN(odd));
        EXPECT_FALSE(IsFinite(odd));
    }
    // A pseudo-denormal is the normal number of the same bits.
    EXPECT_TRUE(E(0x0000, kTop) == kReal80MinNormal);
    EXPECT_TRUE(kReal80TrueMin > 0 && -kReal80TrueMin < 0);
    EXPECT_TRUE(IsInfinite(-Infinity()) && !IsFinite(Infinity()) && IsFinite(kReal80Max));
    // One unit in the last place decides the order, and for negative values the larger significand
    // is the smaller number.
    EXPECT_TRUE(E(0x3FFF, kTop) < E(0x3FFF, kTop | 1));
    EXPECT_TRUE(E(0xBFFF, kTop | 1) < E(0xBFFF, kTop));

    Real80Parts parts;
    // Decompose shifts a subnormal up until its top bit is set and lowers the exponent to match:
    // 2^63 * 2^(-16445 - 63) is 2^-16445 again. For zero it returns false.
    ASSERT_TRUE(Decompose(kReal80TrueMin, parts));
    EXPECT_EQ(parts.significand, kTop);
    EXPECT_EQ(parts.exponent, -16445 - 63);
    EXPECT_FALSE(Decompose(Real80(0), parts));
    EXPECT_EQ(WholeToUint64(Real80(std::uint64_t{0xFEDCBA9876543210ull})), 0xFEDCBA9876543210ull);
}

// The significand of 0.1 is an endless run of C digits: Nearest ends it in D, Down cuts it off.
// For -0.1 Down means towards minus infinity, so there the D comes from Down. Out of range the
// direction decides as well: 1E5000 becomes infinity or the largest value, 1E-5000 becomes 0 or
// the least subnormal.
TEST(Real80Text, DecimalsRoundOnceInTheAskedDirection) {
    const struct {
        const char* text;
        Rounding rounding;
        // Where this is false the two fields after it are placeholders and are not compared.
        bool ok;
        std::uint16_t signExponent;
        std::uint64_t significand;
    } cases[] = {
        {"0.1", Rounding::Nearest, true, 0x3FFB, 0xCCCCCCCCCCCCCCCDull},
        {"0.1", Rounding::Down, true, 0x3FFB, 0xCCCCCCCCCCCCCCCCull},
        {"-0.1", Rounding::Down, true, 0xBFFB, 0xCCCCCCCCCCCCCCCDull},
        {".5", Rounding::Nearest, true, 0x3FFE, kTop},
        {"5.", Rounding::Nearest, true, 0x4001, 0xA000000000000000ull},
        {"1E5000", Rounding::Nearest, true, 0x7FFF, kTop},
        {"1E5000", Rounding::Down, true, 0x7FFE, 0xFFFFFFFFFFFFFFFFull},
        {"2e-4951", Rounding::Nearest, true, 0x0000, 1},  // 0.55 of the least: rounds to it
        {"1e-4951", Rounding::Nearest, true, 0x0000, 0},  // 0.27 of it: to 0
        {"1E-5000", Rounding::Nearest, true, 0x0000, 0},
        {"1E-5000", Rounding::Up, true, 0x0000, 1},
        {"1,5", Rounding::Nearest, false, 0, 0},
        {"1E", Rounding::Nearest, false, 0, 0},
        {".", Rounding::Nearest, false, 0, 0},
        {"inf", Rounding::Nearest, false, 0, 0},
        {" 1", Rounding::Nearest, false, 0, 0},
    };
    for (const auto& c : cases) {
        Real80 v;
        EXPECT_EQ(ParseDecimal(c.text, v, c.rounding), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(Hex(v), Hex(E(c.signExponent, c.significand))) << c.text;
        }
    }
}

// ---- The functions against MPFR --------------------------------------------------------------

// x as an MPFR number (exactly).
void ToMpfr(mpfr_t out, Real80 x) {
    Real80Parts parts;
    // Decompose gives no parts for a NaN, an infinity or a zero, so these are set one by one. MPFR
    // keeps the sign of a zero too.
    if (!Decompose(x, parts)) {
        if (IsNaN(x)) {
            mpfr_set_nan(out);
        } else if (IsInfinite(x)) {
            mpfr_set_inf(out, SignBit(x) ? -1 : 1);
        } else {
            mpfr_set_zero(out, SignBit(x) ? -1 : 1);
        }
        return;
    }
    // The value is significand * 2^exponent. It goes in without rounding as long as out was
    // initialised with at least 64 bits of precision; the callers use 256.
    mpfr_set_uj_2exp(out, parts.significand, parts.exponent, MPFR_RNDN);
    if (parts.negative) mpfr_neg(out, out, MPFR_RNDN);
}

// The distance of the result from the exact value, in units of the result's last place.
double UlpError(Real80 result, const mpfr_t exact) {
    Real80Parts parts;
    // A result without parts has no last place to measure in. It counts as exact if the true value
    // is zero; otherwise 1e9 stands for an error far over any limit.
    if (!Decompose(result, parts)) return mpfr_zero_p(exact) ? 0 : 1e9;
    mpfr_t r, d;
    // The list of variables must end in a null pointer of MPFR's own pointer type, because the
    // function takes a variable number of arguments and stops there.
    mpfr_inits2(256, r, d, static_cast<mpfr_ptr>(nullptr));
    ToMpfr(r, result);
    mpfr_sub(d, r, exact, MPFR_RNDN);
    // A subnormal's unit is that of the least subnormal.
    const long unit = parts.exponent < -16445 ? -16445 : parts.exponent;
    // The exponent from Decompose is the weight of the significand's lowest bit, so dividing by
    // 2^unit turns the difference into last places. For a subnormal that exponent falls below
    // -16445 and would make the unit too small and the error too large, hence the limit above.
    mpfr_mul_2si(d, d, -unit, MPFR_RNDN);
    const double error = std::abs(mpfr_get_d(d, MPFR_RNDN));
    mpfr_clears(r, d, static_cast<mpfr_ptr>(nullptr));
    return error;
}

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// One function over one range of arguments. Both exponents are included, and positive keeps
// negative arguments away from the logarithm and the square root.
struct FunctionCase {
    const char* name;
    Real80 (*function)(Real80);
    MpfrFunction exact;
    int lowExponent, highExponent;  // the arguments' binary exponents
    bool positive;
};

// GoogleTest finds this by the parameter's type and prints the name; without it the raw bytes of
// the struct would be shown.
void PrintTo(const FunctionCase& f, std::ostream* os) {
    *os << f.name;
}

class Real80Functions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(Real80Functions, AreWithinOneUnitOfTheExactValue) {
    const FunctionCase& f = GetParam();
    // The seed comes from the range, so a case gets the same arguments on every run, and sin and
    // cos with equal ranges get the same ones as each other.
    SplitMix random{static_cast<std::uint64_t>(f.lowExponent * 7919 + f.highExponent)};
    mpfr_t x, exact;
    mpfr_inits2(256, x, exact, static_cast<mpfr_ptr>(nullptr));
    double worst = 0;
    int correctlyRounded = 0;
    constexpr int kCount = 10000;
    for (int i = 0; i < kCount; ++i) {
        const int span = f.highExponent - f.lowExponent + 1;
        // The exponent is drawn evenly, not the value, so tiny and huge arguments come up as often
        // as middling ones.
        const int exponent = f.lowExponent + static_cast<int>(random.Next() % span);
        const bool negative = !f.positive && (random.Next() & 1) != 0;
        const Real80 arg = E(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (16383 + exponent)),
                             random.Next() | kTop);
        const Real80 result = f.function(arg);
        ToMpfr(x, arg);
        // The reference is itself rounded, but to 256 bits, which is far below anything that shows
        // against a 64-bit significand.
        f.exact(exact, x, MPFR_RNDN);
        const double error = UlpError(result, exact);
        ASSERT_LE(error, 1.0) << f.name << "(" << Hex(arg) << ") = " << Hex(result);
        worst = std::max(worst, error);
        // An error of at most half a unit means the result is a nearest Real80. This is only
        // counted for the report; the test demands no more than one unit.
        if (error <= 0.5) ++correctlyRounded;
    }
    mpfr_clears(x, exact, static_cast<mpfr_ptr>(nullptr));
    RecordProperty("worst_ulp", std::to_string(worst));
    RecordProperty("correctly_rounded", std::to_string(correctlyRounded));
}

// ln_near_1 covers 0.5 up to 2, where the logarithm passes through 0 and cancellation hurts most.
// The huge ranges start at 2^20, where many whole turns must be taken off the argument first. exp
// stops below 2^13 = 8192, so its results stay normal numbers: e^-8192 is about 2^-11819.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Real80Functions,
    ::testing::Values(FunctionCase{"exp", Exp, mpfr_exp, -70, 12, false},
                      FunctionCase{"ln_near_1", Ln, mpfr_log, -1, 0, true},
                      FunctionCase{"ln", Ln, mpfr_log, -16000, 16000, true},
                      FunctionCase{"sin", Sin, mpfr_sin, -40, 20, false},
                      FunctionCase{"sin_huge", Sin, mpfr_sin, 20, 16383, false},
                      FunctionCase{"cos", Cos, mpfr_cos, -40, 20, false},
                      FunctionCase{"cos_huge", Cos, mpfr_cos, 20, 16383, false},
                      FunctionCase{"atan", Atan, mpfr_atan, -70, 70, false},
                      FunctionCase{"sqrt", Sqrt, mpfr_sqrt, -16382, 16383, true}),
    [](const ::testing::TestParamInfo<FunctionCase>& c) { return std::string(c.param.name); });

// e^12000 and e^-12000 lie outside the format, whose limits are near e^11356 and e^-11400. pi/2
// and pi/4 share one significand and differ by one in the exponent. The zero cases also check the
// sign: sin and atan hand back -0 for -0.
TEST(Real80Functions, SpecialArguments) {
    const struct {
        const char* what;
        Real80 result, expected;
    } cases[] = {
        {"exp(0)", Exp(0), Real80(1)},
        {"exp(-inf)", Exp(-Infinity()), Real80(0)},
        {"exp(inf)", Exp(Infinity()), Infinity()},
        {"exp(12000)", Exp(12000), Infinity()},
        {"exp(-12000)", Exp(-12000), Real80(0)},
        {"ln(1)", Ln(1), Real80(0)},
        {"ln(0)", Ln(0), -Infinity()},
        {"ln(-1)", Ln(-1), DefaultNaN()},
        {"ln(inf)", Ln(Infinity()), Infinity()},
        {"sin(-0)", Sin(-Real80(0)), -Real80(0)},
        {"sin(inf)", Sin(Infinity()), DefaultNaN()},
        {"cos(0)", Cos(0), Real80(1)},
        {"atan(-0)", Atan(-Real80(0)), -Real80(0)},
        {"atan(inf)", Atan(Infinity()), E(0x3FFF, 0xC90FDAA22168C235ull)},  // pi/2 rounded
        {"atan(1)", Atan(1), E(0x3FFE, 0xC90FDAA22168C235ull)},            // pi/4 rounded
        {"a NaN comes out quiet", Sin(E(0x7FFF, kTop | 1)), E(0x7FFF, 0xC000000000000001ull)},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.result), Hex(c.expected)) << c.what;
}

// ---- The software path against x86's hardware ------------------------------------------------

#if defined(TAVLEKALK_REAL80_HARDWARE) && defined(TAVLEKALK_REAL80_SOFT_BESIDE_TESTS)

// Any encoding at all, a value of the corners, or a normal number near 1, of either sign.
Real80 RandomOperand(SplitMix& random) {
    // The list holds signed zeros and infinities, quiet and signalling NaNs, encodings that stand
    // for no valid number, and both ends of the normal and the subnormal range.
    static const Real80 kCorners[] = {0, -Real80(0), 1, Infinity(), -Infinity(), DefaultNaN(),
                                      E(0x7FFF, kTop | 1), E(0x7FFF, 0xC000000000000007ull),
                                      E(0xFFFF, kTop | 9), E(0x7FFF, 0), E(0x4000, 1),
                                      E(0x0000, kTop), kReal80Max, kReal80MinNormal,
                                      kReal80TrueMin, E(0x0000, 0x7FFFFFFFFFFFFFFFull)};
    // Kinds 0 to 3 pick the special groups; 4 to 7, half of all draws, fall through to the last
    // return, with exponents from -70 to 69.
    const std::uint64_t kind = random.Next() % 8;
    if (kind == 0) return kCorners[random.Next() % std::size(kCorners)];
    // Drawn in a statement of its own: C++ does not fix the order in which arguments are
    // evaluated, and two draws in one call could give other operands with another compiler.
    const std::uint64_t significand = random.Next();
    if (kind == 1) return E(static_cast<std::uint16_t>(random.Next()), significand);
    const std::uint64_t sign = random.Next() & 0x8000;
    // Exponent fields 0 to 79 let sums and products slip below the normal range. Field 0 with the
    // top bit set is a pseudo-denormal.
    if (kind == 2)  // near the subnormals
        return E(static_cast<std::uint16_t>(sign | (random.Next() % 80)), significand | kTop);
    if (kind == 3)  // near the largest values
        return E(static_cast<std::uint16_t>(sign | (0x7FFE - random.Next() % 80)), significand | kTop);
    return E(static_cast<std::uint16_t>(sign | (16383 - 70 + random.Next() % 140)),
             significand | kTop);
}

TEST(Real80SoftwarePath, GivesTheHardwaresBitsForEveryOperation) {
    SplitMix random{20};
    for (int i = 0; i < 200000; ++i) {
        const Real80 a = RandomOperand(random);
        Real80 b = RandomOperand(random);
        // The factor lies in [1, 2), so b has the exponent of a or the next one. Independent
        // operands are seldom this close, and closeness is what makes a subtraction cancel its
        // leading bits.
        if (i % 3 == 0 && IsFinite(a)) b = a * E(0x3FFF, random.Next() | kTop);  // near a
        const std::string where = Hex(a) + " " + Hex(b);
        ASSERT_EQ(Hex(real80_soft::Add(a, b)), Hex(a + b)) << "+ " << where;
        ASSERT_EQ(Hex(real80_soft::Subtract(a, b)), Hex(a - b)) << "- " << where;
        ASSERT_EQ(Hex(real80_soft::Multiply(a, b)), Hex(a * b)) << "* " << where;
        ASSERT_EQ(Hex(real80_soft::Divide(a, b)), Hex(a / b)) << "/ " << where;
        ASSERT_EQ(Hex(real80_soft::SquareRoot(a)), Hex(Sqrt(a))) << "sqrt " << where;
        ASSERT_EQ(Bits(real80_soft::ToDouble(a)), Bits(a.ToDouble())) << "double " << where;
    }
}

TEST(Real80SoftwarePath, ReadsDecimalsAsTheHardwarePathDoes) {
    SplitMix random{21};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Up to 40 digits, about twice what a 64-bit significand can hold, so the digits beyond it
        // must still count in the rounding.
        const int digits = 1 + static_cast<int>(random.Next() % 40);
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random.Next() % 10);
        // The place is 0 to size - 1, so the point may come first but not last. At least one digit
        // is always there, so every text is valid and ParseDecimal must accept it.
        if (random.Next() % 2 != 0) text.insert(static_cast<std::size_t>(random.Next() % text.size()), ".");
        if (random.Next() % 2 != 0)
            text += "E" + std::to_string(static_cast<int>(random.Next() % 10000) - 5000);
        // Exponents from -5000 to 4999 reach past both ends of the format, where the three
        // directions give different results.
        for (Rounding rounding : {Rounding::Nearest, Rounding::Down, Rounding::Up}) {
            Real80 hardware;
            ASSERT_TRUE(ParseDecimal(text, hardware, rounding)) << text;
            ASSERT_EQ(Hex(real80_soft::ParseDecimal(text.c_str(), rounding)), Hex(hardware))
                << text << " " << static_cast<int>(rounding);
        }
    }
}

#endif

}  // namespace

}  // namespace core
