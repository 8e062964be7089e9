#include "core/cell_address.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/cp865.h"

namespace core {

using console::operator""_cp;

namespace {

struct Read {
    bool found;
    int column, row;
};
constexpr Read kNone{false, 0, 0};

// The three places read the same letters and differ in the row: a formula takes up to three
// digits and leaves the rest, the prompt takes the whole text as a whole number (blanks
// before it, a sign, $ and hexadecimal digits), the series cells take up to five digits.
TEST(ReadCellAddress, EachPlaceReadsTheRowByItsOwnRules) {
    const struct {
        std::string_view text;
        Read formula;
        int formulaLength;
        Read prompt, series;
    } cases[] = {
        {"A1", {true, 1, 1}, 2, {true, 1, 1}, {true, 1, 1}},
        {"b7", {true, 2, 7}, 2, {true, 2, 7}, {true, 2, 7}},
        {"aa1", {true, 27, 1}, 3, {true, 27, 1}, {true, 27, 1}},
        {"AX100", {true, 50, 100}, 5, {true, 50, 100}, {true, 50, 100}},
        {"A1000", {true, 1, 100}, 4, kNone, kNone},
        {"A0001", kNone, 0, {true, 1, 1}, {true, 1, 1}},
        {"A000001", kNone, 0, {true, 1, 1}, kNone},
        {"A1B", {true, 1, 1}, 2, kNone, {true, 1, 1}},
        {"A1 ", {true, 1, 1}, 2, kNone, {true, 1, 1}},
        {"A 10", kNone, 0, {true, 1, 10}, kNone},
        {"z+5", kNone, 0, {true, 26, 5}, kNone},
        {"c$1A", kNone, 0, {true, 3, 26}, kNone},
        {"A-1", kNone, 0, kNone, kNone},
        {"AY1", kNone, 0, kNone, kNone},
        {"A101", kNone, 0, kNone, kNone},
        {"A0", kNone, 0, kNone, kNone},
        {"Æ1"_cp, kNone, 0, kNone, kNone},
        {"Aæ1"_cp, kNone, 0, kNone, kNone},
        {" A1", kNone, 0, kNone, kNone},
        {"A", kNone, 0, kNone, kNone},
        {"", kNone, 0, kNone, kNone},
    };
    const auto expect = [](std::string_view place, const CellAddress& got, const Read& want) {
        SCOPED_TRACE(place);
        EXPECT_EQ(got.found, want.found);
        if (!want.found) return;
        EXPECT_EQ(got.column, want.column);
        EXPECT_EQ(got.row, want.row);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CellAddress formula = ReadCellAddress(c.text, kReferenceInFormula);
        expect("formula", formula, c.formula);
        if (c.formula.found) {
            EXPECT_EQ(formula.length, c.formulaLength);
        }
        const CellAddress prompt = ReadCellAddress(c.text, kAddressAtPrompt);
        expect("prompt", prompt, c.prompt);
        if (c.prompt.found) {
            EXPECT_EQ(prompt.length, static_cast<int>(c.text.size()));
        }
        expect("series", ReadCellAddress(c.text, kSeriesAddress), c.series);
    }
}

}  // namespace

}  // namespace core
