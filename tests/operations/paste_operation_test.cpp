// Pasting a block of text: how it is split into fields, and what the fields do to the sheet.
#include "operations/paste_operation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cell_store.h"
#include "operations/history.h"
#include "support/sheet_cells.h"

namespace operations {

using core::CellAt;
using core::sheet;

namespace {

// The block as text: fields joined by "|", rows by "/".
std::string Shown(const PasteBlock& block) {
    std::string text;
    for (std::size_t r = 0; r < block.size(); ++r) {
        if (r > 0) text += '/';
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            if (c > 0) text += '|';
            text += block[r][c];
        }
    }
    return text;
}

int recalculations = 0;
constexpr Feedback kCounting{[](Work work) {
    if (work == Work::kRecalculating) ++recalculations;
}};

class Paste : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        core::InitCellStore();
        StartAfresh();
        recalculations = 0;
    }
    void TearDown() override { StartAfresh(); }
};

std::string TextAt(int column, int row) {
    const core::CellRecord* record = CellAt(column, row);
    return record == nullptr ? "(none)" : core::RecordText(record);
}

}  // namespace

TEST(PasteSplit, TabsThenSemicolonsThenCommasThenWholeLines) {
    const struct {
        const char* text;
        const char* block;
    } cases[] = {
        {"1\t2\n3\t4\n", "1|2/3|4"},
        {"1\t2\n3", "1|2/3"},
        {"x\t\ty\n\t", "x||y/|"},
        // a tab anywhere wins over the other separators
        {"a;b\tc\nd", "a;b|c/d"},
        {"a;b;c\nd;e;f", "a|b|c/d|e|f"},
        {"1,5;2\n3,5;4", "1,5|2/3,5|4"},
        {"a,b\nc,d\n", "a|b/c|d"},
        // empty lines do not count, and stay empty rows
        {"a;b\n\nc;d", "a|b//c|d"},
        // unequal counts: every line is one field
        {"a,b\nc", "a,b/c"},
        {"a;b\nc;d;e", "a;b/c;d;e"},
        {"Hej\nverden", "Hej/verden"},
        {"", ""},
        {"\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(SplitPaste(c.text)), c.block) << testing::PrintToString(c.text);
}

TEST_F(Paste, FieldsAreEnteredAsTypedAndEmptyOnesDeleteOneStepOneRecalculation) {
    PutText(2, 1, "old");
    PutNumber(3, 2, 5);
    const Outcome outcome = PasteCells(1, 1, SplitPaste("2\t\t3*4\nTotal\tA1+C1\t\n"), kCounting);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(recalculations, 1);
    EXPECT_EQ(core::RecordKind(CellAt(1, 1)), core::NumberCell);
    EXPECT_EQ(core::RecordValue(CellAt(1, 1)), 2);
    EXPECT_EQ(CellAt(2, 1), nullptr);  // the empty field deleted the text
    EXPECT_EQ(core::RecordValue(CellAt(3, 1)), 12);
    EXPECT_EQ(TextAt(1, 2), "Total");
    EXPECT_EQ(core::RecordKind(CellAt(2, 2)), core::FormulaCell);
    EXPECT_EQ(core::RecordValue(CellAt(2, 2)), 14);  // 2 + 12
    EXPECT_EQ(CellAt(3, 2), nullptr);
    EXPECT_TRUE(sheet.modified);
    EXPECT_EQ(UndoSteps(), 1u);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 2; ++r) EXPECT_TRUE(outcome.change.HasCell(c, r)) << c << "," << r;

    // Without automatic recalculation nothing is recalculated, as when typing.
    sheet.autoRecalc = false;
    PasteCells(4, 1, SplitPaste("A1*10"), kCounting);
    EXPECT_EQ(recalculations, 1);
}

TEST_F(Paste, WhatRunsPastTheSheetIsLeftOutAndLongFieldsAreCutWithOneNote) {
    const PasteBlock block = SplitPaste("1;2;3\n4;5;6\n7;8;9");
    EXPECT_FALSE(PasteRunsPast(block, 48, 98));
    EXPECT_TRUE(PasteRunsPast(block, 49, 98));
    EXPECT_TRUE(PasteRunsPast(block, 48, 99));
    PasteCells(49, 99, block, {});
    EXPECT_EQ(core::RecordValue(CellAt(49, 99)), 1);
    EXPECT_EQ(core::RecordValue(CellAt(50, 100)), 5);
    EXPECT_EQ(sheet.lastColumn, 50);
    EXPECT_EQ(sheet.lastRow, 100);

    // Of a paste far larger than the sheet one row and one field past it are kept.
    std::string huge;
    for (int line = 0; line < 5000; ++line) huge += std::string(300, ';') + "\n";
    const PasteBlock hugeBlock = SplitPaste(huge);
    EXPECT_EQ(hugeBlock.size(), 101u);
    EXPECT_EQ(hugeBlock.back().size(), 51u);
    EXPECT_TRUE(PasteRunsPast(hugeBlock, 1, 1));
    EXPECT_FALSE(PasteRunsPast(SplitPaste(std::string(99, '\n') + std::string(49, ';')), 1, 1));

    const std::string longText(85, 'x');
    const Outcome cut = PasteCells(1, 1, SplitPaste("a\t" + longText + "\n" + longText), {});
    EXPECT_EQ(TextAt(2, 1), std::string(79, 'x'));
    EXPECT_EQ(TextAt(1, 2), std::string(79, 'x'));
    ASSERT_EQ(cut.messages.size(), 1u);
    EXPECT_EQ(cut.messages[0].kind, Message::Kind::kNote);
    EXPECT_NE(cut.messages[0].text.find("B1."), std::string::npos) << cut.messages[0].text;
}

}  // namespace operations
