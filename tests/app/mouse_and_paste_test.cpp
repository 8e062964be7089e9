// The mouse and pastes on the sheet, on the menu line and in the line editor, driven through
// the main loop on the in-memory console.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "core/cell_store.h"
#include "operations/history.h"
#include "screen/navigation.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace app {

namespace keys = core::keys;
using console::MouseAction;
using core::CellAt;
using core::KeyCode;
using core::sheet;
using console::memory_console::QueueClick;
using console::memory_console::QueueMouse;
using console::memory_console::QueuePaste;

namespace {

class MouseAndPaste : public CoreTest {};

std::string Cursor() {
    return core::ColumnName(screen::view.cursorColumn) + std::to_string(screen::view.cursorRow);
}

std::string TextAt(int column, int row) {
    const core::CellRecord* record = CellAt(column, row);
    return record == nullptr ? "(none)" : core::RecordText(record);
}

}  // namespace

TEST_F(MouseAndPaste, ClicksOnCellsAndHeadersMoveTheCursor) {
    // Columns of 10 from screen column 4: A 4..13, B 14..23, C 24..33 ... G 64..73. Each click
    // from where the one before left the cursor.
    const struct {
        int x, y;
        const char* cursor;
    } clicks[] = {
        {25, 7, "C5"},   // a cell: grid rows start at screen row 3
        {45, 2, "E5"},   // a column letter: that column, the cursor's row
        {2, 10, "E8"},   // a row number: that row, the cursor's column
        {13, 3, "A1"},   // the last character of A
        {77, 5, "A1"},   // right of the last column shown: nothing
        {2, 2, "A1"},    // the corner: nothing
        {30, 23, "A1"},  // the status line: nothing
        {73, 22, "G20"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        QueueClick(c.x, c.y);
        RunQueuedKeys();
        EXPECT_EQ(Cursor(), c.cursor);
    }
    // Other buttons, releases, drags and Shift-clicks are not the program's.
    QueueMouse({MouseAction::kPress, 2, 25, 7});
    QueueMouse({MouseAction::kRelease, 0, 25, 7});
    QueueMouse({MouseAction::kDrag, 0, 25, 7});
    QueueMouse({MouseAction::kPress, 0, 25, 7, true});
    RunQueuedKeys();
    EXPECT_EQ(Cursor(), "G20");
    EXPECT_EQ(screen::view.firstRow, 1);
}

TEST_F(MouseAndPaste, TheWheelMovesTheWindowThreeRowsAndTheCursorStaysInside) {
    const auto wheel = [](MouseAction action, int times) {
        for (int i = 0; i < times; ++i) QueueMouse({action, 0, 30, 10});
        RunQueuedKeys();
    };
    wheel(MouseAction::kWheelDown, 1);
    EXPECT_EQ(screen::view.firstRow, 4);
    EXPECT_EQ(Cursor(), "A4");  // pushed down with the window's top
    EXPECT_EQ(ScreenRow(3), "4");  // the row numbers follow
    wheel(MouseAction::kWheelDown, 40);
    EXPECT_EQ(screen::view.firstRow, 81);  // as far as row 100 at the bottom
    EXPECT_EQ(Cursor(), "A81");
    screen::ClickAt(5, 22);  // A100
    EXPECT_EQ(Cursor(), "A100");
    wheel(MouseAction::kWheelUp, 1);
    EXPECT_EQ(screen::view.firstRow, 78);
    EXPECT_EQ(Cursor(), "A97");  // pulled up with the window's bottom
    wheel(MouseAction::kWheelUp, 30);
    EXPECT_EQ(screen::view.firstRow, 1);
    EXPECT_EQ(Cursor(), "A20");
}

TEST_F(MouseAndPaste, APasteFillsCellsFromTheCursorAsOneUndoStep) {
    screen::JumpToCell(2, 2);
    QueuePaste("1\t2\nTotal\tB2+C2\n");
    RunQueuedKeys();
    EXPECT_EQ(Cursor(), "B2");  // the cursor stays
    EXPECT_EQ(core::RecordValue(CellAt(2, 2)), 1);
    EXPECT_EQ(core::RecordValue(CellAt(3, 2)), 2);
    EXPECT_EQ(TextAt(2, 3), "Total");
    EXPECT_EQ(core::RecordValue(CellAt(3, 3)), 3);
    EXPECT_NE(ScreenRow(4).find("Total"), std::string::npos);
    EXPECT_TRUE(sheet.modified);

    Press({keys::kCtrlZ});
    RunQueuedKeys();
    for (int c = 2; c <= 3; ++c)
        for (int r = 2; r <= 3; ++r) EXPECT_EQ(CellAt(c, r), nullptr);
    EXPECT_EQ(operations::UndoSteps(), 0u);
}

TEST_F(MouseAndPaste, APastePastTheSheetsEdgeAsksFirst) {
    screen::JumpToCell(50, 99);
    for (const KeyCode answer : {KeyCode{'n'}, keys::kEsc, KeyCode{'j'}}) {
        QueuePaste("1\t2\n3\t4\n5\t6");
        Press({answer});
        RunQueuedKeys();
        // Asked: the answer started no entry, which would have moved the cursor down.
        EXPECT_EQ(Cursor(), "AX99");
        if (answer != 'j') {
            EXPECT_EQ(CellAt(50, 99), nullptr);
        }
    }
    EXPECT_EQ(core::RecordValue(CellAt(50, 99)), 1);
    EXPECT_EQ(core::RecordValue(CellAt(50, 100)), 3);
    EXPECT_EQ(operations::UndoSteps(), 1u);
}

TEST_F(MouseAndPaste, TheLineEditorTakesAPastesFirstLineAndIgnoresClicks) {
    // Typed after "a": the tab is no typable character, the rest of the paste is left out.
    Press({'a'});
    QueuePaste("bc\t\x9b?\nnext line");
    QueueClick(25, 7);
    Press({keys::kEnter});
    RunQueuedKeys();
    EXPECT_EQ(TextAt(1, 1), "abc\x9b?");
    EXPECT_EQ(Cursor(), "A2");

    // Only the characters a prompt takes: digits for a column width.
    Press({keys::kF1, 'k', 'b'});
    QueuePaste("1x2\n9");
    Press({keys::kEnter});
    RunQueuedKeys();
    EXPECT_EQ(sheet.columnWidths[1], 12);
}

TEST_F(MouseAndPaste, AClickOnAMenuItemChoosesItAsItsLetter) {
    // "Ark, Format, Slet, Hop, ...": Hop at screen columns 20..22, its comma at 23.
    const int menuRow = screen::PromptLineRow();
    Press({keys::kF1});
    QueueClick(23, menuRow);  // the comma: nothing
    QueueClick(40, 5);        // off the menu line: nothing
    QueueClick(22, menuRow);
    for (const char ch : std::string("c5\r")) Press({static_cast<KeyCode>(ch)});
    RunQueuedKeys();
    EXPECT_EQ(Cursor(), "C5");

    // In a sub-menu: Kolonne, then Bredde (the third item of "Indsæt, Slet, Bredde, Kopier").
    Press({keys::kF1});
    QueueClick(28, menuRow);  // "Kolonne" at 25..31 of the main menu
    QueueClick(15, menuRow);
    for (const char ch : std::string("20\r")) Press({static_cast<KeyCode>(ch)});
    RunQueuedKeys();
    EXPECT_EQ(sheet.columnWidths[3], 20);
}

}  // namespace app
