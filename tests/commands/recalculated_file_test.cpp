// A loaded sheet recalculated through the compiled formulas saves as the same file as one whose
// formulas were evaluated from their texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "commands/sheet_file.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

namespace commands {

using core::sheet;

namespace {

class RecalculatedFile : public command_test::CommandTest {};

std::string RandomFormula(std::mt19937& random) {
    // The pieces are strung together without regard to syntax, so malformed texts such as
    // "SQRT(*A1" come out beside valid formulas. Every cell and range named here lies within the
    // block of 6 columns and 10 rows that the test fills, so formulas can refer to each other and
    // to themselves.
    const char* const pieces[] = {"A1",  "B2",     "C3", "A1:A9", "B1:E1", "SQRT(", "ABS(",
                                  "LN(", "ROUND(", "(",  ")",     "+",     "-",     "*",
                                  "/",   "^",      "2",  "0.5",   "1E300", "D4",    "E5"};
    std::string text;
    const int n = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    // Twelve pieces of at most 6 characters can make 72; the cut keeps the text within the cell
    // limit and may split a piece.
    return text.substr(0, core::kMaxTextLength);
}

}  // namespace

TEST_F(RecalculatedFile, CompiledAndTextPassesSaveTheSameBytes) {
    // The fixed seed gives the same sheet on each run, so a mismatch can be reproduced.
    std::mt19937 random(42);
    for (int column = 1; column <= 6; ++column)
        for (int row = 1; row <= 10; ++row) {
            if (random() % 3 == 0)
                ASSERT_TRUE(
                    core::NewNumberCell(column, row, static_cast<core::Real80>(random() % 50) / 4));
            else
                ASSERT_TRUE(core::NewFormulaCell(column, row, RandomFormula(random), 0));
        }
    sheet.lastColumn = 6;
    sheet.lastRow = 10;
    const std::string original = sheet_file::EncodeSheet();
    const std::vector<std::uint8_t> image(original.begin(), original.end());

    // Both ways start from the same image; without the second load the text passes would begin
    // with the values the compiled ones left.
    ASSERT_TRUE(sheet_file::LoadSheetImage(image));
    // A formula may depend on a cell evaluated after it or on a cycle, so values can still change
    // in later passes. Both ways must run the same number of passes.
    for (int pass = 0; pass < 3; ++pass) formula::RecalculateSheet();
    const std::string compiled = sheet_file::EncodeSheet();

    ASSERT_TRUE(sheet_file::LoadSheetImage(image));
    for (int pass = 0; pass < 3; ++pass) formula::RecalculateSheetFromTexts();
    const std::string text = sheet_file::EncodeSheet();

    EXPECT_EQ(compiled, text);
    EXPECT_NE(compiled, original);  // the passes changed values
}

}  // namespace commands
