// The main loop driven by queued keys: cursor and window after navigation, the sheet's edges,
// scrolling that moves screen cells, and the start and end of the program.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app_fixture.h"
#include "kit/graphics_screen.h"
#include "screen/sheet_view.h"

namespace app {

namespace memory_console = console::memory_console;

namespace keys = core::keys;
using core::CellAt;
using core::KeyCode;
using core::RecordValue;
using core::sheet;

namespace {

struct Window {
    int firstColumn, lastVisibleColumn, firstRow, lastVisibleRow, cursorColumn, cursorRow;
};

Window Current() {
    return {screen::view.firstColumn,    screen::view.lastVisibleColumn, screen::view.firstRow,
            screen::view.lastVisibleRow, screen::view.cursorColumn,      screen::view.cursorRow};
}

std::string Describe(const Window& w) {
    return "columns " + std::to_string(w.firstColumn) + ".." + std::to_string(w.lastVisibleColumn) +
           " rows " + std::to_string(w.firstRow) + ".." + std::to_string(w.lastVisibleRow) +
           " cursor " + std::to_string(w.cursorColumn) + "," + std::to_string(w.cursorRow);
}

// Puts the window's rows where a test wants them, as a command would.
void PlaceRows(int firstRow, int cursorRow) {
    screen::view.firstRow = static_cast<std::uint16_t>(firstRow);
    screen::view.cursorRow = static_cast<std::uint16_t>(cursorRow);
    screen::AnchorRowsAtTop();
    screen::DrawGrid(false);
}

// Row moves from a placed window: the window and cursor after the keys.
struct RowCase {
    const char* name;
    int firstRow, cursorRow;
    std::vector<KeyCode> keys;
    int expectedFirst, expectedCursor;
};

void ExpectRowMoves(const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceRows(c.firstRow, c.cursorRow);
        for (KeyCode key : c.keys) Press({key});
        RunQueuedKeys();
        EXPECT_EQ(screen::view.firstRow, c.expectedFirst);
        EXPECT_EQ(screen::view.cursorRow, c.expectedCursor);
        EXPECT_EQ(screen::view.lastVisibleRow, screen::view.firstRow + screen::view.visibleRows - 1);
    }
}

class MainLoopTest : public CoreTest {};

}  // namespace

TEST_F(MainLoopTest, RowMovesAndPagesKeepTheWindowInsideTheSheet) {
    EXPECT_EQ(screen::view.visibleRows, 20);
    ExpectRowMoves({
        {"Up in row 1", 1, 1, {keys::kUp}, 1, 1},
        {"Down in row 100", 81, 100, {keys::kDown}, 81, 100},
        {"Down inside the window", 1, 5, {keys::kDown}, 1, 6},
        {"Down at the bottom scrolls", 1, 20, {keys::kDown}, 2, 21},
        {"Up at the top scrolls", 30, 30, {keys::kUp}, 29, 29},
        {"PgDn from the top", 1, 1, {keys::kPgDn}, 21, 21},
        {"PgDn near the end keeps the cursor's place", 75, 90, {keys::kPgDn}, 81, 96},
        {"second PgDn goes to row 100", 75, 90, {keys::kPgDn, keys::kPgDn}, 81, 100},
        {"PgUp in the first page goes to row 1", 1, 20, {keys::kPgUp}, 1, 1},
        {"PgUp keeps the cursor's place", 15, 25, {keys::kPgUp}, 1, 11},
        {"PgUp by a page", 41, 50, {keys::kPgUp}, 21, 30},
        {"Home", 60, 70, {keys::kHome}, 1, 1},
    });
}

// A terminal of 24 lines shows 19 rows, and the pages move by them.
class ShortTerminalLoopTest : public CoreTest {
  protected:
    ShortTerminalLoopTest() { options.rows = 24; }
};

TEST_F(ShortTerminalLoopTest, PagesMoveByTheNineteenRowsShown) {
    EXPECT_EQ(screen::view.visibleRows, 19);
    ExpectRowMoves({
        {"Down at the bottom scrolls", 1, 19, {keys::kDown}, 2, 20},
        {"PgDn from the top", 1, 1, {keys::kPgDn}, 20, 20},
        {"PgDn near the end keeps the cursor's place", 75, 90, {keys::kPgDn}, 82, 97},
        {"second PgDn goes to row 100", 75, 90, {keys::kPgDn, keys::kPgDn}, 82, 100},
        {"PgUp keeps the cursor's place", 15, 25, {keys::kPgUp}, 1, 11},
        {"PgUp by a page", 41, 50, {keys::kPgUp}, 22, 31},
    });
    EXPECT_EQ(ScreenRow(22).substr(0, 8), "A31 Tom");
    EXPECT_EQ(screen::InputLineRow(), 24);
}

TEST_F(MainLoopTest, ColumnMovesWithEqualWidths) {
    struct Case {
        const char* name;
        std::vector<std::pair<KeyCode, int>> keys;  // key and how often
        Window expected;
    };
    const Case cases[] = {
        {"Left in column 1", {{keys::kLeft, 1}}, {1, 7, 1, 20, 1, 1}},
        {"Right inside the window", {{keys::kRight, 6}}, {1, 7, 1, 20, 7, 1}},
        {"Right from G shows B..H", {{keys::kRight, 7}}, {2, 8, 1, 20, 8, 1}},
        {"back Left to A", {{keys::kRight, 7}, {keys::kLeft, 7}}, {1, 7, 1, 20, 1, 1}},
        {"Right to column 50", {{keys::kRight, 49}}, {44, 50, 1, 20, 50, 1}},
        {"Right in column 50", {{keys::kRight, 52}}, {44, 50, 1, 20, 50, 1}},
        {"Ctrl-Right pages", {{keys::kCtrlRight, 1}}, {8, 14, 1, 20, 8, 1}},
        {"Ctrl-Right at the end", {{keys::kCtrlRight, 9}}, {44, 50, 1, 20, 50, 1}},
        {"Ctrl-Left back", {{keys::kCtrlRight, 1}, {keys::kCtrlLeft, 1}}, {1, 7, 1, 20, 7, 1}},
        {"Ctrl-Left in the first page",
         {{keys::kRight, 3}, {keys::kCtrlLeft, 1}},
         {1, 7, 1, 20, 1, 1}},
        {"Home from far away",
         {{keys::kCtrlRight, 4}, {keys::kPgDn, 3}, {keys::kHome, 1}},
         {1, 7, 1, 20, 1, 1}},
        {"End on an empty sheet",
         {{keys::kCtrlRight, 2}, {keys::kPgDn, 2}, {keys::kEnd, 1}},
         {1, 7, 1, 20, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press({keys::kHome});
        for (auto [key, times] : c.keys) PressRepeated(key, times);
        RunQueuedKeys();
        const Window w = Current();
        EXPECT_EQ(Describe(w), Describe(c.expected));
    }
    // Right from G: H starts at screen column 64.
    Press({keys::kHome});
    PressRepeated(keys::kRight, 7);
    RunQueuedKeys();
    EXPECT_EQ(screen::view.columnX[8 - screen::view.firstColumn], 64);
    EXPECT_EQ(memory_console::RowText(2).substr(63, 10), "    H     ");
}

TEST_F(MainLoopTest, EndGoesToTheLastUsedCellAndShowsItAtTheBottomRight) {
    PutNumber(30, 60, 1);
    Press({keys::kEnd});
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({24, 30, 41, 60, 30, 60}));
    EXPECT_EQ(screen::view.columnX[0], 4);

    // Near the top left the window still shows a full page.
    DeleteAllCells();
    PutNumber(2, 3, 1);
    Press({keys::kEnd});
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({1, 7, 1, 20, 2, 3}));
}

TEST_F(MainLoopTest, ColumnMovesWithMixedWidths) {
    // A wide column pushes the others out; stepping past it re-packs the window tightly.
    sheet.columnWidths[3] = 57;  // C
    sheet.columnWidths[4] = 17;  // D
    sheet.columnWidths[5] = 3;   // E
    screen::LayoutColumnsFromFirst();
    screen::DrawGrid(false);
    EXPECT_EQ(screen::view.lastVisibleColumn, 3);  // A, B and C fill 80 columns exactly

    PressRepeated(keys::kRight, 3);  // onto D: C and D fit, with E after them
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({3, 5, 1, 20, 4, 1}));
    EXPECT_EQ(screen::view.columnX[1], 61);

    PressRepeated(keys::kLeft, 2);  // back onto B: A and B come in, D no longer fits
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({1, 3, 1, 20, 2, 1}));

    Press({keys::kCtrlRight});  // D as the first column, then as many as fit
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({4, 10, 1, 20, 4, 1}));
}

TEST_F(MainLoopTest, ScrollingMovesScreenCellsAndDrawsOnlyTheNewStrip) {
    // A mark put straight into screen memory survives a scroll only if cells are moved.
    struct Case {
        const char* name;
        std::vector<std::pair<KeyCode, int>> setup;
        KeyCode key;
        int dx, dy;
    };
    const Case cases[] = {
        {"Down", {{keys::kDown, 19}}, keys::kDown, 0, -1},
        {"Up", {{keys::kPgDn, 1}}, keys::kUp, 0, 1},
        {"Right", {{keys::kRight, 6}}, keys::kRight, -10, 0},
        {"Left", {{keys::kCtrlRight, 1}}, keys::kLeft, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press({keys::kHome});
        for (auto [key, times] : c.setup) PressRepeated(key, times);
        RunQueuedKeys();
        console::CellAt(39, 11) = {'#', 0x5A};  // screen column 40, row 12
        Press({c.key});
        RunQueuedKeys();
        const console::ScreenCell moved = console::CellAt(39 + c.dx, 11 + c.dy);
        EXPECT_EQ(moved.character, '#');
        EXPECT_EQ(moved.attribute, 0x5A);
    }
}

TEST_F(MainLoopTest, TypedEntryAndDelete) {
    // A letter starts an entry; cancelled or not, the cursor then moves one row down.
    Press({'a', keys::kEsc});
    RunQueuedKeys();
    EXPECT_EQ(screen::view.cursorRow, 2);
    EXPECT_EQ(CellAt(1, 1), nullptr);

    // Keys outside the table change nothing.
    Press({keys::kCtrlC, 0x01, 0xFA});
    RunQueuedKeys();
    EXPECT_EQ(Describe(Current()), Describe({1, 7, 1, 20, 1, 2}));

    // Del removes the cursor's cell, redraws it and gives its bytes back.
    PutText(1, 2, "hello");
    screen::DisplayCell(1, 2, false);
    ASSERT_EQ(core::CellStoreFreeBytes(), 655360u - 8);
    ASSERT_NE(memory_console::RowText(4).substr(3, 10).find("hello"), std::string::npos);
    Press({keys::kDel});
    RunQueuedKeys();
    EXPECT_EQ(CellAt(1, 2), nullptr);
    EXPECT_EQ(core::CellStoreFreeBytes(), 655360u);
    EXPECT_EQ(memory_console::RowText(4).substr(3, 10), std::string(10, ' '));
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "655360");
    EXPECT_EQ(ScreenRow(23), "A2 Tom");
}

TEST_F(MainLoopTest, PrintableKeysAndDanishLettersStartAnEntry) {
    // The loop's set stops at 126, unlike the editor's; other codes are ignored.
    const struct {
        KeyCode key;
        bool starts;
    } cases[] = {{' ', true}, {'~', true}, {145, true},  {155, true},  {134, true}, {146, true},
                 {157, true}, {143, true}, {127, false}, {144, false}, {31, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        Press({keys::kHome});
        memory_console::QueueKey(c.key);  // a character, not an extended key
        if (c.starts) Press({'x', keys::kEnter});
        RunQueuedKeys();
        EXPECT_EQ(screen::view.cursorRow, c.starts ? 2 : 1);
        EXPECT_EQ(CellAt(1, 1) != nullptr, c.starts);
        const std::string typed{static_cast<char>(c.key), 'x'};
        if (c.starts) {
            EXPECT_EQ(core::RecordText(CellAt(1, 1)), typed);
        }
        DeleteAllCells();
    }
}

TEST_F(MainLoopTest, F2EditsInPlaceAndDelRecalculates) {
    PutNumber(1, 1, 4);
    ASSERT_TRUE(core::NewFormulaCell(2, 1, "A1*2", 8));
    Occupy(2, 1);

    // F2 opens the editor on the cursor's cell; the cursor stays.
    Press({keys::kF2});
    PressRepeated(keys::kBackspace, 9);
    Press({'5', keys::kEnter});
    RunQueuedKeys();
    EXPECT_EQ(screen::view.cursorRow, 1);
    ASSERT_NE(CellAt(1, 1), nullptr);
    EXPECT_EQ(RecordValue(CellAt(1, 1)), 45);  // "4.00000000" cut to "4", then 5 typed
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 90);

    // Del removes the cell and, with automatic recalculation, updates what depends on it.
    Press({keys::kDel});
    RunQueuedKeys();
    EXPECT_EQ(CellAt(1, 1), nullptr);
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 0);

    // Without it the formula keeps its value until recalculated on demand.
    PutNumber(1, 1, 3);
    core::SetRecordValue(CellAt(2, 1), 7);
    sheet.autoRecalc = false;
    Press({keys::kDel});
    RunQueuedKeys();
    EXPECT_EQ(CellAt(1, 1), nullptr);
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 7);
}

TEST_F(MainLoopTest, EachPassHighlightsTheCursorAndShowsItsStatus) {
    PutNumber(2, 3, 7);
    Press({keys::kRight, keys::kDown, keys::kDown});
    RunQueuedKeys();
    EXPECT_EQ(ScreenRow(23), "B3 Data");
    for (int x = 14; x <= 23; ++x) EXPECT_EQ(memory_console::ColorAt(x, 5), 31) << x;
    // The cells it passed are drawn plain again.
    EXPECT_NE(memory_console::ColorAt(4, 3), 31);
    EXPECT_NE(memory_console::ColorAt(14, 3), 31);
    EXPECT_NE(memory_console::ColorAt(14, 4), 31);
    // The console cursor waits at the start of the input line.
    EXPECT_EQ(console::WhereX(), 1);
    EXPECT_EQ(console::WhereY(), 25);
}

TEST_F(MainLoopTest, StartAndEndOfTheProgram) {
    EXPECT_FALSE(console::state.breakCheck);
    EXPECT_FALSE(sheet.modified);
    EXPECT_EQ(screen::view.visibleRows, 20);
    EXPECT_EQ(memory_console::state.cursorShape, 0x2000);  // hidden while the loop runs

    EndProgram();
    EXPECT_EQ(console::state.textAttribute, 7);
    EXPECT_EQ(memory_console::state.cursorShape, 0x0607);  // as found at start
}

TEST_F(MainLoopTest, TegnRunsTheGraphAndDrawsTheSheetScreenAnewAtA1) {
    ScreenImage before, after;
    int graphWaits = 0;
    const auto next = [&] {
        switch (graphWaits++) {
            case 0:  // the sheet screen with the cursor on A1
                before = TakeScreen();
                Press({keys::kDown, keys::kDown, keys::kRight, keys::kF1});
                memory_console::QueueText("T");
                break;
            case 1:  // the graph menu
                EXPECT_FALSE(kit::display.textModeActive);
                EXPECT_TRUE(console::PictureShown());
                memory_console::QueueText("TQ");
                break;
            default:
                after = TakeScreen();
                EXPECT_EQ(memory_console::state.cursorShape, 0x2000);  // hidden again
                quitRequested = true;
                Press({keys::kEsc});
        }
    };
    memory_console::QueueText("5\rTekst\r");
    Press({keys::kRight});
    memory_console::QueueText("7\r");
    Press({keys::kHome});
    memory_console::state.onEmptyQueue = next;
    RunMainLoop();
    EXPECT_EQ(graphWaits, 3);
    EXPECT_TRUE(kit::display.textModeActive);
    EXPECT_FALSE(console::PictureShown());
    EXPECT_EQ(screen::view.cursorColumn, 1);
    EXPECT_EQ(screen::view.cursorRow, 1);
    // The input line is blank in both, whatever colour its blanks were written in.
    EXPECT_TRUE(SameRows(before, after, 1, 24));
    for (int x = 1; x <= 80; ++x) {
        EXPECT_EQ(before.cells[24][x - 1].character, ' ');
        EXPECT_EQ(after.cells[24][x - 1].character, ' ');
        EXPECT_EQ(after.cells[24][x - 1].attribute & 0x70,
                  before.cells[24][x - 1].attribute & 0x70);
    }
}

}  // namespace app
