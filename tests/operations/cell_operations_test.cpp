// The operations on cells without any screen: what they change, what they report for drawing,
// and the modified flag they keep.
#include "operations/cell_operations.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cell_store.h"
#include "operations/sheet_operations.h"
#include "support/sheet_cells.h"

namespace operations {

using core::CellAt;
using core::sheet;

namespace {

// Counts the recalculation passes a test has caused. It starts again from 0 in SetUp, so the
// expectations are exact totals within one test.
int recalculations = 0;
// The lambda captures nothing; it reaches the counter because that has static storage. Work of
// other kinds is let through uncounted.
constexpr Feedback kCounting{[](Work work) {
    if (work == Work::kRecalculating) ++recalculations;
}};

class CellOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        core::InitCellStore();
        core::ResetSheet();
        sheet.modified = false;
        recalculations = 0;
    }
    void TearDown() override { DeleteAllCells(); }
};

}  // namespace

TEST_F(CellOperations, AnEntryReportsItsCellAndTheSpillItCauses) {
    // 25 characters in a column of 10 reach over B5 and C5.
    const Outcome outcome = EnterCell(1, 5, std::string(25, 't'), Entry::kTyped, kCounting);
    EXPECT_TRUE(outcome.messages.empty());
    // At width 10 the 25 characters take 10 in A5, 10 in B5 and 5 in C5, so D5 has nothing to
    // redraw.
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(outcome.change.HasCell(c, 5)) << c;
    EXPECT_FALSE(outcome.change.HasCell(4, 5));
    EXPECT_TRUE(outcome.change.formulas);  // recalculated: automatic recalculation is on
    EXPECT_EQ(recalculations, 1);
    EXPECT_TRUE(sheet.modified);

    // A number in B5 cuts the spill short: C5 is reported with it.
    sheet.autoRecalc = false;
    const Outcome blocked = EnterCell(2, 5, "7", Entry::kTyped, kCounting);
    EXPECT_TRUE(blocked.change.HasCell(2, 5));
    EXPECT_TRUE(blocked.change.HasCell(3, 5));
    EXPECT_FALSE(blocked.change.formulas);
    // Still the pass from the first entry: with autoRecalc off the second one added none.
    EXPECT_EQ(recalculations, 1);
}

TEST_F(CellOperations, DeletingMarksTheSheetModifiedOnlyWhereACellWas) {
    // Setting up this cell must leave the modified flag down, or the check after the empty delete
    // would fail.
    PutNumber(3, 3, 1);
    const Outcome empty = DeleteCell(4, 4, {});
    EXPECT_FALSE(sheet.modified);
    EXPECT_FALSE(empty.change.HasCell(4, 4));
    const Outcome deleted = DeleteCell(3, 3, {});
    EXPECT_TRUE(sheet.modified);
    EXPECT_TRUE(deleted.change.HasCell(3, 3));
    EXPECT_EQ(CellAt(3, 3), nullptr);
    // The used area shrinks with the delete, from column 3 back to 1, the value for a sheet with
    // no cells.
    EXPECT_EQ(sheet.lastColumn, 1);
}

TEST_F(CellOperations, AnEntryTheStoreCannotHoldLeavesTheCellAndTheFlagAsTheyWere) {
    core::InitCellStore(20);
    PutNumber(1, 1, 4);  // 12 bytes: 8 left, the old cell's 12 come back for the new one
    // A text of 30 characters is too long even for the 20 bytes there would be with the old cell's
    // 12 given back, so the entry has to fail as a whole.
    const Outcome outcome = EnterCell(1, 1, std::string(30, 'x'), Entry::kTyped, {});
    EXPECT_TRUE(outcome.outOfMemory);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].text, "Ikke nok hukommelse !");
    ASSERT_NE(CellAt(1, 1), nullptr);
    EXPECT_EQ(core::RecordValue(CellAt(1, 1)), 4);
    EXPECT_FALSE(sheet.modified);
    // The same 8 bytes as before the attempt: the old number still has its 12 and the failed text
    // holds none.
    EXPECT_EQ(core::CellStoreFreeBytes(), 8u);
}

TEST_F(CellOperations, FormatKeepsTheSpillMarksAndWidthRespills) {
    PutText(1, 1, std::string(25, 'T'));
    // The corners are given last first, C2 then A1, and the whole block A1:C2 must still be
    // formatted.
    const Outcome formatted = FormatRange(3, 2, 1, 1, 0x12);
    // The array is indexed by column, then row. B1 lies under the spill from A1, so its mark must
    // survive next to the new format; C2 below has no mark and gets 0x12 alone.
    EXPECT_EQ(sheet.formats[2][1], core::format::kSpilled | 0x12);
    EXPECT_EQ(sheet.formats[3][2], 0x12);
    EXPECT_TRUE(formatted.change.HasCell(1, 2));
    EXPECT_TRUE(sheet.modified);

    const Outcome widened = SetColumnWidth(1, 25);
    EXPECT_EQ(widened.change.widthOf, 1);
    // At width 25 the text fits in A1 exactly, so B1 is no longer spilled into.
    EXPECT_FALSE(sheet.formats[2][1] & core::format::kSpilled);
}

TEST_F(CellOperations, TheSettingsAreTheSheetsAndSwitchingOnRecalculates) {
    SetAutoRecalc(false, kCounting);
    EXPECT_FALSE(sheet.autoRecalc);
    EXPECT_EQ(recalculations, 0);
    EXPECT_TRUE(SetAutoRecalc(true, kCounting).change.formulas);
    EXPECT_TRUE(sheet.autoRecalc);
    EXPECT_EQ(recalculations, 1);
    SetAutoRecalc(true, kCounting);  // already on: no pass
    EXPECT_EQ(recalculations, 1);

    EXPECT_TRUE(SetFormulaView(true).change.formulas);
    EXPECT_TRUE(sheet.formulaView);
    SetFormulaView(false);
    EXPECT_FALSE(sheet.formulaView);
    // Neither setting counts as a change to the sheet, though both were switched back and forth.
    EXPECT_FALSE(sheet.modified);
}

}  // namespace operations
