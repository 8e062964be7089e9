/*
 * Checks how cell contents become display text and colour: numbers in fixed and exponent form,
 * text, formulas, error marks, spilled text, column headers and the small padding helpers. The
 * tests share the global sheet, so the fixture resets it around each test and the table-driven
 * tests empty their one position after each case. The table tests write width, format or view into
 * the sheet, create a cell, and compare what CellDisplayText returns for grid or status mode. One
 * test instead runs the digit generator twice per value, once along each of its two paths, and
 * demands equal text.
 */
#include "formula/cell_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cell_store.h"
#include "formula/formula_fixture.h"
#include "support/real80_literal.h"

namespace formula {

using core::ColumnHeader;
using core::FormulaCell;
using core::IntToText;
using core::NewTextCell;
using core::NumberCell;
using core::PadRight;
using core::Real80;
using core::sheet;
using core::TextCell;

namespace {

// Widths, formats and the formula view live in the global sheet, so whatever one test sets there
// would reach the next without the resets. Several tests also count on the column width of 10 that
// holds after SetUp.
class CellFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::InitCellStore();
        core::ResetSheet();
    }
    void TearDown() override {
        DeleteAllCells();
        core::ResetSheet();
    }
};

// Grid text fills the column exactly, padded or cut to its width. Status text of a number, text or
// formula is not padded, and numbers in it take 8 decimals whatever the format says.
constexpr auto kGrid = DisplayMode::Grid;
constexpr auto kStatus = DisplayMode::Status;

// 2^exponent * (the 64-bit significand) built exactly, for values no double can hold.
Real80 Exact(unsigned long long significand, int exponent) {
    // Only the binary exponent changes, so no decimal conversion can round the value: Exact(1,
    // -10) is exactly 0.0009765625.
    return core::ScaleB(Real80(significand), exponent);
}

struct NumberCase {
    const char* what;
    Real80 value;
    // The cases show the bits: 0x40 justifies right, 0x20 adds thousands separators, 0x10 selects
    // the exponent form and the low four bits give the decimals. So 0x62 is right-justified with
    // separators and 2 decimals, and 0x4F has 15 decimals.
    core::CellFormat format;
    // In exponent form the width also sets the precision: width - 8 digits, at least 2 and at most
    // 18. Width 12 gives 4 digits, so 1234.5 shows as 1.235E+0003; width 8 still makes 2 digits
    // and the text is then cut.
    int width;
    DisplayMode mode;
    std::string text;
};

// Digits are rounded half up to 18 significant ones first, and the rest are zeros: 2^64 - 1 =
// 18446744073709551615 shows as 18446744073709551600. From 1E36 on, a fixed format gives way to
// the scientific form, in status mode too. A negative value that rounds to zero keeps its sign,
// while negative zero itself shows none.
TEST_F(CellFormatTest, NumberCellsRenderByFormatWidthAndMode) {
    const std::vector<NumberCase> cases = {
        {"thousands, right, 2 decimals", 1234567.891_r80, 0x62, 14, kGrid, "  1,234,567.89"},
        {"cut to the leftmost characters", 1234567.891_r80, 0x62, 10, kGrid, "1,234,567."},
        {"negative with separators", -1234, 0x60, 10, kGrid, "    -1,234"},
        {"no separator after the sign", -123456, 0x60, 10, kGrid, "  -123,456"},
        {"short negative keeps no comma", -123, 0x60, 10, kGrid, "      -123"},
        {"separators in left-justified decimals", 1234.5_r80, 0x21, 10, kGrid, "1,234.5   "},
        {"carry adds a group", 999999.996_r80, 0x62, 12, kGrid, "1,000,000.00"},
        {"default format", 3.14159_r80, 0x42, 10, kGrid, "      3.14"},
        {"left-justified", 3.14159_r80, 0x02, 10, kGrid, "3.14      "},
        {"half up at 0 decimals", 2.5_r80, 0x40, 10, kGrid, "         3"},
        {"half up at 2 decimals", 0.125_r80, 0x42, 10, kGrid, "      0.13"},
        {"half up at 0 decimals below one", 0.5_r80, 0x40, 5, kGrid, "    1"},
        {"negative rounds to zero keeps sign", -0.001_r80, 0x42, 10, kGrid, "     -0.00"},
        {"negative zero is zero", -0.0_r80, 0x42, 10, kGrid, "      0.00"},
        {"1.005 is 1.00500000000000000 at 18 digits", 1.005_r80, 0x42, 6, kGrid, "  1.01"},
        {"8 decimals", 2.0_r80 / 3, 0x48, 12, kGrid, "  0.66666667"},
        {"15 decimals", Exact(1, -10), 0x4F, 20, kGrid, "   0.000976562500000"},
        {"15 decimals just below 1E36", NextDown(1e36_r80), 0x6F, 65, kGrid,
         "1,000,000,000,000,000,000,000,000,000,000,000,000.000000000000000"},
        {"exponent width 10", 1234.5_r80, 0x52, 10, kGrid, " 1.2E+0003"},
        {"exponent width 12", 1234.5_r80, 0x52, 12, kGrid, " 1.235E+0003"},
        {"exponent of zero", 0, 0x52, 10, kGrid, " 0.0E+0000"},
        {"exponent of negative zero", -0.0_r80, 0x52, 10, kGrid, " 0.0E+0000"},
        {"negative exponent", 0.00042_r80, 0x52, 12, kGrid, " 4.200E-0004"},
        {"exponent cut in a narrow column", 1234.5_r80, 0x52, 8, kGrid, " 1.2E+00"},
        {"exponent ignores separators and decimals", 1234.5_r80, 0x7F, 12, kGrid, " 1.235E+0003"},
        {"exponent left-justified is already w wide", -1234.5_r80, 0x12, 12, kGrid, "-1.235E+0003"},
        {"exponent rounding carries into the exponent", 9.96_r80, 0x52, 10, kGrid, " 1.0E+0001"},
        {"exponent at most 18 digits", 2.0_r80 / 3, 0x52, 30, kGrid, "     6.66666666666666667E-0001"},
        {"status mode: 8 decimals, no padding", 3.14159_r80, 0x02, 10, kStatus, "3.14159000"},
        {"status mode ignores exponent", 1234.5_r80, 0x52, 10, kStatus, "1234.50000000"},
        // Values only an 80-bit real holds.
        {"20-digit integer to 18 digits", 12345678901234567891.0_r80, 0x40, 20, kGrid,
         "12345678901234567900"},
        {"tie at the 19th digit rounds up", 1000000000000000005.0_r80, 0x40, 19, kGrid,
         "1000000000000000010"},
        {"negative tie rounds away from zero", -1000000000000000005.0_r80, 0x40, 20, kGrid,
         "-1000000000000000010"},
        {"2^64 - 1", Exact(0xFFFFFFFFFFFFFFFFull, 0), 0x40, 20, kGrid, "18446744073709551600"},
        {"1 + 2^-63 is 1 at 18 digits", Exact(0x8000000000000001ull, -63), 0x48, 10, kGrid,
         "1.00000000"},
        {"digits past the 18th are zeros", 123456789012.345678_r80, 0x48, 21, kStatus,
         "123456789012.34567800"},
        {"just below 1E36 stays fixed", NextDown(1e36_r80), 0x40, 37, kGrid,
         "1000000000000000000000000000000000000"},
        {"1E36 switches to scientific", 1e36_r80, 0x42, 30, kGrid, "     1.00000000000000000E+0036"},
        {"no separators in the scientific form", -1e36_r80, 0x62, 26, kGrid,
         "-1.00000000000000000E+0036"},
        {"scientific in status mode", -1e40_r80, 0x42, 10, kStatus, "-1.00000000000000000E+0040"},
        {"largest value", core::kReal80Max, 0x40, 26, kStatus, " 1.18973149535723177E+4932"},
        {"largest negative in exponent format", -core::kReal80Max, 0x52, 26, kGrid,
         "-1.18973149535723177E+4932"},
        {"smallest subnormal in exponent format", core::kReal80TrueMin, 0x52, 26, kGrid,
         " 3.64519953188247460E-4951"},
        {"smallest subnormal fixed", core::kReal80TrueMin, 0x42, 6, kGrid, "  0.00"},
        {"negative tiny value fixed", -core::kReal80MinNormal, 0x42, 6, kGrid, " -0.00"},
        {"infinity", core::Infinity(), 0x42, 6, kGrid, "   INF"},
        {"negative infinity in exponent format", -core::Infinity(), 0x52, 6,
         kGrid, "  -INF"},
        {"not a number", core::DefaultNaN(), 0x42, 6, kStatus, "NAN"},
        {"19 nines round up to 10^19", 9999999999999999999.0_r80, 0x40, 21, kGrid,
         " 10000000000000000000"},
        {"10^18 exactly", 1e18_r80, 0x40, 20, kGrid, " 1000000000000000000"},
        {"2^-29 at 15 decimals", Exact(1, -29), 0x4F, 20, kGrid, "   0.000000001862645"},
        {"2^-29 in 18 digits", Exact(1, -29), 0x52, 26, kGrid, " 1.86264514923095703E-0009"},
        {"2^-30 in 18 digits", Exact(1, -30), 0x52, 26, kGrid, " 9.31322574615478516E-0010"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.columnWidths[2] = static_cast<std::uint8_t>(c.width);
        sheet.formats[2][3] = c.format;
        ASSERT_TRUE(core::NewNumberCell(2, 3, c.value));
        DisplayText shown = CellDisplayText(2, 3, c.mode);
        EXPECT_EQ(shown.text, c.text);
        // The colour is that of a number even for INF and NAN, which are not treated as cells in
        // error.
        EXPECT_EQ(shown.color, 11);
        // Every case uses the same position, so it is emptied before the next one creates its
        // cell.
        core::DeleteCell(2, 3, false);
    }
}

// Most values take a shorter path to their digits than the big-integer expansion; both give
// the same text for random values on both sides of that path's range, and for decimal-looking
// values and integers.
TEST_F(CellFormatTest, ShortDigitPathAgreesWithTheExpansion) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(13);
    std::vector<Real80> values;
    for (int i = 0; i < 20000; ++i) {
        // The top bit is set so that the shift below, by at most 63, leaves at least 1 and never
        // zero.
        const unsigned long long significand = random() | (1ull << 63);
        const int exponent = static_cast<int>(random() % 160) - 130;  // about 1E-20 .. 1E29
        // The shift varies the number of significant bits from 64 down to 1. It also lowers the
        // value, at the least to 2^-130, well under the range noted above.
        values.push_back(Exact(significand >> (random() % 64), exponent));
        Real80 power = 1;
        for (int k = static_cast<int>(random() % 12); k > 0; --k) power *= 10;
        // The cast to a signed type comes before the subtraction, which would otherwise wrap
        // instead of giving negative numbers. Dividing by 10^0 to 10^11 yields integers and short
        // decimals, such as 123456789 / 10^3 = 123456.789.
        values.push_back(Real80(static_cast<long long>(random() % 2000000000) - 1000000000) /
                         power);
    }
    // The number of digits changes at a power of ten, so each one is tried with its nearest
    // neighbours on both sides.
    for (Real80 tenth = 1e-12_r80; tenth < 1e21_r80; tenth *= 10) {
        values.push_back(tenth);
        values.push_back(NextDown(tenth));
        values.push_back(NextUp(tenth));
    }
    // 26 is the narrowest width that shows all 18 digits in exponent form: sign, digit, point, 17
    // digits and the six characters of the exponent.
    sheet.columnWidths[2] = 26;
    for (Real80 value : values) {
        std::string fast[2], exact[2];
        for (bool shortPath : {true, false}) {
            // The switch outlives the call, so both texts of one path are made before it changes.
            UseShortDigitPath(shortPath);
            std::string* texts = shortPath ? fast : exact;
            texts[0] = FixedNotation(value, 20);
            texts[1] = FormatNumber(value, 2, 0x52, kGrid);
        }
        // The loop ends with the short path off. It is turned on again before the assertions,
        // because a failing ASSERT leaves the test at once and later tests would run with the
        // switch off.
        UseShortDigitPath(true);
        ASSERT_EQ(fast[0], exact[0]) << value.ToDouble();
        ASSERT_EQ(fast[1], exact[1]) << value.ToDouble();
    }
}

TEST_F(CellFormatTest, UnnormalEncodingShowsItsValue) {
    // Exponent of 2^0 with the explicit leading bit clear: the value 0.5, as a file may hold it.
    const std::uint8_t bytes[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
    // The bytes are little-endian: the significand is 0x4000000000000000 = 2^62 and the exponent
    // field 0x3FFF stands for 2^0, so the value is 2^62 / 2^63 = 0.5.
    EXPECT_EQ(FixedNotation(core::Real80FromBytes(bytes), 2), "0.50");
}

// The kind decides which fields count: a text cell ignores value, a number cell ignores text, and
// a formula cell uses both.
struct CellCase {
    const char* what;
    core::CellKind kind;
    std::string text;  // text or formula text
    Real80 value;
    std::uint8_t status;
    bool formulaView;
    core::CellFormat format;
    DisplayMode mode;
    std::string shown;
    std::uint8_t color;
};

// An error mark replaces the content in the grid, left-justified even under a right-justified
// format and also in formula view. In status mode a formula in error still shows its value or its
// text, but a number in error shows the mark there too.
TEST_F(CellFormatTest, CellKindsStatusAndFormulaView) {
    const std::vector<CellCase> cases = {
        {"text follows right-justify", TextCell, "abc", 0, 0, false, 0x42, kGrid, "       abc", 15},
        {"text left-justified", TextCell, "abc", 0, 0, false, 0x02, kGrid, "abc       ", 15},
        {"long text cut to the width", TextCell, "abcdefghijklm", 0, 0, false, 0x42, kGrid,
         "abcdefghij", 15},
        {"text in status mode is unpadded", TextCell, "abc", 0, 0, false, 0x42, kStatus, "abc", 15},
        {"formula value", FormulaCell, "A1+B2", 7.5_r80, 0, false, 0x42, kGrid, "      7.50", 11},
        {"formula text in formula view", FormulaCell, "A1+B2", 7.5_r80, 0, true, 0x02, kGrid,
         "A1+B2     ", 13},
        {"formula text follows right-justify", FormulaCell, "A1+B2", 7.5_r80, 0, true, 0x42, kGrid,
         "     A1+B2", 13},
        {"formula in error", FormulaCell, "1/0", 0, 1, false, 0x42, kGrid, "FEJL!     ", 140},
        {"formula in error in formula view", FormulaCell, "1/0", 0, 1, true, 0x42, kGrid,
         "FEJL!     ", 140},
        {"formula in error, status mode shows the value", FormulaCell, "1/0", 2, 1, false, 0x42,
         kStatus, "2.00000000", 11},
        {"formula in error, status mode in formula view", FormulaCell, "1/0", 2, 1, true, 0x42,
         kStatus, "1/0", 13},
        {"number in error", NumberCell, "", 5, 1, false, 0x42, kGrid, "FEJL!     ", 140},
        {"number in error also in status mode", NumberCell, "", 5, 1, false, 0x42, kStatus,
         "FEJL!     ", 140},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        sheet.formats[1][1] = c.format;
        // The view applies to the whole sheet, so each case sets it, or the previous case's choice
        // would remain.
        sheet.formulaView = c.formulaView;
        bool made = c.kind == TextCell     ? NewTextCell(1, 1, c.text)
                    : c.kind == NumberCell ? core::NewNumberCell(1, 1, c.value)
                                           : core::NewFormulaCell(1, 1, c.text, c.value);
        ASSERT_TRUE(made);
        // The status belongs to the cell's record, so it can be set only once the cell has been
        // created.
        core::SetRecordStatus(core::CellAt(1, 1), c.status);
        DisplayText shown = CellDisplayText(1, 1, c.mode);
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.color, c.color);
        core::DeleteCell(1, 1, false);
    }
}

TEST_F(CellFormatTest, EmptyPositionsAreBlankOrShowTheSpill) {
    EXPECT_EQ(CellDisplayText(4, 4, kGrid).text, "          ");
    EXPECT_EQ(CellDisplayText(4, 4, kGrid).color, 0);
    // An empty position is blank to the full column width even in status mode, unlike a text cell
    // there.
    EXPECT_EQ(CellDisplayText(4, 4, kStatus).text, "          ");

    // A 13-character text in A1 (width 10) spills its last 3 characters into B1.
    ASSERT_TRUE(NewTextCell(1, 1, "abcdefghijklm"));
    core::MarkSpill(1, 1, false);
    EXPECT_EQ(CellDisplayText(1, 1, kGrid).text, "abcdefghij");
    DisplayText spill = CellDisplayText(2, 1, kGrid);
    EXPECT_EQ(spill.text, "klm       ");
    // The spilled part has the colour of text, not the 0 of an empty position.
    EXPECT_EQ(spill.color, 15);
    EXPECT_EQ(CellDisplayText(2, 1, kStatus).text, "          ");  // no spill in status mode

    // Across columns of mixed widths: the offset is the sum of the widths passed.
    sheet.columnWidths[1] = 5;
    sheet.columnWidths[2] = 4;
    // Row 2 keeps this text apart from the spill in row 1. A2 takes 5 characters and B2 the next
    // 4, so C2 starts at offset 5 + 4 = 9 and shows the last three, padded to its width of 10.
    ASSERT_TRUE(NewTextCell(1, 2, "abcdefghijkl"));
    core::MarkSpill(1, 2, false);
    EXPECT_EQ(CellDisplayText(2, 2, kGrid).text, "fghi");
    EXPECT_EQ(CellDisplayText(3, 2, kGrid).text, "jkl       ");
    EXPECT_EQ(CellDisplayText(3, 2, kGrid).color, 15);
}

TEST_F(CellFormatTest, ColumnHeadersAndTextHelpers) {
    sheet.columnWidths[27] = 10;
    EXPECT_EQ(ColumnHeader(27), "    AA    ");
    sheet.columnWidths[27] = 3;
    // The name is centred with the odd blank on the right: (3 - 2) / 2 = 0 blanks go before AA,
    // and (4 - 1) / 2 = 1 before A in the header below.
    EXPECT_EQ(ColumnHeader(27), "AA ");
    sheet.columnWidths[1] = 4;
    EXPECT_EQ(ColumnHeader(1), " A  ");

    EXPECT_EQ(IntToText(7, 1), "7");
    EXPECT_EQ(IntToText(42, 5), "   42");
    // The width is a minimum: a number that is too long is kept whole, whereas PadRight below cuts
    // to exactly its width.
    EXPECT_EQ(IntToText(65535, 2), "65535");
    EXPECT_EQ(PadRight(IntToText(7, 1), 3), "7  ");
    EXPECT_EQ(PadRight("abcdef", 3), "abc");
    EXPECT_EQ(PadRight("abc", 0), "");
    EXPECT_EQ(core::Spaces(3), "   ");
    EXPECT_EQ(core::Spaces(0), "");
}

}  // namespace

}  // namespace formula
