// Undo and redo of the sheet operations without any screen: every kind of step gives back the
// sheet exactly, byte for byte, the notes name the steps, and the modified flag follows the
// state last saved.
#include "operations/history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "console/cp865.h"
#include "core/cell_store.h"
#include "formula/recalc.h"
#include "operations/cell_operations.h"
#include "operations/copy_operation.h"
#include "operations/line_operations.h"
#include "operations/paste_operation.h"
#include "operations/sheet_image.h"
#include "operations/sheet_operations.h"
#include "support/refused_memory.h"
#include "support/sheet_cells.h"

namespace operations {

using console::operator""_cp;

using core::CellAt;
using core::RecordValue;
using core::sheet;

using refused_memory::refusedFrom;

namespace {

// Everything the sheet holds, taken byte by byte without the history's help.
struct SheetState {
    std::vector<std::string> records;  // per position, empty for none
    std::string formats, widths;
    int lastColumn = 0, lastRow = 0;
    bool operator==(const SheetState&) const = default;
};

SheetState Take() {
    SheetState state;
    for (int c = 1; c <= core::kColumns; ++c) {
        state.widths += static_cast<char>(sheet.columnWidths[c]);
        for (int r = 1; r <= core::kRows; ++r) {
            const core::CellRecord* record = CellAt(c, r);
            state.records.push_back(
                record == nullptr
                    ? std::string()
                    : std::string(reinterpret_cast<const char*>(core::RecordBytes(record)),
                                  static_cast<std::size_t>(core::RecordSize(record))));
            state.formats += static_cast<char>(sheet.formats[c][r]);
        }
    }
    state.lastColumn = sheet.lastColumn;
    state.lastRow = sheet.lastRow;
    return state;
}

std::string Note(const Outcome& outcome) {
    return outcome.messages.empty() ? "" : outcome.messages.back().text;
}

Outcome Enter(int column, int row, const std::string& text) {
    return EnterCell(column, row, text, Entry::kTyped, {});
}

class History : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        core::InitCellStore();
        StartAfresh();
    }
    void TearDown() override {
        refusedFrom = 0;
        StartAfresh();
    }
    // A sheet with texts that spill, numbers, formulas referring across it and a format.
    static void FillSheet() {
        Enter(1, 1, "Budget for the year ahead");
        for (int r = 2; r <= 6; ++r) {
            Enter(1, r, std::to_string(r * 3));
            Enter(2, r, "A" + std::to_string(r) + "*2+C1");
            Enter(4, r, "sum");
        }
        Enter(3, 1, "7");
        Enter(2, 7, "B2:B6");
        FormatRange(1, 2, 2, 4, 0x24);
        SheetSaved();
    }
};

struct StepCase {
    std::string_view name;  // code page 865
    std::function<Outcome()> step;
};

// One step of every kind, named as its note names it.
std::vector<StepCase> EveryKindOfStep() {
    // The image of another sheet, loaded by the last case.
    static const std::vector<std::uint8_t> other = [] {
        Enter(5, 5, "other");
        const std::string image = EncodeSheet();
        StartAfresh();
        return std::vector<std::uint8_t>(image.begin(), image.end());
    }();
    return {
        {"indtast B3", [] { return Enter(2, 3, "a text longer than its column"); }},
        {"ret A2", [] { return EnterCell(1, 2, "100", Entry::kEdited, {}); }},
        {"slet celle A1", [] { return DeleteCell(1, 1, {}); }},
        {"format A1:C4", [] { return FormatRange(3, 4, 1, 1, 0x15); }},
        {"bredde kolonne A", [] { return SetColumnWidth(1, 30); }},
        {"kopier B2", [] { return CopyFormula(2, 2, formula::CopyDirection::Down, 12, 1, {}); }},
        {"indsæt kolonne B"_cp, [] { return InsertColumn(2, {}); }},
        {"slet kolonne A", [] { return DeleteColumn(1, {}); }},
        {"indsæt række 4"_cp, [] { return InsertRow(4, {}); }},
        {"slet række 2"_cp, [] { return DeleteRow(2, {}); }},
        {"sæt ind B3:C4"_cp, [] { return PasteCells(2, 3, SplitPaste("1\t\nx\tA2*2"), {}); }},
        {"slet regnearket", [] { return ClearSheet(); }},
        {"hent regnearket", [] { return LoadSheet(other, Loaded::kAsSaved); }},
    };
}

// The formula cells' status and value bytes, position by position; or put back.
std::string FormulaResults() {
    std::string results;
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) {
            const core::CellRecord* record = CellAt(c, r);
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            results.append(reinterpret_cast<const char*>(core::RecordBytes(record)), 12);
        }
    return results;
}
void PutFormulaResults(const std::string& results) {
    std::size_t at = 0;
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) {
            core::CellRecord* record = CellAt(c, r);
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            std::memcpy(core::RecordBytes(record), results.data() + at, 12);
            at += 12;
        }
}

// A pass over the kept compiled forms computes what evaluating every text computes, from the
// same values.
::testing::AssertionResult PassMatchesTheTexts() {
    const std::string before = FormulaResults();
    formula::RecalculateSheet();
    const std::string compiled = FormulaResults();
    PutFormulaResults(before);
    formula::RecalculateSheetFromTexts();
    if (FormulaResults() == compiled) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a kept compiled form no longer fits its text";
}

}  // namespace

TEST_F(History, EveryKindOfStepIsUndoneAndRedoneExactly) {
    for (const StepCase& c : EveryKindOfStep()) {
        SCOPED_TRACE(console::cp865::ToUtf8(c.name));
        StartAfresh();
        FillSheet();
        // Column A a little wider, so that the width is part of the moves.
        SetColumnWidth(1, 12);
        SheetSaved();
        const SheetState before = Take();
        const std::size_t free = core::CellStoreFreeBytes();
        c.step();
        const SheetState after = Take();
        ASSERT_NE(after, before);

        EXPECT_EQ(Note(Undo()), "Fortrudt: " + std::string(c.name) + ".");
        EXPECT_EQ(Take(), before);
        EXPECT_EQ(core::CellStoreFreeBytes(), free);
        // Clearing and loading make their own state the one last saved.
        const bool newSaved = c.name == "slet regnearket" || c.name == "hent regnearket";
        EXPECT_EQ(sheet.modified, newSaved);

        EXPECT_EQ(Note(Redo()), "Gentaget: " + std::string(c.name) + ".");
        EXPECT_EQ(Take(), after);
        EXPECT_EQ(sheet.modified, !newSaved);
        EXPECT_EQ(Note(Redo()), "Intet at gentage.");
    }
}

// Every step, its undo and its redo change records, move them or rewrite their texts in place:
// the compiled forms kept from the pass before are dropped where they no longer fit.
TEST_F(History, EveryStepUndoAndRedoLeavesNoStaleCompiledForm) {
    for (const StepCase& c : EveryKindOfStep()) {
        SCOPED_TRACE(console::cp865::ToUtf8(c.name));
        StartAfresh();
        FillSheet();
        formula::RecalculateSheet();
        c.step();
        EXPECT_TRUE(PassMatchesTheTexts());
        Undo();
        EXPECT_TRUE(PassMatchesTheTexts());
        Redo();
        EXPECT_TRUE(PassMatchesTheTexts());
    }
}

TEST_F(History, TheModifiedFlagFollowsTheStateLastSaved) {
    Enter(1, 1, "1");
    Enter(1, 2, "2");
    SheetSaved();
    Enter(1, 3, "3");
    EXPECT_TRUE(sheet.modified);
    const struct {
        Outcome (*key)();
        bool modified;
    } keys[] = {{Undo, false}, {Undo, true}, {Redo, false}, {Redo, true}, {Undo, false}};
    for (const auto& k : keys) {
        k.key();
        EXPECT_EQ(sheet.modified, k.modified);
    }
    // A backup loaded in place of a damaged file holds no saved state; undone, the sheet is
    // the saved one again.
    Enter(9, 9, "9");
    const std::string image = EncodeSheet();
    Undo();
    LoadSheet(std::vector<std::uint8_t>(image.begin(), image.end()), Loaded::kAsChanged);
    EXPECT_TRUE(sheet.modified);
    Undo();
    EXPECT_FALSE(sheet.modified);
}

TEST_F(History, ANewStepClearsTheRedoAndTheOldestStepsGoFirst) {
    Enter(1, 1, "first");
    Undo();
    Enter(2, 1, "second");
    EXPECT_EQ(Note(Redo()), "Intet at gentage.");

    for (int i = 1; i <= 105; ++i) Enter(3, i % 100 + 1, std::to_string(i));
    EXPECT_EQ(UndoSteps(), kHistorySteps);
    for (std::size_t i = 0; i < kHistorySteps; ++i) Undo();
    EXPECT_EQ(Note(Undo()), "Intet at fortryde.");
    // The first six entries were no longer kept: "second" and five numbers stay.
    EXPECT_EQ(core::RecordText(CellAt(2, 1)), "second");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(RecordValue(CellAt(3, i + 1)), i) << i;
    EXPECT_EQ(CellAt(3, 7), nullptr);
}

TEST_F(History, AStepThatChangesNothingIsNone) {
    Enter(1, 1, "5");
    const std::size_t steps = UndoSteps();
    Enter(1, 1, "5");                 // the same again
    DeleteCell(9, 9, {});             // an empty position
    FormatRange(1, 1, 1, 1, sheet.formats[1][1]);
    EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(History, UndoPutsTheCursorWhereTheStepBeganAndRedoWhereItEnded) {
    NotePlace({2, 3, 1, 1});
    Enter(2, 3, "x");
    NotePlace({2, 4, 1, 1});  // the cursor moved down after the entry
    NotePlace({7, 30, 3, 20});
    const Outcome undone = Undo();
    ASSERT_TRUE(undone.change.place.has_value());
    EXPECT_EQ(*undone.change.place, (Place{2, 3, 1, 1}));
    const Outcome redone = Redo();
    ASSERT_TRUE(redone.change.place.has_value());
    EXPECT_EQ(*redone.change.place, (Place{2, 4, 1, 1}));
}

TEST_F(History, WithoutMemoryForAStepTheHistoryIsEmptiedAndTheOperationRuns) {
    Enter(1, 1, "1");
    refusedFrom = 1;  // the step's record of the change is refused
    Enter(1, 2, "2");
    refusedFrom = 0;
    EXPECT_EQ(RecordValue(CellAt(1, 2)), 2);
    EXPECT_TRUE(sheet.modified);
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_EQ(Note(Undo()), "Intet at fortryde.");
    // Steps are kept again afterwards; undone, the sheet is not the saved one.
    Enter(1, 3, "3");
    Undo();
    EXPECT_EQ(CellAt(1, 3), nullptr);
    EXPECT_TRUE(sheet.modified);
}

TEST_F(History, ARecalculationGoesWithTheStepBeforeIt) {
    sheet.autoRecalc = false;
    Enter(2, 1, "A2*3");
    Enter(1, 2, "2");  // B1 keeps 0 until recalculated
    Enter(3, 1, "x");
    Undo();  // the redo list holds the text
    Recalculate({});
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 6);
    EXPECT_EQ(Note(Redo()), "Intet at gentage.");

    Undo();  // the number, and the value the formula got from it
    EXPECT_EQ(CellAt(1, 2), nullptr);
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 0);
    Redo();
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 6);
}

}  // namespace operations

namespace operations {

namespace {

// A step over hundreds of cells: loading a sheet over a full one, and recalculating after it,
// are undone and redone byte for byte, with the step's list kept packed (budget 0) and as
// recorded (the usual budget); a budget lowered later packs the lists already kept.
TEST_F(History, AStepOverManyCellsIsUndoneAndRedoneExactly) {
    const auto fill = [](int variant) {
        for (int c = 1; c <= 12; ++c)
            for (int r = 1; r <= 40; ++r)
                Enter(c, r,
                      "A" + std::to_string(r) + "*" + std::to_string(c + variant) +
                          "+SQRT(ABS(B" + std::to_string(41 - r) + "))-" +
                          std::to_string(r * c % 17));
    };
    for (const std::size_t budget : {std::size_t{0}, DefaultUnpackedHistoryBudget()}) {
        SCOPED_TRACE(budget);
        SetUnpackedHistoryBudget(budget);
        StartAfresh();
        fill(0);
        const std::string image = EncodeSheet();
        StartAfresh();
        fill(1);
        formula::RecalculateSheet();
        const SheetState full = Take();
        LoadSheet(std::vector<std::uint8_t>(image.begin(), image.end()), Loaded::kAsSaved);
        const SheetState loaded = Take();
        Recalculate({});
        const SheetState recalculated = Take();
        ASSERT_NE(recalculated, loaded);
        const std::size_t kept = HistoryBytes();
        SetUnpackedHistoryBudget(0);

        if (budget == 0)
            EXPECT_EQ(HistoryBytes(), kept);
        else
            EXPECT_LT(HistoryBytes() + 100'000, kept);  // the lists packed now
        EXPECT_EQ(Note(Undo()), "Fortrudt: hent regnearket.");
        EXPECT_EQ(Take(), full);
        EXPECT_EQ(Note(Redo()), "Gentaget: hent regnearket.");
        EXPECT_EQ(Take(), recalculated);
    }
    SetUnpackedHistoryBudget(DefaultUnpackedHistoryBudget());
}

}  // namespace

}  // namespace operations
