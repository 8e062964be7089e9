// Real48 numbers read from text and written in fixed notation, checked against exact rational
// arithmetic (GMP): a read value is the nearest Real48 to the decimal number, and the written
// digits are those of the exact value rounded half away from zero.
#include "kit/real48_text.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace kit {

namespace {

mpz_class PowerOfTen(long n) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
    return r;
}

// The exact value of a decimal text such as "-12.5e-3" (already known to be well-formed).
mpq_class ExactDecimal(const std::string& text) {
    std::string digits;
    long scale = 0;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++i;
    bool fraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            fraction = true;
        } else {
            digits += text[i];
            if (fraction) --scale;
        }
    }
    if (i < text.size()) scale += std::stol(text.substr(i + 1));
    mpq_class q{mpz_class(digits, 10)};
    if (scale >= 0)
        q *= PowerOfTen(scale);
    else
        q /= PowerOfTen(-scale);
    return negative ? mpq_class(-q) : q;
}

// r is the nearest Real48 to q: neither neighbour of r (one 40-bit step away, half a step below
// a power of two) is nearer, and on a tie r's last significand bit is 0.
void ExpectNearest(const mpq_class& q, Real48 r, const std::string& text) {
    const double v = r.ToDouble();
    ASSERT_NE(v, 0.0) << text;
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);  // v = f * 2^e, f in [0.5, 1)
    const double step = std::ldexp(1.0, e - 40);
    const double below = f == 0.5 ? step / 2 : step;
    const mpq_class distance = abs(q - mpq_class(v));
    for (const double neighbour : {std::fabs(v) + step, std::fabs(v) - below}) {
        const mpq_class other = abs(q - mpq_class(std::copysign(neighbour, v)));
        EXPECT_LE(distance, other) << text;
        if (distance == other) {
            const auto significand = static_cast<std::uint64_t>(std::ldexp(f, 40));
            EXPECT_EQ(significand % 2, 0u) << text << " (a tie goes to the even value)";
        }
    }
}

// The exact value of v rounded half away from zero at the given decimals, as text.
std::string ExactFixed(double v, int decimals) {
    const mpq_class scaled = abs(mpq_class(v)) * PowerOfTen(decimals);
    mpz_class whole = scaled.get_num() / scaled.get_den();
    if (mpq_class(scaled - whole) >= mpq_class(1, 2)) whole += 1;
    std::string digits = whole.get_str();
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    if (v < 0 && whole != 0) digits.insert(0, "-");
    return digits;
}

}  // namespace

TEST(Real48Text, WhatIsANumber) {
    struct Case {
        const char* text;
        bool valid;
        double value;
    } cases[] = {
        {"12.5", true, 12.5}, {"  -12.5  ", true, -12.5}, {".5", true, 0.5},    {"5.", true, 5},
        {"+3e2", true, 300},  {"-2E+1", true, -20},       {"25e-1", true, 2.5}, {"0", true, 0},
        {"-0", true, 0},      {"1e-50", true, 0},  // below the smallest Real48
        {"", false, 0},       {"   ", false, 0},          {".", false, 0},      {"-", false, 0},
        {"e5", false, 0},     {"1e", false, 0},           {"1e+", false, 0},    {"1.2.3", false, 0},
        {"12a", false, 0},    {"- 5", false, 0},          {"1 2", false, 0},    {"0x10", false, 0},
        {"inf", false, 0},    {"nan", false, 0},          {"1,5", false, 0},    {"++1", false, 0},
        {"1e2.5", false, 0},
    };
    for (const Case& c : cases) {
        Real48 value = 99;
        EXPECT_EQ(ParseReal48(c.text, value), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(value.ToDouble(), c.value) << '"' << c.text << '"';
    }
    Real48 value;
    EXPECT_TRUE(ParseReal48("1e39", value));  // beyond the range: the largest value
    EXPECT_EQ(value, Real48Max());
    EXPECT_TRUE(ParseReal48("-1e999999", value));
    EXPECT_EQ(value, -Real48Max());
}

TEST(Real48Text, ReadsTheNearestValue) {
    // 1 + 2^-40 lies halfway between 1 and the next Real48; 1 + 3 * 2^-40 halfway above that.
    const std::string halfway = "1.0000000000009094947017729282379150390625";
    const std::string threeHalves = "1.0000000000027284841053187847137451171875";
    std::vector<std::string> texts = {
        "0.1",    "0.01",        "1e-2",      "3.3333333333333333", "9.995",
        halfway,  halfway + "1", threeHalves, "-" + halfway + "1",  "123456789012.345678",
        "1.7e38", "3e-39"};
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        std::string text = std::to_string(random() % 1000000000);
        const auto point = static_cast<std::size_t>(random() % 9);
        text.insert(text.size() - std::min(text.size(), point), ".");
        if (text[0] == '.') text.insert(0, "0");
        text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        if (random() % 2) text.insert(0, "-");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        Real48 value;
        ASSERT_TRUE(ParseReal48(text, value)) << text;
        const mpq_class exact = ExactDecimal(text);
        if (exact == 0) continue;
        ExpectNearest(exact, value, text);
    }
    Real48 value;
    ParseReal48(halfway, value);
    EXPECT_EQ(value.ToDouble(), 1.0);
    ParseReal48(halfway + "1", value);
    EXPECT_EQ(value.ToDouble(), 1.0 + std::ldexp(1.0, -39));
    ParseReal48(threeHalves, value);
    EXPECT_EQ(value.ToDouble(), 1.0 + std::ldexp(1.0, -38));
}

TEST(Real48Text, FixedNotationRoundsTheExactValueHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals, width;
        const char* text;
    } cases[] = {
        {0.125, 2, 0, "0.13"},  {-0.125, 2, 0, "-0.13"},  {2.5, 0, 0, "3"},
        {-2.5, 0, 0, "-3"},     {0.375, 2, 0, "0.38"},    {99.996, 2, 0, "100.00"},
        {-0.001, 2, 0, "0.00"}, {0, 2, 5, " 0.00"},       {-1, 2, 5, "-1.00"},
        {-10, 2, 5, "-10.00"},  {3.25, 1, 8, "     3.3"}, {1e10, 2, 0, "10000000000.00"},
        {0.5, 0, 0, "1"},       {0.4, 0, 0, "0"},         {7, 3, 0, "7.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(Real48::FromDouble(c.value), c.decimals, c.width), c.text) << c.value;
    // 9.995 and 2.675 are stored a little off; the digits follow the stored value.
    for (const double v : {9.995, 2.675, 1.005, -0.045, 1e30, 1.7e38, 3e-39}) {
        const Real48 r = Real48::FromDouble(v);
        EXPECT_EQ(FormatFixed(r, 2), ExactFixed(r.ToDouble(), 2)) << v;
    }
    std::mt19937_64 random(12);
    for (int i = 0; i < 3000; ++i) {
        const double v = std::ldexp(static_cast<double>(random() % (1ULL << 40)),
                                    static_cast<int>(random() % 60) - 70);
        const Real48 r = Real48::FromDouble(random() % 2 ? v : -v);
        const int decimals = static_cast<int>(random() % 8);
        ASSERT_EQ(FormatFixed(r, decimals), ExactFixed(r.ToDouble(), decimals)) << v;
    }
    EXPECT_EQ(FormatFixed(Real48Max(), 0), ExactFixed(Real48Max().ToDouble(), 0));
}

}  // namespace kit
