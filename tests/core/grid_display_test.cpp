// The sheet screen: the fresh start exactly, the column layout at its edges, cell colours, the
// indicators, and scrolled screens compared with a full redraw of the same window.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core_fixture.h"
#include "formula/cell_format.h"

namespace {

// Checks the sheet screen cell by cell, characters and colours, against values written out by hand
// or painted by a second route. The tests change the shared sheet state, call the layout and
// drawing functions or run queued keys, and then read back the screen that the console keeps in
// memory. Screen coordinates count from 1 while row texts are indexed from 0, so screen column 73
// is index 72 of its row. Where a cell left unpainted matters, the screen is first filled with '?'
// in a junk colour, which then shows through.
class GridDisplayTest : public CoreTest {};

// An expected screen, painted from the layout's description.
struct Painter {
    ScreenImage image{};
    // x and y count from 1. Nothing wraps at the right edge, so the caller keeps the text within
    // the row: ten characters painted from x = 64 end in column 73.
    void Paint(int x, int y, std::string_view text, std::uint8_t color) {
        for (char c : text) {
            image.cells[y - 1][x - 1] = {static_cast<std::uint8_t>(c), color};
            ++x;
        }
    }
    // Both ends are included: from 4 to 13 gives 13 - 4 + 1 = 10 blanks, one column of the usual
    // width.
    void Fill(int x1, int x2, int y, std::uint8_t color) {
        Paint(x1, y, std::string(static_cast<std::size_t>(x2 - x1 + 1), ' '), color);
    }
};

// Draws the window the sheet holds from scratch over a screen full of junk, and highlights the
// cursor as the main loop does.
ScreenImage FreshRedraw() {
    // The junk has to go in before the drawing calls. It also wipes out whatever was on the
    // screen, so a caller that wants to compare must take its own copy first.
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {'?', 0x5C};
    DrawColumnHeaders();
    DrawRowHeaders();
    DrawGrid(false);
    // Comes after DrawGrid so that the highlight lies on top of the grid's own painting.
    DisplayCell(sheet.cursorColumn, sheet.cursorRow, true);
    return TakeScreen();
}

}  // namespace

TEST_F(GridDisplayTest, FreshStartScreenIsExact) {
    RunQueuedKeys();
    // Colour 0 shows in the colour the screen had at start.
    const std::uint8_t blank = console::state.defaultAttribute;
    Painter p;
    // Later strokes paint over earlier ones, so this base of colour 15 blanks comes first and the
    // cell cursor on A1 comes after the grid rows.
    for (int y = 1; y <= 25; ++y) p.Fill(1, 80, y, 15);
    p.Paint(1, 1, "Fri hukommelse :", 10);
    p.Paint(18, 1, FreeFigure(), 12);
    p.Paint(29, 1, "F1 giver kommandolinie.", 14);
    // Six blanks in the place where "Formel" stands in formula view. They carry that indicator's
    // colour, 13, even while it is off.
    p.Paint(65, 1, "      ", 13);
    p.Paint(73, 1, "Auto", 11);
    p.Fill(1, 80, 2, 79);
    const char* names = "ABCDEFG";
    // Four blanks, the letter and five blanks make the 10 characters of a column. The seventh
    // header starts at 4 + 60 = 64 and ends at 73.
    for (int i = 0; i < 7; ++i)
        p.Paint(4 + 10 * i, 2, std::string("    ") + names[i] + "     ", 79);
    for (int row = 1; row <= 20; ++row) {
        std::string number = std::to_string(row);
        number.resize(3, ' ');
        p.Paint(1, row + 2, number, 79);
        p.Fill(4, 73, row + 2, blank);
        // The row numbers take 3 columns and seven columns of 10 take 70, so 74 to 80 are left
        // over and keep colour 15.
        p.Fill(74, 80, row + 2, 15);
    }
    p.Fill(4, 13, 3, 31);  // the cell cursor on A1
    p.Paint(1, 23, "A1 Tom          ", 10);
    p.Fill(1, 80, 24, 14);
    EXPECT_TRUE(SameRows(p.image, TakeScreen(), 1, 25));
}

TEST_F(GridDisplayTest, ColumnLayoutAtItsEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> widths;  // column, width; the rest stay 10
        // Just one of the two is used, as fromLast decides; the other is 0 in the table.
        int first, last;                          // the window asked for
        bool fromLast;
        int expectedFirst, expectedLast;
        std::vector<int> expectedX;
        int firstClearedColumn;  // 81: nothing cleared right of the grid
    };
    // The row numbers leave 80 - 3 = 77 places, and only whole columns are shown. In "narrow
    // columns" 3 * 3 + 6 * 10 = 69 fit and a tenth column would need 79. In "packed tight at the
    // left" columns 10 back to 6 take 40 + 3 + 30 = 73, column 5 would make it 83, and the grid is
    // then moved up against the row numbers, ending at 76.
    const Case cases[] = {
        {"widths 10", {}, 1, 0, false, 1, 7, {4, 14, 24, 34, 44, 54, 64}, 74},
        {"from column 48", {}, 48, 0, false, 48, 50, {4, 14, 24}, 34},
        {"to column 10", {}, 0, 10, true, 4, 10, {4, 14, 24, 34, 44, 54, 64}, 74},
        {"one column of 77", {{5, 77}}, 5, 0, false, 5, 5, {4}, 81},
        {"77 from the last", {{5, 77}}, 0, 5, true, 5, 5, {4}, 81},
        {"widths adding to 76", {{7, 16}}, 1, 0, false, 1, 7, {4, 14, 24, 34, 44, 54, 64}, 80},
        {"narrow columns",
         {{1, 3}, {2, 3}, {3, 3}},
         1,
         0,
         false,
         1,
         9,
         {4, 7, 10, 13, 23, 33, 43, 53, 63},
         73},
        {"packed tight at the left",
         {{9, 3}, {10, 40}},
         0,
         10,
         true,
         6,
         10,
         {4, 14, 24, 34, 37},
         77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet carries over from case to case, so every width goes back to 10 before the case
        // sets its own.
        for (int column = 1; column <= kColumns; ++column) sheet.columnWidths[column] = 10;
        for (auto [column, width] : c.widths)
            sheet.columnWidths[column] = static_cast<std::uint8_t>(width);
        for (auto& row : console::state.screen)
            for (auto& cell : row) cell = {'?', 0x5C};
        // Each layout call keeps one end of the window as given and works out the other; both ends
        // are checked afterwards.
        if (c.fromLast) {
            sheet.lastVisibleColumn = static_cast<std::uint16_t>(c.last);
            LayoutColumnsFromLast();
        } else {
            sheet.firstColumn = static_cast<std::uint16_t>(c.first);
            LayoutColumnsFromFirst();
        }
        EXPECT_EQ(sheet.firstColumn, c.expectedFirst);
        EXPECT_EQ(sheet.lastVisibleColumn, c.expectedLast);
        for (std::size_t i = 0; i < c.expectedX.size(); ++i)
            EXPECT_EQ(sheet.columnX[i], c.expectedX[i]) << "column " << c.expectedFirst + i;

        // Every grid row: cells up to the grid's end, colour 15 blanks after it.
        DrawGrid(false);
        // The first, a middle and the last of the 20 grid rows, which lie in screen rows 3 to 22.
        for (int y : {3, 12, 22}) {
            for (int x = 4; x <= 80; ++x) {
                const bool cleared = x >= c.firstClearedColumn;
                EXPECT_EQ(memory_console::CharAt(x, y), ' ') << x << "," << y;
                EXPECT_EQ(memory_console::ColorAt(x, y) == 15, cleared) << x << "," << y;
            }
        }
        // The header bar: all of it in colour 79, each name centred above its column.
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(memory_console::ColorAt(x, 2), 79) << x;
        const int first = sheet.firstColumn;
        // Compares the name above the first visible column only, cut to that column's width.
        EXPECT_EQ(memory_console::RowText(2).substr(sheet.columnX[0] - 1, ColumnWidth(first)),
                  ColumnHeader(first));
    }
}

TEST_F(GridDisplayTest, RowAnchoring) {
    // Twenty rows are shown, so starting at 95 would run to 114. The window is pulled back to end
    // at the last row, 100, and starts at 81.
    sheet.firstRow = 95;
    AnchorRowsAtTop();
    EXPECT_EQ(sheet.firstRow, 81);
    EXPECT_EQ(sheet.lastVisibleRow, 100);
    EXPECT_EQ(ScreenRow(3).substr(0, 3), "81");
    EXPECT_EQ(ScreenRow(22).substr(0, 3), "100");

    // Ending at row 5 would put the start at -14, so the window becomes 1 to 20. Ending at 57
    // needs no correction: 57 - 19 = 38.
    sheet.lastVisibleRow = 5;
    AnchorRowsAtBottom();
    EXPECT_EQ(sheet.firstRow, 1);
    EXPECT_EQ(sheet.lastVisibleRow, 20);

    sheet.lastVisibleRow = 57;
    AnchorRowsAtBottom();
    EXPECT_EQ(sheet.firstRow, 38);
    EXPECT_EQ(memory_console::RowText(3).substr(0, 3), "38 ");
    EXPECT_EQ(memory_console::ColorAt(3, 3), 79);
}

TEST_F(GridDisplayTest, CellColoursAndTheHighlightedCursor) {
    PutText(1, 1, "tekst");
    PutNumber(2, 1, 5);
    PutNumber(3, 1, 1);
    // The status is what turns the number 1 into an error on the screen, with colours of its own,
    // 140 and 159.
    SetRecordStatus(CellAt(3, 1), 1);  // shows "FEJL!"
    ASSERT_TRUE(NewFormulaCell(4, 1, "B1+1", 6));
    Occupy(4, 1);
    DrawGrid(false);
    const std::uint8_t blank = console::state.defaultAttribute;
    struct Case {
        int column;
        std::uint8_t plain, highlighted;
    };
    for (Case c : {Case{1, 15, 31}, Case{2, 11, 31}, Case{3, 140, 159}, Case{4, 11, 31},
                   Case{5, blank, 31}}) {
        // columnX is indexed from the first visible column. Here that is column 1, so column - 1
        // is the right index.
        const int x = sheet.columnX[c.column - 1];
        DisplayCell(c.column, 1, false);
        EXPECT_EQ(memory_console::ColorAt(x, 3), c.plain) << "column " << c.column;
        DisplayCell(c.column, 1, true);
        // The highlight must cover all 10 places of the cell, also those its text leaves blank.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(memory_console::ColorAt(x + i, 3), c.highlighted) << "column " << c.column;
    }
    EXPECT_EQ(memory_console::RowText(3).substr(23, 5), "FEJL!");

    // Formula view: formula texts in colour 13; a formulas-only pass leaves other cells alone.
    for (auto& cell : console::state.screen[2]) cell = {'?', 0x5C};
    sheet.formulaView = true;
    DrawRow(1, true);
    EXPECT_NE(memory_console::RowText(3).substr(33, 10).find("B1+1"), std::string::npos);
    for (int x = 34; x <= 43; ++x) EXPECT_EQ(memory_console::ColorAt(x, 3), 13) << x;
    // Columns 1 and 2 hold a text and a number, so the formulas-only pass must leave their junk
    // standing.
    EXPECT_EQ(memory_console::CharAt(4, 3), '?');
    EXPECT_EQ(memory_console::CharAt(14, 3), '?');
}

TEST_F(GridDisplayTest, IndicatorsAndFreeMemory) {
    // Switching automatic recalculation on recalculates first; switching it off does not.
    ASSERT_TRUE(NewFormulaCell(1, 1, "1+1", 0));
    // The cell was stored with the value 0. It becomes 2 only when the indicator is switched on,
    // which proves that the recalculation ran.
    ShowAutoIndicator(false);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "    ");
    ShowAutoIndicator(true);
    EXPECT_EQ(RecordValue(CellAt(1, 1)), 2);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "Auto");
    EXPECT_EQ(memory_console::ColorAt(73, 1), 11);
    // A wrong value is planted so that a recalculation on switching off would be seen: it would
    // bring back 2.
    SetRecordValue(CellAt(1, 1), 0);
    ShowAutoIndicator(false);
    EXPECT_EQ(RecordValue(CellAt(1, 1)), 0);
    EXPECT_FALSE(sheet.autoRecalc);

    ShowFormulaIndicator(true);
    EXPECT_TRUE(sheet.formulaView);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), "Formel");
    EXPECT_EQ(memory_console::ColorAt(65, 1), 13);
    ShowFormulaIndicator(false);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), "      ");

    PutText(2, 2, std::string(50, 'x'));
    ShowFreeMemory();
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), FreeFigure());
    EXPECT_EQ(memory_console::ColorAt(18, 1), 12);
}

TEST_F(GridDisplayTest, ScrolledScreenEqualsAFullRedraw) {
    // Mixed widths, long texts that spill, numbers, an error cell and a formula.
    const int widths[] = {10, 4, 25, 3, 12, 77, 8, 30, 5, 10, 40, 3, 3, 3, 20, 15};
    for (int column = 1; column <= kColumns; ++column)
        sheet.columnWidths[column] = static_cast<std::uint8_t>(widths[(column - 1) % 16]);
    // Columns 1, 4, 7 and on are filled, in every seventh row, so the cells to the right of a long
    // text are empty and it has room to spill. A1 gets a text (1 + 1 is even), A8 the number
    // 1000.25 + 8 = 1008.25.
    for (int column = 1; column <= kColumns; column += 3) {
        for (int row = 1; row <= kRows; row += 7) {
            if ((column + row) % 2 == 0)
                PutText(column, row,
                        "Tekst " + ColumnName(column) + std::to_string(row) +
                            " der er lang nok til at flyde over");
            else
                PutNumber(column, row, column * 1000.25L + row);
        }
    }
    SetRecordStatus(CellAt(4, 8), 1);
    // B2 lies outside the columns and rows filled above, so it replaces none of them.
    ASSERT_TRUE(NewFormulaCell(2, 2, "A1+1", 3));
    Occupy(2, 2);
    // The widths have changed, so the column positions must be worked out again before the grid is
    // drawn.
    LayoutColumnsFromFirst();
    DrawGrid(false);

    // Sweeps in all four directions, one key at a time, with a check after each stretch.
    std::mt19937 random(865);
    // The fixed seed gives the same walk on every run. A stretch is 5 to 44 presses of one key.
    const KeyCode steps[] = {keys::kRight, keys::kDown, keys::kLeft, keys::kUp};
    for (int stretch = 0; stretch < 24; ++stretch) {
        const KeyCode key = steps[random() % 4];
        PressRepeated(key, 5 + static_cast<int>(random() % 40));
        RunQueuedKeys();
        SCOPED_TRACE("after stretch " + std::to_string(stretch) + " at column " +
                     std::to_string(sheet.cursorColumn) + " row " +
                     std::to_string(sheet.cursorRow));
        // Taken before FreshRedraw, which overwrites the screen. Only rows 2 to 22 are compared,
        // as the redraw leaves junk in the others. The next stretch then scrolls on from the
        // redrawn grid.
        const ScreenImage scrolled = TakeScreen();
        ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
    }
    // And the sheet's far corner and back again.
    PressRepeated(keys::kRight, 60);
    PressRepeated(keys::kDown, 120);
    RunQueuedKeys();
    EXPECT_EQ(sheet.cursorColumn, 50);
    EXPECT_EQ(sheet.cursorRow, 100);
    ScreenImage scrolled = TakeScreen();
    ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
    PressRepeated(keys::kLeft, 60);
    PressRepeated(keys::kUp, 120);
    RunQueuedKeys();
    scrolled = TakeScreen();
    ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
}
