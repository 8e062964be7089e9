// Inserting and deleting columns and rows: what moves, what is rewritten, the used extent, the
// spill of texts, the memory figure, and what happens when the store runs out.
#include "commands/insert_delete.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_test_support.h"
#include "commands/copy_formula.h"
#include "formula/evaluator.h"
#include "screen/change_display.h"
#include "screen/sheet_view.h"
#include "support/screen_fixture.h"

namespace commands {

namespace memory_console = console::memory_console;

namespace format = core::format;
using core::CellAt;
using core::CellRecord;
using core::CellStoreFreeBytes;
using core::ColumnName;
using core::DeleteCell;
using core::kColumns;
using core::kRows;
using core::RecordKind;
using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

// Each test starts from the empty sheet of the shared set-up with the formula engine started as
// well, because the commands recalculate. The helpers read records, format bits and noted waits
// directly, so a test checks the stored sheet and not only what was drawn.
class InsertDelete : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        formula::InitFormulaEngine();
    }
    // An empty cell gives "(empty)", so a record that moved to the wrong place shows up as a
    // readable mismatch.
    static std::string Text(int column, int row) {
        const CellRecord* record = CellAt(column, row);
        return record == nullptr ? "(empty)" : core::RecordText(record);
    }
    // The record is passed on unchecked, so use this only where a cell is expected.
    static core::Real80 Value(int column, int row) {
        return core::RecordValue(CellAt(column, row));
    }
    // The mark belongs to the cell a text runs over, not to the cell holding the text. Masking the
    // one bit leaves the other format bits out of the answer.
    static bool Spilled(int column, int row) {
        return (sheet.formats[column][row] & format::kSpilled) != 0;
    }
    // Counts waits, not occurrences: each wait adds 0 or 1.
    int WaitsShowing(std::string_view text) const {
        int count = 0;
        for (const command_test::Wait& wait : waits)
            count += wait.Input().find(text) != std::string::npos;
        return count;
    }
};

// Free bytes as the cells on the sheet account for them.
std::size_t FreeBytesOfTheCellsLeft(std::size_t capacity) {
    std::size_t used = 0;
    // The whole grid is walked rather than the used extent, so a record left outside the extent
    // still counts as occupied.
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (CellAt(c, r) != nullptr)
                used += static_cast<std::size_t>(core::RecordSize(CellAt(c, r)));
    return capacity - used;
}

TEST_F(InsertDelete, DeletingAColumnMovesTheColumnsRightOfItWithWidthsAndFormats) {
    PutNumber(2, 1, 1);
    PutText(3, 1, "abc");
    PutNumber(4, 1, 4);
    PutNumber(4, 5, 3);
    // The formula is stored with the value 0, so the 6 expected below (3 * 2) can only come from a
    // recalculation after the move.
    PutFormula(1, 5, "D5*2", 0);
    sheet.columnWidths[3] = 12;
    sheet.columnWidths[4] = 15;
    sheet.formats[3][2] = 0x05;
    sheet.formats[4][7] = 0x13;
    DeleteColumn(2);
    EXPECT_EQ(Text(2, 1), "abc");
    EXPECT_EQ(Value(3, 1), 4);
    EXPECT_EQ(Value(3, 5), 3);
    EXPECT_EQ(CellAt(4, 1), nullptr);
    EXPECT_EQ(sheet.columnWidths[2], 12);
    EXPECT_EQ(sheet.columnWidths[3], 15);
    // D was the last used column and has nothing to take over, so it must fall back to the default
    // width and, in every row, the default format. D7's old 0x13 would show a column that was
    // moved but not reset.
    EXPECT_EQ(sheet.columnWidths[4], 10);
    EXPECT_EQ(sheet.formats[2][2], 0x05);
    EXPECT_EQ(sheet.formats[3][7], 0x13);
    for (int r = 1; r <= kRows; ++r) ASSERT_EQ(sheet.formats[4][r], format::kDefault) << r;
    EXPECT_EQ(Text(1, 5), "C5*2");
    EXPECT_EQ(Value(1, 5), 6);  // recalculated
    EXPECT_EQ(sheet.lastColumn, 3);
    EXPECT_TRUE(sheet.modified);
    EXPECT_EQ(memory_console::RowText(25), std::string(80, ' '));
}

TEST_F(InsertDelete, ARewrittenFormulaStaysInsideTheUsedExtent) {
    PutNumber(2, 1, 7);
    // Deleting C moves this formula to C20 and turns AA1 into Z1. Z1 is empty and counts as 0,
    // giving 1. Naming column 26 must not widen the extent, which ends at column 3.
    PutFormula(4, 20, "AA1+1", 0);
    DeleteColumn(3);
    EXPECT_EQ(Text(3, 20), "Z1+1");
    EXPECT_EQ(Value(3, 20), 1);
    EXPECT_EQ(sheet.lastColumn, 3);
    EXPECT_EQ(sheet.lastRow, 20);
}

TEST_F(InsertDelete, FormulasEverywhereFollowTheCellsTheyNamed) {
    PutFormula(1, 1, "C1+D1", 0);
    PutNumber(3, 1, 3);
    PutNumber(4, 1, 5);
    PutFormula(5, 1, "A1*2+D1", 0);
    PutFormula(2, 30, "A1:E1", 0);
    // C, D and E move to D, E and F. A1 becomes 3 + 5 = 8 and F1 becomes 8 * 2 + 5 = 21. The range
    // in B30 grows to A1:F1 because its end cell moved.
    InsertColumn(3);
    EXPECT_EQ(Text(1, 1), "D1+E1");
    EXPECT_EQ(Value(4, 1), 3);
    EXPECT_EQ(Text(6, 1), "A1*2+E1");
    EXPECT_EQ(Text(2, 30), "A1:F1");
    EXPECT_EQ(Value(1, 1), 8);
    EXPECT_EQ(Value(6, 1), 21);
    // The sum depends on the order of calculation: B30 is reached after A1 has its new 8 but
    // before F1 gets its 21.
    EXPECT_EQ(Value(2, 30), 8 + 3 + 5 + 0);  // one pass: F1 still held its old value 0
    EXPECT_EQ(sheet.lastColumn, 6);

    DeleteRow(10);  // below every reference and above B30
    EXPECT_EQ(Text(2, 29), "A1:F1");
    // Every reference lies at or below row 1, so all of them go down by one, and B29 returns to
    // B30. The delete that follows takes out the empty row and must restore the same texts.
    InsertRow(1);
    EXPECT_EQ(Text(1, 2), "D2+E2");
    EXPECT_EQ(Text(2, 30), "A2:F2");
    DeleteRow(1);
    EXPECT_EQ(Text(1, 1), "D1+E1");
    EXPECT_EQ(Text(6, 1), "A1*2+E1");
    EXPECT_EQ(sheet.lastRow, 29);
}

TEST_F(InsertDelete, InsertingAtTheLastUsedColumnMovesItRight) {
    PutNumber(1, 1, 1);
    PutNumber(3, 1, 9);
    sheet.columnWidths[3] = 7;
    // D lies outside the used area when the insert begins. Its width 20 must still give way to the
    // 7 that comes along from C.
    sheet.columnWidths[4] = 20;
    InsertColumn(3);
    EXPECT_EQ(CellAt(3, 1), nullptr);
    EXPECT_EQ(Value(4, 1), 9);
    EXPECT_EQ(sheet.columnWidths[3], 10);
    EXPECT_EQ(sheet.columnWidths[4], 7);
    EXPECT_EQ(sheet.lastColumn, 4);
}

TEST_F(InsertDelete, RowsMoveInEveryColumnWithTheirFormats) {
    PutFormula(2, 99, "A99", 0);
    PutNumber(1, 99, 5);
    sheet.formats[1][99] = 0x03;
    InsertRow(50);
    EXPECT_EQ(Text(2, 100), "A100");
    EXPECT_EQ(Value(2, 100), 5);
    EXPECT_EQ(sheet.formats[1][100], 0x03);
    EXPECT_EQ(sheet.formats[1][50], format::kDefault);
    EXPECT_EQ(sheet.lastRow, 100);

    // Row 100 is occupied, so a further insert would push cells off the sheet. It must leave
    // everything in place.
    InsertRow(1);  // the sheet is full downwards
    EXPECT_EQ(Text(2, 100), "A100");
    DeleteRow(100);  // the last used row: the extent shrinks to what is left
    EXPECT_EQ(CellAt(1, 100), nullptr);
    EXPECT_EQ(CellAt(2, 100), nullptr);
    // With no cells left the extent is 1, not 0, and the store has all its bytes back.
    EXPECT_EQ(sheet.lastRow, 1);
    EXPECT_EQ(CellStoreFreeBytes(), core::DefaultCellStoreCapacity());
}

TEST_F(InsertDelete, NothingHappensBeyondTheUsedAreaOrInAFullSheet) {
    struct Case {
        void (*operation)(int);
        int position;
        int lastColumn, lastRow;  // where the used area ends
    } cases[] = {
        {InsertColumn, 3, 2, 1}, {DeleteColumn, 3, 2, 1}, {InsertRow, 3, 1, 2},
        {DeleteRow, 3, 1, 2},    {InsertColumn, 1, 50, 1}, {InsertRow, 1, 1, 100},
    };
    // The first four cases act at position 3 while the used area ends at 2; the last two would
    // push an occupied last column or row off the sheet.
    for (const Case& c : cases) {
        PutNumber(c.lastColumn, c.lastRow, 1);
        // A width of 33 just past the used area reveals a command that ran anyway, since moving
        // columns would replace it. Column 50 has no neighbour, so column 1, where that insert is
        // aimed, carries the width instead.
        sheet.columnWidths[c.lastColumn + 1 > kColumns ? 1 : c.lastColumn + 1] = 33;
        sheet.modified = false;
        c.operation(c.position);
        EXPECT_FALSE(sheet.modified) << c.position;
        EXPECT_EQ(Value(c.lastColumn, c.lastRow), 1);
        EXPECT_EQ(sheet.columnWidths[c.lastColumn + 1 > kColumns ? 1 : c.lastColumn + 1], 33);
        DeleteCell(c.lastColumn, c.lastRow, false);
        for (int col = 1; col <= kColumns; ++col) sheet.columnWidths[col] = 10;
    }
    EXPECT_TRUE(waits.empty());
}

TEST_F(InsertDelete, AFullFormulaThatCannotTakeALongerReferenceBecomesATextThatSpills) {
    std::string formula = "Z5";
    while (formula.size() < core::kMaxTextLength) formula += "+1";
    // Z5 and 38 pairs make 78 characters, the loop goes on to 80, and the cut leaves exactly 79.
    // Z5 becoming AA5 would need one more than the limit.
    formula.resize(core::kMaxTextLength);
    PutFormula(1, 3, formula, 0);
    PutFormula(1, 4, "Z5", 0);
    // Puts the end of the used area at column C; with only column A in use, inserting at B would
    // do nothing.
    PutNumber(3, 1, 1);
    InsertColumn(2);
    ASSERT_EQ(RecordKind(CellAt(1, 3)), core::TextCell);
    EXPECT_EQ(Text(1, 3), formula);
    EXPECT_EQ(Text(1, 4), "AA5");
    // A shows 10 of the 79 characters; the remaining 69 need seven more columns of 10, B to H.
    for (int c = 2; c <= 8; ++c) EXPECT_TRUE(Spilled(c, 3)) << c;  // 79 characters over 8 columns
    EXPECT_FALSE(Spilled(9, 3));
}

TEST_F(InsertDelete, TextsSpillAnewThroughTheMovedColumns) {
    PutText(1, 1, "twenty-five characters...");
    // Keeps the columns up to F in use, so the inserts and deletes below fall inside the used
    // area.
    PutNumber(6, 1, 1);
    ASSERT_TRUE(Spilled(2, 1) && Spilled(3, 1) && !Spilled(4, 1));
    InsertColumn(2);
    EXPECT_TRUE(Spilled(2, 1) && Spilled(3, 1));
    EXPECT_FALSE(Spilled(4, 1));
    // The text has 25 characters and A shows 10, leaving 15. A B of width 20 takes them all, so C
    // must lose its mark. Once B is deleted, two columns of 10 are needed again.
    sheet.columnWidths[2] = 20;
    DeleteColumn(3);  // B (20) is followed by the old D (10)
    EXPECT_TRUE(Spilled(2, 1));
    EXPECT_FALSE(Spilled(3, 1));
    DeleteColumn(2);
    EXPECT_TRUE(Spilled(2, 1) && Spilled(3, 1));
    EXPECT_FALSE(Spilled(4, 1));
}

TEST_F(InsertDelete, TheEmptiedRowKeepsNoSpillMarksBeyondTheUsedColumns) {
    PutText(2, 5, "twenty-five characters...");  // the last used column; spills into C and D
    // The marks in C5 and D5 lie right of the last used column, B. Clearing only the used columns
    // of the emptied row would leave them behind with no text to the left.
    InsertRow(5);
    EXPECT_TRUE(Spilled(3, 6) && Spilled(4, 6));
    EXPECT_FALSE(Spilled(3, 5) || Spilled(4, 5));
    DeleteRow(5);
    EXPECT_TRUE(Spilled(3, 5) && Spilled(4, 5));
    EXPECT_FALSE(Spilled(3, 6) || Spilled(4, 6));
}

TEST_F(InsertDelete, TheCursorColumnStaysOnScreen) {
    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = 3;
    PutNumber(30, 1, 1);
    screen::LayoutColumnsFromFirst();
    screen::view.cursorColumn = 25;
    ASSERT_LE(screen::view.cursorColumn, screen::view.lastVisibleColumn);
    // The new column A is 10 wide, so columns 1 to 25 now need 10 + 24 * 3 = 82 positions, more
    // than a row of the screen has. The window has to move to keep column 25 in view.
    InsertColumn(1);
    EXPECT_LE(screen::view.firstColumn, 25);
    EXPECT_GE(screen::view.lastVisibleColumn, 25);
}

// When the cursor's column is kept on screen by moving the window, every column shown stands in
// a new place: widths A..G 10 and H 3, A1..J1 hold 1..10, the cursor on H1 (with I 10 wide for
// the delete). Afterwards the window is B..H, and B's letter stands over B1.
TEST_F(InsertDelete, EveryColumnLetterStandsOverItsOwnCellWhenTheWindowMoves) {
    const struct {
        const char* name;
        void (*command)(int);
    } cases[] = {{"insert", InsertColumn}, {"delete", DeleteColumn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both commands run on the same sheet, so cells and widths are put back before each case.
        for (int column = 1; column <= kColumns; ++column) {
            for (int row = 1; row <= kRows; ++row) DeleteCell(column, row, false);
            sheet.columnWidths[column] = 10;
        }
        // Three positions left of A, 70 for A to G and 3 for H make 76, so H is the last column
        // that fits. Either command leaves H 10 wide, which makes 83, and A has to go.
        sheet.columnWidths[8] = 3;
        for (int column = 1; column <= 10; ++column) PutNumber(column, 1, column);
        screen::HomeWindow();
        // The old window must be on the screen before the command runs; otherwise no outdated
        // letter or cell could remain for the checks to find.
        screen::DrawGrid(false);
        ASSERT_EQ(screen::view.lastVisibleColumn, 8);
        screen::view.cursorColumn = 8;
        c.command(8);
        screen::DrawChanges();
        EXPECT_EQ(screen::view.firstColumn, 2);
        EXPECT_EQ(screen::view.lastVisibleColumn, 8);
        EXPECT_EQ(memory_console::RowText(2).substr(3, 10), "    B     ");
        EXPECT_EQ(memory_console::RowText(3).substr(3, 10), "      2.00");
        // Offset 53 is 3 + 5 * 10, the sixth column of the window that starts at B.
        EXPECT_EQ(memory_console::RowText(3).substr(53, 10), "      7.00");  // G
        // The whole grid as a full redraw shows it, with the cell cursor as the main loop draws it.
        screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
        // Taken into a variable first, because C++ does not fix the order in which arguments are
        // evaluated and the redraw could otherwise come before the picture. Rows 2 to 22 are the
        // column letters and the 20 grid rows.
        const ScreenImage shown = TakeScreen();
        EXPECT_TRUE(SameRows(FreshRedraw(), shown, 2, 22));
    }
}

TEST_F(InsertDelete, WithoutMemoryTheOldCellsStayAndTheMessageComesOnceAfterwards) {
    // Room for two formulas of 4 characters at 13 + 4 bytes each, one number of 12 bytes, and 3
    // spare. Z becoming AA would make each formula one character longer, and 3 bytes cannot hold a
    // new record.
    core::InitCellStore(2 * (13 + 4) + 12 + 3);  // the sheet is empty: the store starts afresh
    PutFormula(1, 1, "Z1+1", 0);
    PutFormula(1, 2, "Z2+1", 0);
    PutNumber(26, 1, 4);
    InsertColumn(2);
    EXPECT_EQ(Text(1, 1), "Z1+1");
    EXPECT_EQ(Text(1, 2), "Z2+1");
    EXPECT_EQ(Value(27, 1), 4);
    // Two formulas fail to be rewritten, yet the user is told once.
    EXPECT_EQ(WaitsShowing("Ikke nok hukommelse !"), 1);
    EXPECT_EQ(CellStoreFreeBytes(), 3u);
}

TEST_F(InsertDelete, TheFreeMemoryFigureAccountsForTheCellsLeft) {
    PutText(1, 1, "a title that spills");
    for (int r = 2; r <= 12; ++r) {
        PutNumber(1, r, r);
        // References next to the Z/AA and 9/10 boundaries change length when they are adjusted, so
        // records of new sizes replace old ones and any byte lost or counted twice shows in the
        // free figure.
        PutFormula(2, r, "A" + std::to_string(r) + "*2+Z9", 0);
        PutFormula(3, r, "AA99+B" + std::to_string(r), 0);
    }
    // Keeps the used area reaching column 26, so that the later insert there has something to
    // move.
    PutFormula(26, 9, "1", 0);
    InsertColumn(1);
    InsertRow(9);
    DeleteColumn(3);
    DeleteRow(2);
    InsertColumn(26);
    DeleteColumn(1);
    DeleteRow(11);
    EXPECT_EQ(CellStoreFreeBytes(), FreeBytesOfTheCellsLeft(core::DefaultCellStoreCapacity()));
    std::string figure = std::to_string(CellStoreFreeBytes());
    // The figure stands right-aligned in six positions; it must have at most six digits for the
    // padding to be valid.
    figure.insert(0, 6 - figure.size(), ' ');
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), figure);
}

}  // namespace

namespace {

// Everything the sheet's rules demand, checked cell by cell: no record held twice, none outside
// the used extent, the free figure equal to what the cells occupy, and the spill marks exactly
// where a text runs on.
::testing::AssertionResult SheetHoldsItsRules(std::size_t capacity) {
    // Each record belongs to one cell. A move that left the old pointer behind would put the same
    // address in two cells, and the second insertion reports it.
    std::set<const CellRecord*> seen;
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            const CellRecord* record = CellAt(c, r);
            if (record == nullptr) continue;
            if (!seen.insert(record).second)
                return ::testing::AssertionFailure() << "a record twice, at " << c << "," << r;
            if (c > sheet.lastColumn || r > sheet.lastRow)
                return ::testing::AssertionFailure() << "outside the extent: " << c << "," << r;
        }
    if (CellStoreFreeBytes() != FreeBytesOfTheCellsLeft(capacity))
        return ::testing::AssertionFailure() << "free " << CellStoreFreeBytes() << ", cells leave "
                                             << FreeBytesOfTheCellsLeft(capacity);
    for (int r = 1; r <= kRows; ++r) {
        // For 25 characters in A with columns of 10, the reach is 15 after A, so B must be marked;
        // then 5, so C must be marked; then -5, so D must not be. A text shorter than its column
        // gives a negative reach, which counts as none.
        int reach = 0;  // how far the last text reaches past the columns walked so far
        for (int c = 1; c <= kColumns; ++c) {
            const CellRecord* record = CellAt(c, r);
            const bool marked = (sheet.formats[c][r] & format::kSpilled) != 0;
            if (record != nullptr) {
                if (marked) return ::testing::AssertionFailure() << "marked cell " << c << "," << r;
                // Any record stops a text coming from the left, so the reach starts anew here.
                reach =
                    RecordKind(record) == core::TextCell
                        ? static_cast<int>(core::RecordText(record).size()) - core::ColumnWidth(c)
                        : 0;
                continue;
            }
            // Compared both ways: a missing mark fails as well as one left over.
            if (marked != (reach > 0))
                return ::testing::AssertionFailure() << "spill mark at " << c << "," << r;
            if (reach > 0) reach -= core::ColumnWidth(c);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(InsertDelete, RandomInsertsDeletesAndCopiesKeepTheSheetsRules) {
    // The fixed seed makes a failure repeatable with the same standard library; another library
    // may draw different numbers from the distribution.
    std::mt19937 random(9);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::size_t capacity = 3000;  // small enough to run out now and then
    core::InitCellStore(capacity);
    const char* const texts[] = {"a text that spills over two columns", "x", "Total"};
    int copies = 0, outOfMemory = 0;
    for (int step = 0; step < 400; ++step) {
        // Limits the message check at the end to this step, and keeps the total below the 200
        // waits at which the fixture aborts.
        waits.clear();
        const int column = pick(1, 12), row = pick(1, 12);
        screen::view.cursorColumn = static_cast<std::uint16_t>(column);
        screen::view.cursorRow = static_cast<std::uint16_t>(row);
        // Each insert or delete command gets one chance in ten, copying two and writing a cell
        // four, so the sheet is refilled as deletes empty it.
        const int operation = pick(0, 9);
        switch (operation) {
            case 0:
                InsertColumn(column);
                break;
            case 1:
                DeleteColumn(column);
                break;
            case 2:
                InsertRow(row);
                break;
            case 3:
                DeleteRow(row);
                break;
            case 4:
            case 5: {
                // From a formula of the sheet, if there is one.
                std::vector<std::pair<int, int>> formulas;
                for (int c = 1; c <= kColumns; ++c)
                    for (int r = 1; r <= kRows; ++r)
                        if (CellAt(c, r) != nullptr &&
                            RecordKind(CellAt(c, r)) == core::FormulaCell)
                            formulas.emplace_back(c, r);
                if (formulas.empty()) break;
                const auto [c, r] = formulas[static_cast<std::size_t>(
                    pick(0, static_cast<int>(formulas.size()) - 1))];
                const bool down = pick(0, 1) == 0;
                // The target stays in the source's own row or column, up to 12 cells on. Drawing
                // the source itself is allowed and makes no copies.
                const int last = pick(down ? r : c, (down ? r : c) + 12);
                replies = {down ? ColumnName(c) + std::to_string(last)
                                : ColumnName(std::min(last, kColumns)) + std::to_string(r)};
                replies.front() += "\r";
                // A formula of 79 characters holds at most 26 references, so 40 answers cover
                // every question and a message as well.
                for (int i = 0; i < 40; ++i) replies.push_back(pick(0, 1) ? "j" : "n");
                if (down)
                    CopyFormulaDown(c, r);
                else
                    CopyFormulaRight(c, r);
                // Answers left over would otherwise be fed to a wait in a later step; with none
                // left the fixture sends Esc.
                replies.clear();
                ++copies;
                break;
            }
            default: {
                DeleteCell(column, row, false);
                const int kind = pick(0, 2);
                // When the store is full the cell stays empty, and leaving here skips FinishCell,
                // which needs a record. The rules are still checked after the switch.
                if (kind == 0 && !core::NewTextCell(column, row, texts[pick(0, 2)])) break;
                if (kind == 1 && !core::NewNumberCell(column, row, pick(0, 9))) break;
                std::string formula = ColumnName(pick(1, 27)) + std::to_string(pick(1, 99));
                // The length limit is drawn anew on each pass, so lengths vary; the loop ends at
                // 79 characters at the latest, and the cut below trims any excess.
                while (kind == 2 && static_cast<int>(formula.size()) < pick(2, 79))
                    formula += "+" + ColumnName(pick(1, 27)) + std::to_string(pick(1, 12));
                if (kind == 2 && !core::NewFormulaCell(column, row, formula.substr(0, 79), 0))
                    break;
                command_test::FinishCell(column, row, 0);
                // FinishCell clears spill only from the next column on. The cell itself may have
                // been covered by a text to its left, and a cell with a record must not stay
                // marked.
                sheet.formats[column][row] &= static_cast<core::CellFormat>(~format::kSpilled);
                // Comes after FinishCell, which would wipe the new marks.
                if (kind == 0) core::MarkSpill(column, row, false);
            }
        }
        ASSERT_TRUE(SheetHoldsItsRules(capacity))
            << "after step " << step << ", operation " << operation << " at " << column << ","
            << row;
        // Counts steps that ran out of memory, not the messages shown.
        outOfMemory += InputLineShowed("Ikke nok hukommelse !");
    }
    // Without these two checks the test could pass without having copied much or ever filled the
    // store.
    EXPECT_GT(copies, 20);
    EXPECT_GT(outOfMemory, 0);
}

}  // namespace

}  // namespace commands
