// The sheet screen as the main loop leaves it: the fresh start exactly, and screens scrolled
// by cursor keys compared with a full redraw of the same window.
#include <gtest/gtest.h>

#include <random>

#include "app_fixture.h"
#include "screen/sheet_view.h"
#include "support/real80_literal.h"

namespace app {

namespace keys = core::keys;
using core::sheet;

namespace {

class SheetScreenTest : public CoreTest {};

}  // namespace

TEST_F(SheetScreenTest, FreshStartScreenIsExact) {
    RunQueuedKeys();
    // Colour 0 shows in the colour the screen had at start.
    const std::uint8_t blank = console::state.defaultAttribute;
    Painter p;
    for (int y = 1; y <= 25; ++y) p.Fill(1, 80, y, 15);
    p.Paint(1, 1, "Fri hukommelse :", 10);
    p.Paint(18, 1, "655360", 12);
    p.Paint(29, 1, "F1 giver kommandolinie.", 14);
    p.Paint(65, 1, "      ", 13);
    p.Paint(73, 1, "Auto", 11);
    p.Fill(1, 80, 2, 79);
    const char* names = "ABCDEFG";
    for (int i = 0; i < 7; ++i)
        p.Paint(4 + 10 * i, 2, std::string("    ") + names[i] + "     ", 79);
    for (int row = 1; row <= 20; ++row) {
        std::string number = std::to_string(row);
        number.resize(3, ' ');
        p.Paint(1, row + 2, number, 79);
        p.Fill(4, 73, row + 2, blank);
        p.Fill(74, 80, row + 2, 15);
    }
    p.Fill(4, 13, 3, 31);  // the cell cursor on A1
    p.Paint(1, 23, "A1 Tom          ", 10);
    p.Fill(1, 80, 24, 14);
    EXPECT_TRUE(SameRows(p.image, TakeScreen(), 1, 25));
}

TEST_F(SheetScreenTest, ScrolledScreenEqualsAFullRedraw) {
    // Mixed widths, long texts that spill, numbers, an error cell and a formula.
    const int widths[] = {10, 4, 25, 3, 12, 77, 8, 30, 5, 10, 40, 3, 3, 3, 20, 15};
    for (int column = 1; column <= core::kColumns; ++column)
        sheet.columnWidths[column] = static_cast<std::uint8_t>(widths[(column - 1) % 16]);
    for (int column = 1; column <= core::kColumns; column += 3) {
        for (int row = 1; row <= core::kRows; row += 7) {
            if ((column + row) % 2 == 0)
                PutText(column, row,
                        "Tekst " + core::ColumnName(column) + std::to_string(row) +
                            " der er lang nok til at flyde over");
            else
                PutNumber(column, row, column * 1000.25_r80 + row);
        }
    }
    core::SetRecordStatus(core::CellAt(4, 8), 1);
    ASSERT_TRUE(core::NewFormulaCell(2, 2, "A1+1", 3));
    Occupy(2, 2);
    screen::LayoutColumnsFromFirst();
    screen::DrawGrid(false);

    // Sweeps in all four directions, one key at a time, with a check after each stretch.
    std::mt19937 random(865);
    const core::KeyCode steps[] = {keys::kRight, keys::kDown, keys::kLeft, keys::kUp};
    for (int stretch = 0; stretch < 24; ++stretch) {
        const core::KeyCode key = steps[random() % 4];
        PressRepeated(key, 5 + static_cast<int>(random() % 40));
        RunQueuedKeys();
        SCOPED_TRACE("after stretch " + std::to_string(stretch) + " at column " +
                     std::to_string(screen::view.cursorColumn) + " row " +
                     std::to_string(screen::view.cursorRow));
        const ScreenImage scrolled = TakeScreen();
        ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
    }
    // And the sheet's far corner and back again.
    PressRepeated(keys::kRight, 60);
    PressRepeated(keys::kDown, 120);
    RunQueuedKeys();
    EXPECT_EQ(screen::view.cursorColumn, 50);
    EXPECT_EQ(screen::view.cursorRow, 100);
    ScreenImage scrolled = TakeScreen();
    ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
    PressRepeated(keys::kLeft, 60);
    PressRepeated(keys::kUp, 120);
    RunQueuedKeys();
    scrolled = TakeScreen();
    ASSERT_TRUE(SameRows(FreshRedraw(), scrolled, 2, 22));
}

}  // namespace app
