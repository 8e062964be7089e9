// The sheet screen's layout by the console's height: 19 grid rows on 24 lines, the tall layout
// of 38 rows on 43, its switch, and terminals that change size under the sheet.
#include "screen/screen_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/sheet_view.h"
#include "support/screen_fixture.h"

namespace screen {

namespace memory_console = console::memory_console;

namespace {

using memory_console::ColorAt;

// A screen row's first characters.
std::string RowStart(int row, int length) {
    return memory_console::RowText(row).substr(0, static_cast<std::size_t>(length));
}

memory_console::Options Terminal(int rows, bool tallModeOffered) {
    memory_console::Options options;
    options.rows = rows;
    options.ega = tallModeOffered;
    return options;
}

class ShortTerminal : public ScreenTest {
  protected:
    ShortTerminal() { options = Terminal(24, false); }
};

class NormalTerminal : public ScreenTest {
  protected:
    NormalTerminal() { options = Terminal(25, false); }
};

class TallTerminal : public ScreenTest {
  protected:
    TallTerminal() { options = Terminal(50, true); }
    // The cell cursor at C5, drawn as the main loop draws it.
    void CursorToC5() {
        view.cursorColumn = 3;
        view.cursorRow = 5;
        DisplayCell(3, 5, true);
        ShowCellStatus();
    }
};

}  // namespace

TEST_F(ShortTerminal, NineteenGridRowsWithTheBottomLinesAt22To24) {
    EXPECT_EQ(view.visibleRows, 19);
    EXPECT_EQ(view.lastVisibleRow, 19);
    EXPECT_EQ(StatusLineRow(), 22);
    EXPECT_EQ(PromptLineRow(), 23);
    EXPECT_EQ(InputLineRow(), 24);
    EXPECT_EQ(RowStart(3, 3), "1  ");
    EXPECT_EQ(RowStart(21, 3), "19 ");
    ShowCellStatus();
    EXPECT_EQ(RowStart(22, 7), "A1 Tom ");
    EXPECT_EQ(console::state.windowBottom, 23);  // the whole 24 lines
}

TEST_F(TallTerminal, TheSwitchGoesTo38GridRowsAndBackWithTheCursorAtA1) {
    PutText(2, 30, "Nede");
    CursorToC5();
    ToggleTallLayout();
    EXPECT_EQ(CurrentLayout(), ScreenLayout::kTall);
    EXPECT_EQ(console::ScreenHeight(), 43);
    EXPECT_EQ(view.visibleRows, kTallVisibleRows);
    EXPECT_EQ(InputLineRow(), 43);
    EXPECT_EQ(view.cursorColumn, 1);
    EXPECT_EQ(view.cursorRow, 1);
    EXPECT_EQ(view.lastVisibleRow, 38);
    EXPECT_EQ(RowStart(40, 3), "38 ");
    EXPECT_EQ(memory_console::RowText(32).substr(0, 3), "30 ");
    EXPECT_EQ(memory_console::RowText(32).find("Nede"), 19u);  // right-aligned in column B
    EXPECT_EQ(RowStart(1, 16), "Fri hukommelse :");
    for (int row = 41; row <= 43; ++row) EXPECT_EQ(ScreenRow(row), "") << row;
    EXPECT_EQ(memory_console::state.cursorShape, screenHelpers.hiddenCursor);
    ASSERT_NE(core::CellAt(2, 30), nullptr);

    CursorToC5();
    ToggleTallLayout();
    EXPECT_EQ(CurrentLayout(), ScreenLayout::kNormal);
    EXPECT_EQ(console::ScreenHeight(), 25);
    EXPECT_EQ(view.visibleRows, 20);
    EXPECT_EQ(view.cursorRow, 1);
    EXPECT_EQ(RowStart(22, 3), "20 ");
    EXPECT_EQ(ScreenRow(23), "");
}

TEST_F(TallTerminal, TheSwitchDoesNothingWhereTheTerminalIsTooSmallAtThatMoment) {
    memory_console::Resize(42);
    CursorToC5();
    const ScreenImage before = TakeScreen();
    ToggleTallLayout();
    EXPECT_EQ(console::ScreenHeight(), 25);
    EXPECT_EQ(view.visibleRows, 20);
    EXPECT_EQ(view.cursorRow, 5);
    EXPECT_TRUE(SameRows(before, TakeScreen(), 1, 25));
}

// The normal layout comes at once, with what a key wait shows on the bottom lines: here a
// question and its answer being typed, with the cell cursor on B30 kept in view.
TEST_F(TallTerminal, ATerminalMadeTooSmallWhileTallFallsBackAtOnceKeepingWhatWaits) {
    PutText(2, 30, "Nede");
    ToggleTallLayout();
    view.cursorColumn = 2;
    view.cursorRow = 30;
    DisplayCell(2, 30, true);
    ShowCellStatus();
    ShowPrompt("Angiv celle der skal flyttes til:");
    WriteAt("B7", 1, 43);
    console::PlaceCursor(3, 43);  // the editor waits after what was typed
    memory_console::Resize(30);
    EXPECT_EQ(console::ScreenHeight(), 25);
    EXPECT_EQ(console::state.lastMode, 3);
    EXPECT_EQ(view.visibleRows, 20);
    EXPECT_EQ(view.cursorColumn, 2);
    EXPECT_EQ(view.cursorRow, 30);
    EXPECT_EQ(view.firstRow, 11);
    ASSERT_NE(core::CellAt(2, 30), nullptr);  // the sheet is kept
    EXPECT_EQ(RowStart(1, 16), "Fri hukommelse :");
    EXPECT_EQ(RowStart(22, 3), "30 ");
    EXPECT_EQ(RowStart(23, 10), "B30 Tekst ");
    EXPECT_EQ(ScreenRow(24), "Angiv celle der skal flyttes til:");
    EXPECT_EQ(ScreenRow(25), "B7");
    EXPECT_EQ(console::state.windowBottom, 24);
    EXPECT_EQ(console::WhereX(), 3);
    EXPECT_EQ(console::WhereY(), 25);
    const ScreenImage after = TakeScreen();
    EXPECT_TRUE(SameRows(FreshRedraw(), after, 2, 22));
}

TEST_F(NormalTerminal, ALineLessOrMoreMovesTheBottomLinesAndKeepsTheCellCursorInView) {
    view.cursorRow = 20;
    DisplayCell(1, 20, true);
    ShowCellStatus();
    ShowPrompt("Angiv celle:");
    console::PlaceCursor(5, InputLineRow());  // an editor waiting on the input line
    memory_console::Resize(24);
    EXPECT_EQ(view.visibleRows, 19);
    EXPECT_EQ(RowStart(22, 8), "A20 Tom ");
    EXPECT_EQ(ScreenRow(23), "Angiv celle:");
    EXPECT_EQ(view.firstRow, 2);
    EXPECT_EQ(view.lastVisibleRow, 20);
    EXPECT_EQ(RowStart(21, 3), "20 ");
    EXPECT_EQ(ColorAt(4, 21), 31);  // the cell cursor, still highlighted
    EXPECT_EQ(console::WhereX(), 5);
    EXPECT_EQ(console::WhereY(), 24);

    memory_console::Resize(25);
    EXPECT_EQ(view.visibleRows, 20);
    EXPECT_EQ(ScreenRow(24), "Angiv celle:");
    EXPECT_EQ(RowStart(23, 8), "A20 Tom ");
    EXPECT_EQ(view.firstRow, 2);
    EXPECT_EQ(RowStart(22, 3), "21 ");
    EXPECT_EQ(console::WhereY(), 25);
    const ScreenImage after = TakeScreen();
    EXPECT_TRUE(SameRows(FreshRedraw(), after, 2, 22));
}

TEST_F(TallTerminal, ALayoutIsGivenBackAfterAnotherScreenHadTheConsole) {
    ToggleTallLayout();
    const ScreenLayout noted = CurrentLayout();
    console::SetTextMode(3);  // another screen returns to 80 x 25 text
    ReturnToLayout(noted);
    EXPECT_EQ(console::ScreenHeight(), 43);
    EXPECT_EQ(view.visibleRows, kTallVisibleRows);
    EXPECT_EQ(console::state.windowBottom, 42);
    memory_console::Resize(40);
    ReturnToLayout(ScreenLayout::kTall);  // no longer possible: the normal layout
    EXPECT_EQ(view.visibleRows, 20);
}

}  // namespace screen
