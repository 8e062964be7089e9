// XLSX export checked by an independent spreadsheet program: Gnumeric's ssconvert recalculates
// the written workbook, and every value must agree with ours to 12 significant digits (an
// error with an error), on a table of formulas for each operator, function, range and rule,
// and on a sheet filled with 5,000 formulas; its number formats show the cells as ours do.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "console/cp865.h"
#include "conversion_fixture.h"
#include "convert/csv_reader.h"
#include "convert/number_text.h"
#include "core/real80_text.h"
#include "formula/recalc.h"

namespace convert {

namespace {

using console::operator""_cp;
using conversion_test::ConversionTest;

core::Real80 Number(const char* text) {
    core::Real80 value{};
    EXPECT_TRUE(core::ParseDecimal(text, value)) << text;
    return value;
}

class Xlsx : public ConversionTest {
  protected:
    // The workbook recalculated by ssconvert, as text: each value as a number with all its
    // digits ("raw"), or as its cell's format shows it.
    static std::vector<std::vector<std::string>> Recalculated(const std::string& xlsx, bool raw) {
        const std::string options = raw ? "-O 'separator=, format=raw' -T Gnumeric_stf:stf_assistant"
                                        : "-O 'separator=, format=preserve' -T Gnumeric_stf:stf_assistant";
        const std::string command = "ssconvert --recalc " + options + " " + xlsx +
                                    " recalculated.csv >ssconvert.log 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "ssconvert (Debian package gnumeric) failed: " << conversion_test::ReadFile("ssconvert.log");
        std::string text = conversion_test::ReadFile("recalculated.csv");
        // Its minus sign is U+2212.
        for (std::size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
        return ReadDelimited(text, ',', 1000, 1000).records;
    }

    // Every formula cell's value against the spreadsheet's.
    static void ExpectSameValues(const std::vector<std::vector<std::string>>& theirs) {
        int compared = 0;
        for (int c = 1; c <= core::sheet.lastColumn; ++c) {
            for (int r = 1; r <= core::sheet.lastRow; ++r) {
                const core::CellRecord* cell = core::CellAt(c, r);
                if (cell == nullptr || core::RecordKind(cell) != core::FormulaCell) continue;
                const std::string where = core::ColumnName(c) + std::to_string(r) + " " +
                                          core::RecordText(cell);
                ASSERT_LT(static_cast<std::size_t>(r - 1), theirs.size()) << where;
                const auto& row = theirs[static_cast<std::size_t>(r - 1)];
                const std::string field =
                    static_cast<std::size_t>(c - 1) < row.size() ? row[static_cast<std::size_t>(c - 1)] : "";
                ++compared;
                if (core::RecordStatus(cell) != 0) {
                    EXPECT_TRUE(field.starts_with("#")) << where << ": " << field;
                    continue;
                }
                const core::Real80 ours = core::RecordValue(cell);
                if (!InDoubleRange(ours)) {  // written as its text
                    EXPECT_EQ(field, ShortestNumberText(ours, false)) << where;
                    continue;
                }
                char* end = nullptr;
                const double value = std::strtod(field.c_str(), &end);
                ASSERT_TRUE(!field.empty() && *end == '\0') << where << ": " << field;
                const double expected = NearestDouble(ours);
                EXPECT_LE(std::fabs(value - expected),
                          1e-12 * std::max(std::fabs(value), std::fabs(expected)) + 1e-300)
                    << where << ": ours " << ShortestNumberText(ours, false) << ", theirs " << field;
            }
        }
        EXPECT_GT(compared, 0);
    }
};

TEST_F(Xlsx, EveryOperatorFunctionRangeAndRuleGivesOurValue) {
    // Operands in column A, a row of numbers in E1:H1.
    const char* const operands[] = {"2", "3", "0", "-8", "2.5", "3.5", "-2.5", nullptr,
                                    nullptr, "1E300", "0.5", "1E2000"};
    for (int r = 1; r <= static_cast<int>(std::size(operands)); ++r)
        if (operands[r - 1] != nullptr) PutNumber(1, r, Number(operands[r - 1]));
    PutText(1, 8, "12");  // a text that looks like a number
    PutText(1, 9, "abc");
    for (int c = 5; c <= 8; ++c) PutNumber(c, 1, c - 4);
    const char* const formulas[] = {
        // operators, precedence and the minus
        "A1+A2", "A1-A2", "A1*A2", "A1/A2", "A1/A3", "A2^A1^A1", "-A1^2", "A1*-A2", "A1--A2",
        "(A1+A2)*(A1-A2)", "A1+A2*A1^A1-A2/A1", "0.1+0.2+A3", "1/0+A1",
        // the power's rules
        "A1^A2", "A3^A3", "A3^0+A1", "A3^-1", "A4^(1/3)", "A3^0.5", "A4^2", "A4^-2", "A1^0.5",
        "A4^A2", "A4^A11", "A3^A1", "A3^(A1-2)",
        // the ten functions and their limits
        "ABS(A4)", "ATAN(A1)", "COS(A1)", "SIN(A1)", "EXP(A1)", "EXP(A3-12000)", "LN(A1)",
        "LN(A3)", "LN(A4)", "ROUND(A5)", "ROUND(A6)", "ROUND(A7)", "ROUND(A1*A5)",
        "ROUND(A1*1E9)", "ROUND(-A5*A1)", "TRUNC(A3-2.7)", "TRUNC(A10)", "TRUNC(A1*5E8)",
        "SQRT(A1)", "SQRT(-A1)", "SQRT(A3)", "SQR(A4)", "SQR(A10)",
        // folded forms: a cell or range over a constant, functions of functions
        "A1/4", "E1:H1/2", "A1:A2/2", "ABS(A4)/2", "SQRT(ABS(A4))", "A1+SQRT(ABS(A4))",
        "A1-E1:H1/2", "A1+ROUND(A5)/2",
        // ranges, and texts and errors read by references
        "E1:H1", "A1:A3", "-A1:A3", "E1:F1+A1:A2", "A8+1", "A9*2", "A8:A9", "A1:A9", "C1/A3+1",
        // values outside the double range on the way, or in the result
        "A10*A10/A10", "A12/A12", "EXP(A3+11000)/EXP(A3+10999)", "EXP(A3+11000)", "A12"};
    for (int i = 0; i < static_cast<int>(std::size(formulas)); ++i)
        PutFormula(3, i + 1, formulas[i]);
    SaveAs("ark");
    ASSERT_TRUE(RunExport("ark.xlsx").succeeded);
    const auto theirs = Recalculated("ark.xlsx", true);
    // Ours, as the export recalculated them.
    ExpectSameValues(theirs);
}

// Formulas over cells of the first columns before them, so that one recalculation pass settles
// them as a spreadsheet does, and no long chain of formulas carries the difference between
// doubles and Real80 into the twelfth digit. The first column's formulas hold numbers alone.
std::string RandomFormula(std::mt19937& random, int column) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const kNumbers[] = {"1.5", "0.25", "3", "7.125", "0.1"};
    const auto ref = [&]() -> std::string {
        if (column == 1) return kNumbers[pick(0, 4)];
        return core::ColumnName(pick(1, std::min(column - 1, 3))) + std::to_string(pick(1, core::kRows));
    };
    const auto term = [&]() -> std::string {
        switch (pick(0, 11)) {
            case 0: return "SIN(" + ref() + ")";
            case 1: return "ATAN(" + ref() + ")";
            case 2: return "SQRT(ABS(" + ref() + "))";
            case 3: return "ROUND(" + ref() + "*7)/7";
            case 4: return "TRUNC(" + ref() + "*3)";
            case 5: return "LN(1+ABS(" + ref() + "))";
            case 6: return "EXP(-ABS(" + ref() + "))";
            case 7: return "SQR(COS(" + ref() + "))";
            case 8: return ref() + "/3";
            case 9: return "ABS(" + ref() + ")^0.5";
            case 10: {
                if (column == 1) return "0.25";
                const int c = pick(1, std::min(column - 1, 3)), first = pick(1, core::kRows - 10);
                const std::string name = core::ColumnName(c);
                return name + std::to_string(first) + ":" + name + std::to_string(first + 9) + "/10";
            }
            default: return "-" + ref() + "*0.3";
        }
    };
    std::string text = term();
    for (;;) {
        static const char* const kOperators[] = {"+", "-", "*", "/2+", "/4-"};
        std::string next = std::string(kOperators[pick(0, 4)]) + term();
        if (text.size() + next.size() > core::kMaxTextLength) return text;
        text += next;
    }
}

TEST_F(Xlsx, AFilledSheetOf5000FormulasGivesOurValues) {
    std::mt19937 random(21);
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) PutFormula(c, r, RandomFormula(random, c));
    SaveAs("ark");
    ASSERT_TRUE(RunExport("ark.xlsx").succeeded);
    ExpectSameValues(Recalculated("ark.xlsx", true));
}

TEST_F(Xlsx, NumberFormatsShowTheCellsAsOursDo) {
    struct Case {
        const char* value;
        core::CellFormat format;
        const char* shown;
    };
    const Case cases[] = {
        {"1234567.891", 0x62, "1,234,567.89"}, {"-1234", 0x60, "-1,234"},
        {"3.14159", 0x42, "3.14"},             {"2.5", 0x40, "3"},
        {"0.125", 0x02, "0.13"},               {"1234.5", 0x52, "1.2E+0003"},
        {"0.00042", 0x45, "0.00042"},          {"12", 0x48, "12.00000000"},
    };
    for (int r = 1; r <= static_cast<int>(std::size(cases)); ++r) {
        PutNumber(1, r, Number(cases[r - 1].value));
        core::sheet.formats[1][r] = cases[r - 1].format;
        PutFormula(2, r, ("A" + std::to_string(r)).c_str());
        core::sheet.formats[2][r] = cases[r - 1].format;
    }
    PutText(3, 1, "Blåbær"_cp);
    core::sheet.columnWidths[4] = 20;
    core::sheet.columnWidths[5] = 3;
    SaveAs("ark");
    ASSERT_TRUE(RunExport("ark.xlsx").succeeded);
    const auto shown = Recalculated("ark.xlsx", false);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t r = 0; r < std::size(cases); ++r) {
        SCOPED_TRACE(cases[r].value);
        ASSERT_GE(shown[r].size(), 2u);
        EXPECT_EQ(shown[r][0], cases[r].shown);
        EXPECT_EQ(shown[r][1], cases[r].shown);
    }
    EXPECT_EQ(shown[0][2], "Blåbær");

    // The column widths, in Gnumeric's own file.
    ASSERT_EQ(std::system("ssconvert -T Gnumeric_XmlIO:sax:0 ark.xlsx ark.xml >/dev/null 2>&1"), 0);
    const std::string xml = conversion_test::ReadFile("ark.xml");
    const auto unit = [&](int column) {
        const std::string tag = "<gnm:ColInfo No=\"" + std::to_string(column - 1) + "\" Unit=\"";
        const std::size_t at = xml.find(tag);
        return at == std::string::npos ? 0.0 : std::strtod(xml.c_str() + at + tag.size(), nullptr);
    };
    // The widths are 10, 20 and 3 characters, whatever a character's size and the margin.
    ASSERT_GT(unit(1) - unit(5), 0);
    EXPECT_NEAR((unit(4) - unit(1)) / (unit(1) - unit(5)), 10.0 / 7.0, 0.01);
}

}  // namespace

}  // namespace convert
