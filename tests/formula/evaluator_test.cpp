#include "formula/evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/real80_math.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator_internals.h"
#include "formula/formula_fixture.h"
#include "support/real80_literal.h"

namespace formula {

using console::operator""_cp;

using core::NewNumberCell;
using core::Real80;
using core::sheet;

namespace {

// A small sheet around A1:
//   A1 empty, A2 10, A3 20, B1 2, C1 3, D1 formula B1+C1 holding 5, E1 text,
//   F1 number 7 marked in error, G1 formula marked in error, I1 a stored NaN, J1 infinity.
class EvaluatorTest : public FormulaSheetTest {
  protected:
    void SetUp() override {
        FormulaSheetTest::SetUp();
        InitFormulaEngine();
        ASSERT_TRUE(NewNumberCell(1, 2, 10));
        ASSERT_TRUE(NewNumberCell(1, 3, 20));
        ASSERT_TRUE(NewNumberCell(2, 1, 2));
        ASSERT_TRUE(NewNumberCell(3, 1, 3));
        ASSERT_TRUE(core::NewFormulaCell(4, 1, "B1+C1", 5));
        ASSERT_TRUE(core::NewTextCell(5, 1, "Total"));
        ASSERT_TRUE(NewNumberCell(6, 1, 7));
        core::SetRecordStatus(core::CellAt(6, 1), 1);
        ASSERT_TRUE(core::NewFormulaCell(7, 1, "1/0", 9));
        core::SetRecordStatus(core::CellAt(7, 1), 1);
        ASSERT_TRUE(NewNumberCell(9, 1, core::DefaultNaN()));
        ASSERT_TRUE(NewNumberCell(10, 1, core::Infinity()));
        sheet.lastColumn = 10;
        sheet.lastRow = 3;
    }
};

struct Case {
    const char* text;
    Real80 value;
    EvalCode code;
};

void ExpectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        Evaluation e = EvaluateFormula(c.text);
        EXPECT_EQ(e.code, c.code) << c.text;
        EXPECT_EQ(e.value, c.value) << c.text;
    }
}

std::string Nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '(') + inner +
           std::string(static_cast<std::size_t>(depth), ')');
}

TEST_F(EvaluatorTest, PrecedenceAndAssociativity) {
    ExpectCases({
        {"2+3", 5, 1},
        {"2+3*4", 14, 1},
        {"(2+3)*4", 20, 1},
        {"10-4-3", 3, 1},
        {"100/10/5", 2, 1},
        {"12/4*3", 9, 1},
        {"2^3^2", 512, 1},
        {"2*3^2", 18, 1},
        {"-2^2", 4, 1},
        {"2*-3", -6, 1},
        {"2--3", 5, 1},
        {"2^-1", 0.5_r80, 1},
        {"-(2+3)", -5, 1},
        {"-SQRT(4)*3", -6, 1},
        {"  2 +\t3", 0, 0},  // only blanks separate tokens
        {"  2 +  3 * 4  ", 14, 1},
    });
}

TEST_F(EvaluatorTest, SyntaxErrors) {
    using namespace std::string_literals;
    const std::initializer_list<std::string> texts = {
        "", "   ", "Total", "--3", "+5", "2+", "2*", "2^", "(2", "2)", "()", "2 3", "2(3)", "SIN 1",
        "SQRT4", "ABS", "SQRT()", "SQRT(1,2)", "FOO(1)", "1,5", "1.2.3", ".", "..5", "A", "A0",
        "A101", "AY1", "A1000", "A1B1", "A1:", "A1:5", ":A1", "A1:A2:A3", "2:3", "1E12345", "5E5E5",
        "1+\0002"s,  // a NUL byte
        // Danish letters are letters but name no column and no function.
        std::string("æ1"_cp), std::string("Aø1"_cp),
        // A syntax error wins over a numeric error found on the way.
        "1/0+", "E1+"};
    for (const std::string& text : texts) {
        Evaluation e = EvaluateFormula(text);
        EXPECT_EQ(e.code, 0) << text;
        EXPECT_EQ(e.value, 0) << text;
    }
}

TEST_F(EvaluatorTest, NumberLiterals) {
    ExpectCases({
        {".5", 0.5_r80, 1},
        {".5*2", 1, 1},
        {"5.", 5, 1},
        {"1E5", 100000, 1},
        {"1e-2", 0.01_r80, 1},
        {"1.5E+3", 1500, 1},
        {"1E0005", 100000, 1},  // four exponent digits
        {"0.1", 0.1_r80, 1},
        {"1E4932", 1E4932_r80, 1},
        {"1E-4998", 0, 1},  // too small for Real80: becomes 0
        {"1E", 0, 5},
        {"1E+", 0, 5},
        {"2E-", 0, 5},
        {"1E4933", 0, 5},  // too large
        {"1E4999", 0, 5},  // exponent out of range
        {"1E-4999", 0, 5},
        {"0E4999", 0, 5},
    });
}

// Literals convert to the nearest Real80, exactly as the C library's correctly rounded
// conversion does, whether or not they take the short route.
TEST_F(EvaluatorTest, LiteralsConvertToTheNearestValue) {
    for (const char* text :
         {"0.1", "0.3", "123.456", "9007199254740993", "18446744073709551615",
          "1234567890123456789", "12345678901234567890", "9999999999999999999.5",
          "3.14159265358979323846264338327950288", "1E27", "1E28", "1E-27", "1E-28",
          "123456789E-30", "0.000000000000000000000000000001", "4.9E-324", "3.6E-4951",
          "1.18973149535723176502E4932", "2.718281828459045235360287471352662497757"}) {
        Real80 expected;
        ASSERT_TRUE(core::ParseDecimal(text, expected));
        Evaluation e = EvaluateFormula(text);
        EXPECT_EQ(e.code, 1) << text;
        EXPECT_TRUE(core::Identical(e.value, expected)) << text;
    }
}

// Every literal of up to four digits and points, and random longer ones with exponents, read
// as the full decimal reader reads them, or as errors where the exponent is out of range.
TEST_F(EvaluatorTest, LiteralsReadAsTheDecimalReaderReadsThem) {
    auto expect = [](const std::string& text) {
        const std::size_t e = text.find('E');
        const bool exponentFits =
            e == std::string::npos || std::abs(std::atoi(text.c_str() + e + 1)) < 4999;
        Real80 expected = 0;
        const bool finite = core::ParseDecimal(text, expected) && core::IsFinite(expected);
        const Evaluation result = EvaluateFormula(text);
        if (exponentFits && finite) {
            EXPECT_EQ(result.code, 1) << text;
            EXPECT_TRUE(core::Identical(result.value, expected)) << text;
        } else {
            EXPECT_EQ(result.code, 5) << text;
        }
    };
    const std::string symbols = "0123456789.";
    for (int length = 1; length <= 4; ++length) {
        int count = 1;
        for (int i = 0; i < length; ++i) count *= 11;
        for (int n = 0; n < count; ++n) {
            std::string text;
            for (int i = 0, rest = n; i < length; ++i, rest /= 11) text += symbols[rest % 11];
            if (std::count(text.begin(), text.end(), '.') == 0 ||
                (std::count(text.begin(), text.end(), '.') == 1 && text != "."))
                expect(text);
        }
    }
    std::mt19937 random(4999);
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 4 == 0 ? random() % 4 : 0, '0');  // leading zeros at times
        const int digits = 1 + static_cast<int>(random() % 24);
        const int point = static_cast<int>(random() % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3 != 0) {
            text += "E";
            text += "+-"[random() % 2];
            const int exponent = random() % 8 == 0 ? static_cast<int>(random() % 9999)
                                                   : static_cast<int>(random() % 60);
            text += std::to_string(exponent);
        }
        expect(text);
    }
}

TEST_F(EvaluatorTest, References) {
    ExpectCases({
        {"A1+1", 1, 2},  // empty cell
        {"a1+1", 1, 2},
        {"B1*C1", 6, 2},
        {"D1*2", 10, 2},  // a formula contributes its stored value
        {"AX100", 0, 2},
        {"A002+A03", 30, 2},
        {"E1", 0, 6},  // text
        {"F1", 0, 6},  // number in error
        {"G1+1", 0, 6},
        {"I1", 0, 6},  // damaged stored values are errors, never passed on
        {"J1-J1", 0, 6},
        {"1/0*E1", 0, 5 + 1},
    });
}

TEST_F(EvaluatorTest, Ranges) {
    ExpectCases({
        {"A1:A3", 30, 2},
        {"B1:D1", 10, 2},
        {"A2:A2", 10, 2},
        {"-A1:A3", -30, 2},
        {"2*A1:A3+1", 61, 2},
        {"B1:E1", 0, 6},  // runs over a text cell
        {"A3:A1", 0, 0},
        {"D1:B1", 0, 0},
        {"A1:B2", 0, 0},
        {"-A3:A1", 0, 0},
    });
}

TEST_F(EvaluatorTest, Functions) {
    ExpectCases({
        {"ABS(-3)", 3, 1},
        {"ATAN(1)", core::Atan(1), 1},
        {"COS(0)", 1, 1},
        {"SIN(1)", core::Sin(1), 1},
        {"EXP(1)", core::Exp(1), 1},
        {"LN(2)", core::Ln(2), 1},
        {"SQRT(4)", 2, 1},
        {"SQRT(0)", 0, 1},
        {"SQR(4)", 16, 1},
        {"SQR(-1E2466)", 1E2466_r80 * 1E2466_r80, 1},
        {"ROUND(2.5)", 2, 1},
        {"ROUND(3.5)", 4, 1},
        {"ROUND(-2.5)", -2, 1},
        {"ROUND(1E9)", 1E9_r80, 1},
        {"TRUNC(-2.7)", -2, 1},
        {"TRUNC(2.7)", 2, 1},
        {"ABSB1", 0, 0},  // ABS is a function name before B1 is a reference
        {"AB1", 0, 2},
        {"SQRT(SQR(3))+LN(EXP(0))", 3, 1},
    });
}

TEST_F(EvaluatorTest, ErrorDomains) {
    ExpectCases({
        {"1/0", 0, 5},
        {"1/(2-2)", 0, 5},
        {"0/5", 0, 1},
        {"LN(0)", 0, 5},
        {"LN(-1)", 0, 5},
        {"SQRT(-1)", 0, 5},
        {"EXP(11357)", 0, 5},
        {"EXP(-11357)", 0, 5},
        {"ROUND(2E9)", 0, 5},
        {"ROUND(-1000000001)", 0, 5},
        {"TRUNC(-2E9)", 0, 5},
        {"SQR(1.1E2466)", 0, 5},
        {"0^-1", 0, 5},
        {"(-8)^(1/3)", 0, 5},
        {"0^0.5", 0, 5},
        {"10^5000", 0, 5},   // b ln a beyond 11356
        {"0.1^5000", 0, 5},  // and below -11356
        {"B1/A1", 0, 6},
    });
    EXPECT_EQ(EvaluateFormula("EXP(11356)").code, 1);
}

TEST_F(EvaluatorTest, Powers) {
    ExpectCases({
        {"0^0", 1, 1},
        {"0^3", 0, 1},
        {"(-2)^3", -8, 1},
        {"(-2)^2", 4, 1},
        {"2^-2", 0.25_r80, 1},
        {"2^100", 1267650600228229401496703205376.0_r80, 1},
        {"(-1)^1E4000", 1, 1},  // a whole exponent beyond 2^64
        {"(-1)^(1E19+1)", -1, 1},
        {"(-1)^9223372036854775809", -1, 1},  // 2^63 + 1
        {"2^0.5", core::Exp(0.5_r80 * core::Ln(2)), 1},
    });
}

// Repeated squaring multiplies in one fixed order, which decides the last bits: 3.3^7 is
// (1 * x) * x^2 * x^4, not x * x * ... * x and not the library's pow.
TEST_F(EvaluatorTest, IntegerPowerMultipliesInItsOrder) {
    const Real80 x = 3.3_r80, x2 = x * x, x4 = x2 * x2;
    const Real80 expected = x * x2 * x4;
#ifdef TAVLEKALK_REAL80_HARDWARE
    const long double libraryPower = std::pow(3.3L, 7);
    std::uint8_t bytes[sizeof(long double)];
    std::memcpy(bytes, &libraryPower, sizeof bytes);
    ASSERT_NE(expected, Real80::FromBytes(bytes));
#endif
    ASSERT_NE(expected, x * x * x * x * x * x * x);
    ExpectCases({{"3.3^7", expected, 1}, {"3.3^-7", 1 / expected, 1}});
}

// No infinity and no NaN ever comes out: an overflow anywhere is a numeric error.
TEST_F(EvaluatorTest, OverflowIsANumericError) {
    ExpectCases({
        {"1E4932*10", 0, 5},
        {"1E4932+1E4932", 0, 5},
        {"-1E4932-1E4932", 0, 5},
        {"1E4932/1E-10", 0, 5},
        {"1E2466*1E2467", 0, 5},
        {"SQR(SQR(1E2466))", 0, 5},
        {"2^16383", 0, 5},  // the squaring after the last exponent bit overflows
        {"10^4900", 0, 5},
        {"2^-16000", 0, 5},
        {"B1*1E4932", 0, 6},
        {"A2:A3*1E4932", 0, 6},
    });
    Evaluation e = EvaluateFormula("SIN(1E4000)+COS(-1E4932)");
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(core::IsFinite(e.value));
}

TEST_F(EvaluatorTest, StackHoldsTwentyEntries) {
    ExpectCases({
        {Nested(17, "7").c_str(), 7, 1},
        {Nested(18, "7").c_str(), 0, 0},
        {"1^1^1^1^1^1^1^1^1^2", 1, 1},  // ten operands: twenty entries
        {"1^1^1^1^1^1^1^1^1^1^2", 0, 0},
    });
    // A negated range takes four entries.
    ExpectCases({
        {Nested(15, "-A2:A3").c_str(), -30, 2},
        {Nested(16, "-A2:A3").c_str(), 0, 0},
    });
}

// The overflow is shown as an error message that waits for a key; a formula that fits shows
// nothing.
TEST_F(EvaluatorTest, StackOverflowIsReportedByTheResult) {
    const Evaluation fits = EvaluateFormula(Nested(17, "7"));
    EXPECT_FALSE(fits.stackOverflow);
    EXPECT_EQ(fits.code, 1);
    EXPECT_EQ(fits.value, 7);
    const Evaluation deep = EvaluateFormula(Nested(18, "7"));
    EXPECT_TRUE(deep.stackOverflow);
    EXPECT_EQ(deep.code, 0);
    EXPECT_FALSE(EvaluateFormula("1+").stackOverflow);  // an ordinary syntax error
}

TEST_F(EvaluatorTest, OnlyTheFirst79CharactersCount) {
    ExpectCases({
        {(std::string(76, ' ') + "1+2+").c_str(), 3, 1},
        {(std::string(77, ' ') + "1+5").c_str(), 0, 0},
    });
}

TEST(ParseCellRef, ReadsReferencesAtAPosition) {
    struct RefCase {
        std::string_view text;
        int position;
        CellRefMatch expected;
    };
    const RefCase cases[] = {
        {"A1", 1, {true, 1, 1, 2}},       {"A007", 1, {true, 1, 7, 4}},
        {"Z100", 1, {true, 26, 100, 4}},  {"AA1", 1, {true, 27, 1, 3}},
        {"AX100", 1, {true, 50, 100, 5}}, {"b7", 1, {true, 2, 7, 2}},
        {"A1000", 1, {true, 1, 100, 4}},  {"A1B", 1, {true, 1, 1, 2}},
        {"X+B12", 3, {true, 2, 12, 3}},   {"1E5", 2, {true, 5, 5, 2}},
        {"AY1", 1, {false, 0, 0, 0}},     {"BA1", 1, {false, 0, 0, 0}},
        {"A0", 1, {false, 0, 0, 0}},      {"A000", 1, {false, 0, 0, 0}},
        {"A101", 1, {false, 0, 0, 0}},    {"A", 1, {false, 0, 0, 0}},
        {"AB", 1, {false, 0, 0, 0}},      {"A 1", 1, {false, 0, 0, 0}},
        {"1A", 1, {false, 0, 0, 0}},      {"Æ1"_cp, 1, {false, 0, 0, 0}},
        {"A1", 0, {false, 0, 0, 0}},      {"A1", 3, {false, 0, 0, 0}},
    };
    for (const RefCase& c : cases) {
        CellRefMatch m = ParseCellRef(c.text, c.position);
        EXPECT_EQ(m.found, c.expected.found) << c.text;
        if (!c.expected.found) continue;
        EXPECT_EQ(m.column, c.expected.column) << c.text;
        EXPECT_EQ(m.row, c.expected.row) << c.text;
        EXPECT_EQ(m.length, c.expected.length) << c.text;
    }
}

TEST(TextHelpers, DigitCountAndUpperCase) {
    EXPECT_EQ(DigitCount(1), 1);
    EXPECT_EQ(DigitCount(9), 1);
    EXPECT_EQ(DigitCount(10), 2);
    EXPECT_EQ(DigitCount(99), 2);
    EXPECT_EQ(DigitCount(100), 3);
    EXPECT_EQ(UpperCaseText("a1+sqrt(b2) æøå"_cp), std::string("A1+SQRT(B2) æøå"_cp));
}

}  // namespace

namespace {

// The compiled form holds the steps and constants the parser's rules append, whichever way the
// text was compiled, and the same marks.
void ExpectParserSteps(const std::string& text, const CompiledFormula& program) {
    static engine::FormulaBuilder parsed;
    engine::CompileWithParser(text, parsed);
    const engine::EvaluatorState& marks = engine::evaluator;
    EXPECT_EQ(program.code, marks.syntaxError ? 0 : marks.hasReference ? 2 : 1) << text;
    EXPECT_EQ(program.stackOverflow, marks.stackOverflow) << text;
    EXPECT_EQ(program.literalError, !marks.syntaxError && marks.numericError) << text;
    ASSERT_EQ(program.ops.size(), static_cast<std::size_t>(parsed.opCount)) << text;
    for (int i = 0; i < parsed.opCount; ++i)
        EXPECT_EQ(std::memcmp(&program.ops[i], &parsed.ops[i], sizeof(CompiledStep)), 0)
            << text << " step " << i;
    ASSERT_EQ(program.constants.size(), static_cast<std::size_t>(parsed.constantCount)) << text;
    for (int i = 0; i < parsed.constantCount; ++i)
        EXPECT_TRUE(core::Identical(program.constants[i], parsed.constants[i])) << text;
}

// The compiled form must give exactly what the text gives over the sheet's values: the same 80
// bits and code.
void ExpectSameCompiledOver(const std::string& text, CellValues& values) {
    static FormulaStore store;
    store.Clear();
    CompiledFormula program;
    ASSERT_TRUE(CompileFormula(text, program, store));
    ExpectParserSteps(text, program);
    const Evaluation direct = EvaluateFormula(text);
    const Evaluation compiled = EvaluateCompiled(program, values);
    EXPECT_EQ(compiled.code, direct.code) << text;
    EXPECT_EQ(compiled.stackOverflow, direct.stackOverflow) << text;
    EXPECT_EQ(std::memcmp(&compiled.value, &direct.value, 10), 0) << text;
}

void ExpectSameCompiled(const std::string& text) {
    static CellValues values;
    LoadCellValues(values);
    ExpectSameCompiledOver(text, values);
}

}  // namespace

TEST_F(EvaluatorTest, CompiledFormsGiveTheSameBitsAndCodes) {
    for (const char* text : {"1+2*3",        "2^3^2",       "-2^2",
                             "B1-C1-D1",     "A2/3",        "1/3+1/3+1/3",
                             "A1:A3",        "A3:A1",       "B1:D1",
                             "A1:B2",        "B1:B1",       "E1",
                             "E1+1",         "F1*0",        "G1",
                             "I1",           "J1",          "1/0",
                             "1/(B1-2)",     "0^0",         "(-8)^(1/3)",
                             "2^-1074",      "SQRT(-1)",    "LN(0)",
                             "EXP(11357)",   "SQR(1E2467)", "ROUND(2.5)+ROUND(-2.5)",
                             "TRUNC(-0.5)",  "ATAN(1)*4",   "SIN(1E30)+COS(A2)",
                             "ABS(-B1)^0.5", "1E4999",      "1E-4998",
                             ".5+5.",        "1.5E3*2",     "1++2",
                             "(1",           "1)",          "",
                             "   ",          "sqrt(a2)",    "A1 B1",
                             "a1a1",         "AY1",         "A0",
                             "A101",         "SQRTA2",      "A1:A2:A3",
                             "1E+",          "1.2.3",       "Total"})
        ExpectSameCompiled(text);
    // Cells and ranges divided by a constant, functions of functions, and those added or
    // subtracted in the same step, with their errors and overflows.
    for (const char* text :
         {"1-B1/3", "F1+C1/0", "E1/2", "-F1/3", "2+(A2:A3)/4", "1-(B1:D1)/0",
          "1-(B1:D1)/1E-4930", "SQRT(ABS(B1))", "1+SQRT(ABS(F1))-ABS(C1)/9", "2-LN(SQRT(B1))",
          "SQRT(SQRT(-B1))", "1+ABS(G1)/2", "1-ABS(E1)/2", "ABS(F1)/0", "3-LN(ABS(A1))",
          "1E4900-B1/1E-100", "1E4900+EXP(LN(A2))", "(A2:A3)/2*B1", "B1/2^2"})
        ExpectSameCompiled(text);
    // A function's or a power's error followed by more steps, which compute on with its 0.
    for (const char* text :
         {"LN(0)+SIN(B1)", "1/LN(1)", "SQRT(-1)^2", "EXP(11357)*0", "LN(A2-A2)/2+1",
          "(-8)^(1/3)*0-1", "ROUND(1E10)+ABS(B1)/3", "1-LN(ABS(E1))/2", "2-LN(-B1)/0",
          "SQRT(LN(0))+1", "0^-1+C1", "TRUNC(-2E9)-(A2:A3)/2"})
        ExpectSameCompiled(text);
    // Squares on either side of the range where they are a plain product: beyond it the power's
    // own errors (a fourth power that overflows, a logarithm out of range) decide.
    for (const char* text : {"B1^2", "(-B1)^2", "0^2", "-0^2", "1E1200^2", "(-1E-1200)^2",
                             "1E1210^2", "1E1233^2", "1E1234^2", "1E2000^2", "1E-1210^2",
                             "1E-2400^2", "1E-2500^2", "E1^2", "F1^2", "SIN(B1)^2", "2^2^2"})
        ExpectSameCompiled(text);
    // Around the depth where the parser's stack overflows, nested in every way the stack grows.
    for (int depth = 10; depth <= 20; ++depth) {
        std::string functions, powers, sums;
        for (int i = 0; i < depth; ++i) {
            functions += i % 2 == 0 ? "SQRT(" : "ABS(";
            powers += "1^";
            sums += i % 2 == 0 ? "1+2*(" : "-(";
        }
        const std::string closing(static_cast<std::size_t>(depth), ')');
        for (const std::string& text :
             {Nested(depth, "A2"), Nested(depth, "-A2:A3"), Nested(depth, "-B1^2"),
              functions + "A2" + closing, powers + "2", sums + "C1" + closing,
              "1-" + Nested(depth / 2, "2*" + Nested(depth / 2, "B1/C1"))})
            ExpectSameCompiled(text);
    }
    ExpectSameCompiled(std::string(76, ' ') + "1+2+3");
    // Either letter case, blanks between every token, and characters no formula takes where
    // a token begins, inside a reference or after a name.
    for (const char* text :
         {"1.25e-2*b1",   "Sin(a2)^2",      "sqrT(abS(B1))", "ln(1+abs(a2))", "aTaN(c1-3.5)",
          "b1:d1",        " - ( A2 : A3 ) / 2 ", "SIN (A2)",  "2 ^ - 1",       "2*-3",
          "1--1",         "--1",            "-(-1)",         "(((1)))",       "-A2:A3^2",
          "-SIN(A2)^2",   "SIN",            "SIN(",          "ABS()",         "A1:",
          "A1:SIN(1)",    "A1:LN5",         "LN2",           "A1:1",          "()",
          "\x91" "1",     "A\x92" "1",      "A1\x9b",        "SIN\x91(1)",    "1.5E",
          "2E+",          "2e5",            ".",             "1.",            "A001",
          "A0001",        "AX100",          "AX101",         "BA1",           "1+2)",
          "(1+2",         "2^3^2*4",        "2*3^2",         "1-2-3",         "8/4/2",
          "1+2*3-4/5^2"})
        ExpectSameCompiled(text);
    // Numbers around the lengths, exponents and powers of ten read without the decimal reader.
    for (const char* text :
         {"1E-27",     "1e27",      "1E+27",     "1E28",       "5E-28",      "1.5E-26",
          "25E-29",    "1E99",      "1E123",     "1E0012",     "7E01",       "7E-01",
          "1E",        "1E+",       "1E-x",      "1.e2",       ".5E-1",      "0.000000000000000001",
          "123456789012345678",     "1234567890123456789",     "12345678901234567890",
          "12345678901234567.8E9",  "999999999999999999E-18",  "0E5",       "0.0",
          "1.0E0+B1",  "2E-2*A2",   "3E2E2",     "4E2.5",      "6E2A1"})
        ExpectSameCompiled(text);
    // A NUL inside the text is no end of it.
    ExpectSameCompiled(std::string("1+2\0+3", 6));
    ExpectSameCompiled(std::string("A1\0", 3));
}

// Every text of up to four characters that make tokens, and of up to five tokens: the compiled
// steps, marks and results are the parser's.
TEST_F(EvaluatorTest, CompiledFormsOfEveryShortTextMatchTheParser) {
    static CellValues values;
    LoadCellValues(values);
    std::string text;
    const auto all = [&](auto& self, const std::vector<std::string>& pieces, int left) -> void {
        ExpectSameCompiledOver(text, values);
        if (left == 0) return;
        for (const std::string& piece : pieces) {
            text += piece;
            self(self, pieces, left - 1);
            text.resize(text.size() - piece.size());
        }
    };
    all(all, {"1", ".", "E", "A", "2", ":", "(", "-", "^", "*", ")", "+", " ", "S"}, 4);
    all(all, {"1", "B1", "A2:A3", ".5E1", "-", "+", "*", "/", "^", "(", ")", "SIN(", "ABS("}, 5);
}

TEST_F(EvaluatorTest, CompiledFormsOfRandomFormulasMatchTheText) {
    std::mt19937 random(865);
    const char* const pieces[] = {
        "A1",    "A2",   "A3", "B1",  "C1",    "D1",     "E1",    "F1",  "G1",   "I1",   "A1:A3",
        "B1:D1", "1",    "0",  "2.5", "1E300", "1E-300", "SQRT(", "LN(", "EXP(", "SIN(", "ROUND(",
        "ABS(",  "SQR(", "(",  ")",   "+",     "-",      "*",     "/",   "^"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int n = 1 + static_cast<int>(random() % 14);
        for (int k = 0; k < n; ++k) text += pieces[random() % std::size(pieces)];
        ExpectSameCompiled(text);
    }
}

}  // namespace formula
