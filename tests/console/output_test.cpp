// Window, cursor and character output on the in-memory screen.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace console {

using memory_console::CharAt;
using memory_console::ColorAt;

// Positions given to PlaceCursor count from 1 within the window, while the back-end's cursor
// counts from 0 on the whole screen. With the window's corner at (11, 6), position (3, 2) is
// screen cell (13, 7), which the back-end holds as 12 and 6.
TEST(PlaceCursor, MovesInsideTheWindowAndIgnoresPositionsOutsideIt) {
    StartMemoryConsole();
    SetWindow(11, 6, 20, 10);
    PlaceCursor(3, 2);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(memory_console::state.cursorColumn, 12);  // the hardware cursor, 0-based
    EXPECT_EQ(memory_console::state.cursorRow, 6);
    // The window is 10 columns by 5 rows, so 11 and 6 are the first column and row outside it. A
    // rejected call must leave both coordinates as they were, not clamp them.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-1, 2}}) {
        PlaceCursor(x, y);
        EXPECT_EQ(WhereX(), 3) << x << "," << y;
        EXPECT_EQ(WhereY(), 2) << x << "," << y;
    }
}

TEST(PlaceCursor, IgnoresColumnPastTheScreenAndColumnZero) {
    StartMemoryConsole();
    PlaceCursor(7, 3);
    PlaceCursor(81, 1);
    // Row 5 is valid here, but column 0 rejects the whole call, so the row must stay 3.
    PlaceCursor(0, 5);
    EXPECT_EQ(WhereX(), 7);
    EXPECT_EQ(WhereY(), 3);
}

TEST(SetWindow, IgnoresBadCornersAndMovesCursorToTopLeftOfANewWindow) {
    StartMemoryConsole();
    SetWindow(5, 5, 10, 10);
    // In order: right edge past 80, bottom past 25, left beyond right, top beyond bottom, then a
    // zero in either first coordinate. The window fields are 0-based, so the window 5,5 to 10,10
    // set before must still read 4 and 9.
    for (auto [x1, y1, x2, y2] : {std::tuple{1, 1, 81, 25},
                                  {1, 1, 80, 26},
                                  {10, 1, 9, 25},
                                  {1, 10, 80, 9},
                                  {0, 1, 80, 25},
                                  {1, 0, 80, 25}}) {
        SetWindow(x1, y1, x2, y2);
        EXPECT_EQ(state.windowLeft, 4);
        EXPECT_EQ(state.windowBottom, 9);
    }
    SetWindow(1, 1, 80, 25);
    SetWindow(30, 20, 31, 21);
    EXPECT_EQ(state.windowLeft, 29);
    EXPECT_EQ(state.windowTop, 19);
    WriteText("x");  // writes where the cursor went, not where the hardware cursor was
    EXPECT_EQ(CharAt(30, 20), 'x');
}

TEST(WriteText, WritesCharactersInTheCurrentColour) {
    StartMemoryConsole();
    state.textAttribute = 0x1E;
    PlaceCursor(5, 2);
    WriteText("Tryk på"_cp);
    EXPECT_EQ(memory_console::RowText(2).substr(4, 7), "Tryk på"_cp);
    EXPECT_EQ(ColorAt(5, 2), 0x1E);
    // The seven characters fill columns 5 to 11. Column 12 was not written and keeps colour 0x07,
    // although the cursor now stands there.
    EXPECT_EQ(ColorAt(11, 2), 0x1E);
    EXPECT_EQ(ColorAt(12, 2), 0x07);
    EXPECT_EQ(WhereX(), 12);
    EXPECT_EQ(memory_console::state.cursorColumn, 11);
}

TEST(WriteText, ControlCharactersMoveTheCursorOrBeep) {
    StartMemoryConsole();
    SetWindow(11, 3, 20, 6);
    // After "abc" the cursor is in window column 4. Two backspaces bring it to column 2, so X
    // replaces the b and the c survives.
    WriteText("abc\b\bX");  // backspace moves left without erasing
    EXPECT_EQ(ScreenRow(3), std::string(10, ' ') + "aXc");
    // The cursor is in window column 3, so two of the five backspaces reach the left edge and the
    // other three must have no effect.
    WriteText("\b\b\b\b\bY");  // never past the window's left edge
    EXPECT_EQ(ScreenRow(3), std::string(10, ' ') + "YXc");
    WriteText("\rZ\n");  // CR to the left edge, LF down keeps the column
    EXPECT_EQ(ScreenRow(3), std::string(10, ' ') + "ZXc");
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 2);
    // The bell is counted by the back-end but takes no cell and leaves the cursor alone.
    WriteText("\a\a");
    EXPECT_EQ(memory_console::state.bells, 2);
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(ScreenRow(4), "");
}

TEST(WriteGlyphs, ShowsEveryByteAsItsGlyphAndWrapsAtTheWindowEdge) {
    StartMemoryConsole();
    SetWindow(11, 3, 15, 6);
    PlaceCursor(2, 1);
    // The initializer list keeps the 0 in the middle of the string; a plain literal would end
    // there. Bytes 7, 8, 10 and 13 are the ones WriteText acts on as controls, and here they must
    // be drawn.
    const std::string bytes = {'a', 7, 8, 10, 13, 0, 'b'};
    WriteGlyphs(bytes);
    // Starting in window column 2 of 5, the first four bytes fill screen columns 12 to 15 of row
    // 3. The fifth goes to the next row.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CharAt(12 + i, 3), static_cast<std::uint8_t>(bytes[i])) << i;
    EXPECT_EQ(CharAt(11, 4), 13);  // wrapped at the window's right edge, as letters do
    EXPECT_EQ(CharAt(12, 4), ' ');  // a 0 shows as a blank, never as the screen's ellipsis
    EXPECT_EQ(CharAt(13, 4), 'b');
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(memory_console::state.bells, 0);
}

TEST(WriteText, WrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
    StartMemoryConsole();
    // Marks around and inside a 5 x 3 window at columns 3-7, rows 2-4.
    for (int row = 1; row <= 5; ++row) {
        PlaceCursor(1, row);
        WriteText(std::string(9, static_cast<char>('0' + row)));
    }
    SetWindow(3, 2, 7, 4);
    state.textAttribute = 0x4F;
    // The first five letters fill row 2 of the screen within the window, and f and g go to row 3.
    // The digits in columns 1, 2, 8 and 9 must stay.
    WriteText("abcdefg");  // wraps after the fifth character
    EXPECT_EQ(ScreenRow(2), "22abcde22");
    EXPECT_EQ(ScreenRow(3), "33fg33333");
    // Window position (5, 3) is screen cell (7, 4).
    PlaceCursor(5, 3);
    WriteText("Z");  // the bottom-right cell: wraps and scrolls the window up one line
    EXPECT_EQ(ScreenRow(1), "111111111");
    // Scrolling moves just columns 3 to 7: row 2 takes "fg333" from row 3, and row 3 takes "4444Z"
    // from row 4, where Z had just been written.
    EXPECT_EQ(ScreenRow(2), "22fg33322");
    EXPECT_EQ(ScreenRow(3), "334444Z33");
    EXPECT_EQ(ScreenRow(4), "44     44");
    EXPECT_EQ(ScreenRow(5), "555555555");
    EXPECT_EQ(ColorAt(3, 4), 0x4F);  // the new line is blank in the current colour
    EXPECT_EQ(ColorAt(2, 4), 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 3);
    WriteText("\n");  // LF at the bottom scrolls too
    EXPECT_EQ(ScreenRow(2), "224444Z22");
    EXPECT_EQ(WhereY(), 3);
}

TEST(WriteText, FullScreenBottomRightWrapsAndScrolls) {
    StartMemoryConsole();
    PlaceCursor(1, 24);
    WriteText("top");
    PlaceCursor(80, 25);
    WriteText("!");
    // "top" was written on row 24 and "!" on row 25. Filling the last cell scrolls at once,
    // without waiting for another character, so both are one row higher.
    EXPECT_EQ(ScreenRow(23), "top");
    EXPECT_EQ(ScreenRow(24), std::string(79, ' ') + "!");
    EXPECT_EQ(ScreenRow(25), "");
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 25);
}

TEST(ClearConsoleWindow, BlanksTheWindowInTheCurrentColourAndHomesTheCursor) {
    StartMemoryConsole();
    for (int row = 1; row <= 4; ++row) {
        PlaceCursor(1, row);
        WriteText("########");
    }
    SetWindow(2, 2, 5, 3);
    // Moves the cursor away from the corner, so that finding it at (1, 1) later shows that the
    // clear homed it.
    PlaceCursor(3, 2);
    state.textAttribute = 0x70;
    ClearConsoleWindow();
    EXPECT_EQ(ScreenRow(1), "########");
    EXPECT_EQ(ScreenRow(2), "#    ###");
    EXPECT_EQ(ScreenRow(3), "#    ###");
    EXPECT_EQ(ScreenRow(4), "########");
    EXPECT_EQ(ColorAt(2, 2), 0x70);
    EXPECT_EQ(ColorAt(6, 2), 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
}

TEST(ClearToLineEnd, BlanksFromTheCursorToTheWindowEdgeAndKeepsTheCursor) {
    StartMemoryConsole();
    PlaceCursor(1, 5);
    WriteText("0123456789");
    SetWindow(1, 1, 8, 25);
    PlaceCursor(4, 5);
    state.textAttribute = 0x20;
    ClearToLineEnd();
    // The window ends at column 8, so the digits 3 to 7 in columns 4 to 8 are blanked, while 8 and
    // 9 lie beyond its edge.
    EXPECT_EQ(ScreenRow(5), "012     89");
    EXPECT_EQ(ColorAt(4, 5), 0x20);
    EXPECT_EQ(ColorAt(3, 5), 0x07);
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 5);
}

TEST(Console, AfterCloseOutputIsDiscardedAndThePaletteRestored) {
    memory_console::Options options;
    options.pcScreen = false;
    StartMemoryConsole(options);
    state.textAttribute = 0x1F;
    WriteText("a");
    EXPECT_NE(memory_console::state.palette[1], 0);
    const int presents = memory_console::state.presents;
    CloseConsole();
    EXPECT_TRUE(memory_console::state.shutDown);
    // Closing must present at least once more than the count taken before it.
    EXPECT_GT(memory_console::state.presents, presents);
    EXPECT_EQ(memory_console::state.palette,
              std::vector<std::uint8_t>(options.startPalette, options.startPalette + 16));
    WriteText("b");
    EXPECT_EQ(ScreenRow(1), "a");
    // A closed console answers a key read with 27, the Escape code, instead of waiting for input.
    EXPECT_EQ(ReadRawKey(), 27);
    CloseConsole();  // a second close does nothing
}

TEST(Console, TakesTheCursorFromTheMachineAndKeepsItInsideTheWindow) {
    // The back-end is installed without starting the console, so its cursor can be set before
    // InitConsole reads it. Column 9 and row 4, counted from 0, become 10 and 5.
    const ConsoleBackend* backend = memory_console::Install();
    memory_console::state.cursorColumn = 9;
    memory_console::state.cursorRow = 4;
    InitConsole(backend);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 5);
    memory_console::state.cursorColumn = 2;  // the machine's cursor is read again before output
    WriteText("a");
    EXPECT_EQ(CharAt(3, 5), 'a');
    SetWindow(1, 1, 20, 10);
    memory_console::state.cursorColumn = 200;  // a cursor off the window ...
    memory_console::state.cursorRow = -3;
    // Column and row are clamped separately: 200 becomes the right edge, 20, and -3 becomes the
    // top row, 1.
    WriteText("b");  // ... is brought to the nearest window cell
    EXPECT_EQ(CharAt(20, 1), 'b');
    memory_console::state.cursorColumn = 70;
    memory_console::state.cursorRow = 30;
    // Clearing reads the machine's cursor again too. Both coordinates lie past the 20 x 10 window,
    // so they end at its bottom-right cell.
    ClearToLineEnd();
    EXPECT_EQ(WhereX(), 20);
    EXPECT_EQ(WhereY(), 10);
}

}  // namespace console
