// Number texts: the shortest decimal that reads back (checked against the exact reading of one
// digit fewer), and the shapes of plain decimal numbers.
#include "convert/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>

// MPFR's printf after the standard headers, as it asks.
#include <mpfr.h>

#include "formula/evaluator.h"

namespace convert {

namespace {

core::Real80 Typed(const char* text) {
    const formula::Evaluation e = formula::EvaluateFormula(text);
    EXPECT_EQ(e.code, 1) << text;
    return e.value;
}

using core::Real80;

TEST(NumberText, ShortestTexts) {
    struct Case {
        core::Real80 value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-Typed("0"), "-0"},
        {Typed("0.1"), "0.1"},
        {-2, "-2"},
        {123456, "123456"},
        {Typed("1E21"), "1E+21"},
        {Typed("1E20"), "100000000000000000000"},
        {Typed("0.000001"), "0.000001"},
        {Typed("1E-7"), "1E-7"},
        {Typed("1.5E300"), "1.5E+300"},
        {Typed("1234567.891"), "1234567.891"},
        {Real80::FromEncoding(0, 1), "4E-4951"},  // the smallest subnormal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortestNumberText(c.value, false), c.text);
    }
    EXPECT_EQ(ShortestNumberText(Typed("-0.5"), true), "-0,5");
    EXPECT_EQ(ShortestNumberText(Typed("1.5E300"), true), "1,5E+300");
}

// Reads back exactly, and no text of one digit fewer does.
TEST(NumberText, ShortestTextsOfRandomValuesReadBackAndAreShortest) {
    std::mt19937_64 random(20261225);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
        const auto exponent = static_cast<std::uint16_t>(16383 - 200 + random() % 400);
        const Real80 value = Real80::FromEncoding(exponent, significand);
        const std::string text = ShortestNumberText(value, false);
        core::Real80 back = 0;
        ASSERT_TRUE(ReadPlainNumber(text, false, back)) << text;
        ASSERT_TRUE(core::Identical(back, value)) << text;
        // The significant digits of the text; the nearest decimal of one digit fewer (MPFR's
        // correctly rounded conversion) is the best of its length, and must not read back.
        std::string digits;
        for (char c : text.substr(0, text.find('E')))
            if (c >= '0' && c <= '9') digits += c;
        digits.erase(0, digits.find_first_not_of('0'));
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.size() <= 1) continue;
        mpfr_t exact;
        mpfr_init2(exact, 64);
        mpfr_set_uj_2exp(exact, significand, static_cast<long>(exponent) - 16383 - 63, MPFR_RNDN);
        char shorter[64];
        mpfr_snprintf(shorter, sizeof shorter, "%.*Re", static_cast<int>(digits.size()) - 2, exact);
        mpfr_clear(exact);
        core::Real80 near = 0;
        ASSERT_TRUE(ReadPlainNumber(shorter, false, near)) << shorter;
        EXPECT_FALSE(core::Identical(near, value)) << text << " could be " << shorter;
    }
}

TEST(NumberText, PlainNumberShapes) {
    struct Case {
        const char* text;
        bool comma;
        bool number;
    };
    const Case cases[] = {
        {"12", false, true},     {"-1.5", false, true},  {"+.5", false, true},
        {"5.", false, true},     {"1e-9999", false, true}, {"1E+12", false, true},
        {"1,5", true, true},     {"1,5", false, false},  {"1.5", true, false},
        {"", false, false},      {"-", false, false},    {".", false, false},
        {"1e", false, false},    {"1e12345", false, false}, {"1 ", false, false},
        {"1.2.3", false, false}, {"1e5000", false, false}, {"0x1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        core::Real80 value = 1;
        EXPECT_EQ(ReadPlainNumber(c.text, c.comma, value), c.number);
    }
}

}  // namespace

}  // namespace convert
