// Rewriting the references of formula cells in the sheet: in the record or in a new one made
// before the old is released, with the extent, spill marks and memory figure kept right.
#include "formula/reference_rewrite.h"

#include <gtest/gtest.h>

#include <string>

#include "formula/formula_fixture.h"

namespace formula {

using core::CellAt;
using core::CellStoreFreeBytes;
using core::kMaxTextLength;
using core::RecordText;
using core::sheet;

namespace {

// The free-byte checks below count on the fixture's fresh store, where a test's own cells are the
// sole records.
class ReferenceRewrite : public FormulaSheetTest {};

TEST_F(ReferenceRewrite, ATextOfTheSameLengthIsWrittenIntoTheRecord) {
    Formula(3, 4, "B1+C1", 5);
    core::SetRecordStatus(CellAt(3, 4), 1);
    // Inserting at column 2 moves both B and C, and neither gets longer. With no new record made,
    // the value 5, the error status and the free bytes all stay.
    const std::size_t freeBefore = CellStoreFreeBytes();
    EXPECT_EQ(AdjustReferences(3, 4, ShiftKind::InsertColumn, 2), AdjustOutcome::Rewritten);
    EXPECT_EQ(RecordText(CellAt(3, 4)), "C1+D1");
    EXPECT_EQ(Value(3, 4), 5);
    EXPECT_EQ(Status(3, 4), 1);
    EXPECT_EQ(CellStoreFreeBytes(), freeBefore);
}

TEST_F(ReferenceRewrite, ALongerTextTakesANewRecordAndTheExtentStays) {
    Formula(4, 20, "Z1+1", 8);
    core::SetRecordStatus(CellAt(4, 20), 1);
    // Z is column 26, so it becomes AA and the text grows from 4 to 5 characters. The new record
    // carries the value over but starts with status 0.
    EXPECT_EQ(AdjustReferences(4, 20, ShiftKind::InsertColumn, 1), AdjustOutcome::Rewritten);
    EXPECT_EQ(RecordText(CellAt(4, 20)), "AA1+1");
    EXPECT_EQ(Value(4, 20), 8);
    EXPECT_EQ(Status(4, 20), 0);  // until the next recalculation
    EXPECT_EQ(sheet.lastColumn, 4);
    EXPECT_EQ(sheet.lastRow, 20);
    // One record of 13 + 5 = 18 bytes is left, so the old one of 17 was given back.
    EXPECT_EQ(CellStoreFreeBytes(), core::DefaultCellStoreCapacity() - (13 + 5));
}

TEST_F(ReferenceRewrite, WithoutMemoryForTheNewRecordTheCellStaysAsItWas) {
    DeleteAllCells();
    core::InitCellStore(13 + 4 + 13 + 4);  // the old record and a few bytes: not the new one of 18
    Formula(1, 1, "Z1+1", 3);
    Number(2, 1, 1);
    // Of 34 bytes the formula takes 17 and the number 12. Releasing the old record first would
    // give 22 free bytes, enough for the new 18, but a failure must leave the old cell intact.
    ASSERT_EQ(CellStoreFreeBytes(), 5u);
    EXPECT_EQ(AdjustReferences(1, 1, ShiftKind::InsertColumn, 1), AdjustOutcome::OutOfMemory);
    EXPECT_EQ(RecordText(CellAt(1, 1)), "Z1+1");
    EXPECT_EQ(Value(1, 1), 3);
    EXPECT_EQ(CellStoreFreeBytes(), 5u);
    DeleteAllCells();
    core::InitCellStore();
}

TEST_F(ReferenceRewrite, AFullFormulaThatCannotGrowBecomesAText) {
    std::string formula = "B1+Z5";
    while (formula.size() < kMaxTextLength) formula += "+1";
    formula.resize(kMaxTextLength);
    Formula(2, 2, formula.c_str(), 1);
    // B1 becomes C1 in place, then Z5 would need an 80th character. The cell turns into a text
    // that keeps the part already rewritten, and its record shrinks from 13 + 79 to 3 + 79 bytes.
    EXPECT_EQ(AdjustReferences(2, 2, ShiftKind::InsertColumn, 1), AdjustOutcome::BecameText);
    ASSERT_EQ(core::RecordKind(CellAt(2, 2)), core::TextCell);
    EXPECT_EQ(RecordText(CellAt(2, 2)), "C1+Z5" + formula.substr(5));
    EXPECT_EQ(CellStoreFreeBytes(), core::DefaultCellStoreCapacity() - (kMaxTextLength + 3));
}

TEST_F(ReferenceRewrite, OnlyFormulasAreLookedAt) {
    Text(1, 1, "A1+B1");
    Number(1, 2, 4);
    EXPECT_EQ(AdjustReferences(1, 1, ShiftKind::InsertColumn, 1), AdjustOutcome::Unchanged);
    EXPECT_EQ(AdjustReferences(1, 2, ShiftKind::InsertColumn, 1), AdjustOutcome::Unchanged);
    // A3 holds no cell at all, which counts as unchanged too.
    EXPECT_EQ(AdjustReferences(1, 3, ShiftKind::InsertColumn, 1), AdjustOutcome::Unchanged);
    EXPECT_EQ(RecordText(CellAt(1, 1)), "A1+B1");
}

}  // namespace

}  // namespace formula
