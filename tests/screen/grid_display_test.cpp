// The sheet screen: the fresh start exactly, the column layout at its edges, cell colours, the
// indicators, and scrolled screens compared with a full redraw of the same window.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formula/cell_format.h"
#include "screen/sheet_view.h"
#include "support/screen_fixture.h"

namespace screen {

namespace memory_console = console::memory_console;

using core::sheet;

namespace {

class GridDisplayTest : public ScreenTest {};

}  // namespace

TEST_F(GridDisplayTest, ColumnLayoutAtItsEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> widths;  // column, width; the rest stay 10
        // Only one of the two is used: first when fromLast is false, last when it is true. The
        // other is 0.
        int first, last;                          // the window asked for
        bool fromLast;
        int expectedFirst, expectedLast;
        std::vector<int> expectedX;
        // This is 4 plus the widths of the columns shown: seven of width 10 give 4 + 70 = 74.
        int firstClearedColumn;   // 81: nothing cleared right of the grid
        std::string firstHeader;  // the header above the first column
    };
    // 38 + 1 + 38 makes 77 characters, the whole width of the grid from x 4 to x 80.
    const std::string centredE = std::string(38, ' ') + "E" + std::string(38, ' ');
    // A column is shown only if it fits whole in the 77 positions. Seven columns of 10 take 70 and
    // an eighth would need 80. Counting back from column 10 in the last case, 40 + 3 + 10 + 10 +
    // 10 = 73 fits, and column 5 would make 83. From column 48 the sheet ends at 50 before the
    // space does.
    const Case cases[] = {
        {"widths 10", {}, 1, 0, false, 1, 7, {4, 14, 24, 34, 44, 54, 64}, 74, "    A     "},
        {"from column 48", {}, 48, 0, false, 48, 50, {4, 14, 24}, 34, "    AV    "},
        {"to column 10", {}, 0, 10, true, 4, 10, {4, 14, 24, 34, 44, 54, 64}, 74, "    D     "},
        {"one column of 77", {{5, 77}}, 5, 0, false, 5, 5, {4}, 81, centredE},
        {"77 from the last", {{5, 77}}, 0, 5, true, 5, 5, {4}, 81, centredE},
        {"widths adding to 76", {{7, 16}}, 1, 0, false, 1, 7, {4, 14, 24, 34, 44, 54, 64}, 80, "    A     "},
        {"narrow columns",
         {{1, 3}, {2, 3}, {3, 3}},
         1,
         0,
         false,
         1,
         9,
         {4, 7, 10, 13, 23, 33, 43, 53, 63},
         73,
         " A "},
        {"packed tight at the left",
         {{9, 3}, {10, 40}},
         0,
         10,
         true,
         6,
         10,
         {4, 14, 24, 34, 37},
         77,
         "    F     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is shared by the cases, so widths set by the one before must be put back
        // first.
        for (int column = 1; column <= core::kColumns; ++column) sheet.columnWidths[column] = 10;
        for (auto [column, width] : c.widths)
            sheet.columnWidths[column] = static_cast<std::uint8_t>(width);
        // Fills the screen with a character and colour the grid does not use, so that a position
        // the drawing skips shows up in the checks below.
        for (auto& row : console::state.screen)
            for (auto& cell : row) cell = {'?', 0x5C};
        // Each layout starts from the end of the window set here and works out the other end,
        // which is why both ends are checked afterwards.
        if (c.fromLast) {
            view.lastVisibleColumn = static_cast<std::uint16_t>(c.last);
            LayoutColumnsFromLast();
        } else {
            view.firstColumn = static_cast<std::uint16_t>(c.first);
            LayoutColumnsFromFirst();
        }
        EXPECT_EQ(view.firstColumn, c.expectedFirst);
        EXPECT_EQ(view.lastVisibleColumn, c.expectedLast);
        for (std::size_t i = 0; i < c.expectedX.size(); ++i)
            EXPECT_EQ(view.columnX[i], c.expectedX[i]) << "column " << c.expectedFirst + i;

        // Every grid row: cells up to the grid's end, colour 15 blanks after it.
        DrawGrid(false);
        // The first, a middle and the last of the 20 grid rows, which stand at y 3 to 22.
        for (int y : {3, 12, 22}) {
            for (int x = 4; x <= 80; ++x) {
                const bool cleared = x >= c.firstClearedColumn;
                EXPECT_EQ(memory_console::CharAt(x, y), ' ') << x << "," << y;
                // Compares both ways: colour 15 must be there from the cleared column on, and must
                // not be there inside the grid.
                EXPECT_EQ(memory_console::ColorAt(x, y) == 15, cleared) << x << "," << y;
            }
        }
        // The header bar: all of it in colour 79, each name centred above its column.
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(memory_console::ColorAt(x, 2), 79) << x;
        // RowText counts from 0, so index 3 is screen column 4, where the first column begins.
        EXPECT_EQ(memory_console::RowText(2).substr(3, c.firstHeader.size()), c.firstHeader);
    }
}

TEST_F(GridDisplayTest, RowAnchoring) {
    // Twenty rows from 95 would end at 114. The window is pulled back to end at row 100, so it
    // begins at 81.
    view.firstRow = 95;
    AnchorRowsAtTop();
    EXPECT_EQ(view.firstRow, 81);
    EXPECT_EQ(view.lastVisibleRow, 100);
    EXPECT_EQ(ScreenRow(3).substr(0, 3), "81");
    EXPECT_EQ(ScreenRow(22).substr(0, 3), "100");

    // Twenty rows ending at 5 would begin at -14. The first row is held at 1 and the last one
    // moves to 20.
    view.lastVisibleRow = 5;
    AnchorRowsAtBottom();
    EXPECT_EQ(view.firstRow, 1);
    EXPECT_EQ(view.lastVisibleRow, 20);

    // No edge is in the way here: 57 - 19 = 38.
    view.lastVisibleRow = 57;
    AnchorRowsAtBottom();
    EXPECT_EQ(view.firstRow, 38);
    EXPECT_EQ(memory_console::RowText(3).substr(0, 3), "38 ");
    // The third position is blank beside a two-digit number but must still have the colour of the
    // row numbers.
    EXPECT_EQ(memory_console::ColorAt(3, 3), 79);
}

TEST_F(GridDisplayTest, CellColoursAndTheHighlightedCursor) {
    PutText(1, 1, "tekst");
    PutNumber(2, 1, 5);
    PutNumber(3, 1, 1);
    // Sets the error status on a plain number, so the error display is tested without a formula
    // that fails.
    core::SetRecordStatus(core::CellAt(3, 1), 1);  // shows "FEJL!"
    ASSERT_TRUE(core::NewFormulaCell(4, 1, "B1+1", 6));
    Occupy(4, 1);
    DrawGrid(false);
    const std::uint8_t blank = console::state.defaultAttribute;
    struct Case {
        int column;
        std::uint8_t plain, highlighted;
    };
    // Under the cursor the colour is 31 whatever the cell holds, even nothing; only the cell in
    // error has its own, 159.
    for (Case c : {Case{1, 15, 31}, Case{2, 11, 31}, Case{3, 140, 159}, Case{4, 11, 31},
                   Case{5, blank, 31}}) {
        // columnX goes by place in the window, counted from 0. Column minus 1 is right only
        // because the window begins at column A.
        const int x = view.columnX[c.column - 1];
        DisplayCell(c.column, 1, false);
        EXPECT_EQ(memory_console::ColorAt(x, 3), c.plain) << "column " << c.column;
        DisplayCell(c.column, 1, true);
        // The highlight must fill all ten positions of the column, not just those the contents
        // take up.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(memory_console::ColorAt(x + i, 3), c.highlighted) << "column " << c.column;
    }
    EXPECT_EQ(memory_console::RowText(3).substr(23, 5), "FEJL!");

    // Formula view: formula texts in colour 13; a formulas-only pass leaves other cells alone.
    for (auto& cell : console::state.screen[2]) cell = {'?', 0x5C};
    sheet.formulaView = true;
    DrawRow(1, true);
    // Column D covers x 34 to 43, index 33 onwards. The text is searched for within the cell, so
    // its alignment is left open.
    EXPECT_NE(memory_console::RowText(3).substr(33, 10).find("B1+1"), std::string::npos);
    for (int x = 34; x <= 43; ++x) EXPECT_EQ(memory_console::ColorAt(x, 3), 13) << x;
    // A1 and B1 hold a text and a number, so the filler put there before the pass must still
    // stand.
    EXPECT_EQ(memory_console::CharAt(4, 3), '?');
    EXPECT_EQ(memory_console::CharAt(14, 3), '?');
}

TEST_F(GridDisplayTest, IndicatorsAndFreeMemory) {
    // The indicator is switched off before it is switched on, and the formula indicator below the
    // other way round: off must write blanks over the name.
    ShowAutoIndicator(false);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "    ");
    ShowAutoIndicator(true);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "Auto");
    EXPECT_EQ(memory_console::ColorAt(73, 1), 11);

    ShowFormulaIndicator(true);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), "Formel");
    EXPECT_EQ(memory_console::ColorAt(65, 1), 13);
    ShowFormulaIndicator(false);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), "      ");

    PutText(2, 2, std::string(50, 'x'));  // 53 bytes
    ShowFreeMemory();
    // The 53 bytes of the text are taken from 655360: 655360 - 53 = 655307.
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "655307");
    EXPECT_EQ(memory_console::ColorAt(18, 1), 12);
}

TEST_F(GridDisplayTest, APositionOutsideTheWindowIsNotDrawn) {
    // A..G and rows 1..20 are shown; a text in H spills beyond the window.
    ASSERT_TRUE(core::NewTextCell(9, 6, std::string(25, 'b')));
    // The text was made directly in the store, so its spill is marked here. From column 9 its 25
    // characters reach over columns 10 and 11, which makes the second position tried below a
    // spilled one.
    core::MarkSpill(9, 6, false);
    const ScreenImage before = TakeScreen();
    // A cell right of the window, one that only shows spill, and the row just below the last
    // visible one.
    for (const auto& [column, row] : {std::pair{9, 6}, {10, 6}, {1, 21}}) DisplayCell(column, row, false);
    // All 25 screen rows are compared, so a cell drawn at a wrong place outside the grid is
    // noticed too.
    EXPECT_TRUE(SameRows(before, TakeScreen(), 1, 25));
}

}  // namespace screen
