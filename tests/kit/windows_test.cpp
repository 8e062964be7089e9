// Kit windows: definition, stacking with saved images (restored byte for byte under overlapping
// windows), frames, borders and title bars, text in both display states, and the kit errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/cp865.h"
#include "kit_fixture.h"

namespace kit {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace {

// A screen byte's value before any window: different for every byte column and row.
std::uint8_t Background(int column, int y) {
    // The sum wraps modulo 256. Bytes side by side differ by 7 and bytes one row apart by 13, so
    // an image put back one column or one row off does not match. Column 2, row 3 gives 14 + 39 +
    // 1 = 54.
    return static_cast<std::uint8_t>(column * 7 + y * 13 + 1);
}

// Writes straight to the board's memory instead of through the kit's drawing. The tests call it
// after StartGraphics and before opening a window, so this pattern is what lies under the first
// window.
void PaintBackground() {
    for (int y = 0; y <= display.screenMaxY; ++y)
        for (int c = 0; c <= display.screenMaxX / 8; ++c)
            board.memory[PixelOffset(8 * c, y)] = Background(c, y);
}

// A screen as byte values, painted by the test itself.
struct Picture {
    // One byte for eight pixels, row after row: 720 / 8 = 90 bytes for each of 344 rows, found at
    // y * 90 + column. PixelOffset is left to the comparison, so this layout does not depend on
    // the board's.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(90 * 344);
    // A new Picture equals the screen after PaintBackground, so assigning Picture{} means that no
    // window is showing.
    Picture() {
        for (int y = 0; y < 344; ++y)
            for (int c = 0; c < 90; ++c) bytes[y * 90 + c] = Background(c, y);
    }
    // Takes pixel coordinates with both ends included, but fills whole bytes: 80 to 239 covers
    // byte columns 10 to 29. Later calls cover earlier ones, so windows have to be filled from the
    // bottom of the stack up.
    void Fill(int x1, int x2, int y1, int y2, std::uint8_t value) {
        for (int y = y1; y <= y2; ++y)
            for (int c = x1 / 8; c <= x2 / 8; ++c) bytes[y * 90 + c] = value;
    }
};

// The assertion returns from this helper at the first differing byte, which avoids thousands of
// messages. The calling test still goes on, so the text in when tells which step went wrong.
void ExpectScreen(const Picture& expected, const char* when) {
    for (int y = 0; y < 344; ++y)
        for (int c = 0; c < 90; ++c)
            ASSERT_EQ(board.memory[PixelOffset(8 * c, y)], expected.bytes[y * 90 + c])
                << when << ": byte column " << c << ", row " << y;
}

// Defines the window without opening it. The fill byte goes in as the back mode, which covers the
// window's area when it is first opened. The kit keeps the record, and the caller gives it up
// through CloseWindow.
KitWindow* FilledWindow(int x1, int x2, int y1, int y2, std::uint8_t fill) {
    KitWindow* w = nullptr;
    DefinePixelWindow(w, x1, x2, y1, y2);
    SetWindowModes(w, 255, fill);
    return w;
}

// The text the console shows in one row (1-based) from a column (1-based), n characters.
std::string Cells(int row, int column, int n) {
    // Cutting by bytes works because the row text has one byte for each cell, also for frame
    // characters and Danish letters.
    return memory_console::RowText(row).substr(static_cast<std::size_t>(column - 1),
                                               static_cast<std::size_t>(n));
}

// Makes a std::string of a _cp literal so that the expected rows can be joined with +.
std::string C(std::string_view s) {
    return std::string(s);
}

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(DefineWindow, PixelWindowsCoverWholeScreenBytes) {
    StartGraphics();
    KitWindow* w = nullptr;
    DefinePixelWindow(w, 3, 100, 0, 231);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(windows.definedWindows, w);
    const WindowGeometry& g = w->geometry;
    EXPECT_EQ(g.originX, 0);
    // Width and height are the offset of the last pixel, not a count: the 104 pixels 0 to 103 give
    // 103. The text sizes follow the same rule, so 12 stands for the 13 columns 0 to 12.
    EXPECT_EQ(g.width, 103);  // x2 rounded up to 103
    EXPECT_EQ(g.originY, 0);
    EXPECT_EQ(g.height, 231);
    EXPECT_EQ(g.col0, 0);
    EXPECT_EQ(g.row0, 14);  // (343 - 231) / 8
    EXPECT_EQ(g.textWidth, 12);
    EXPECT_EQ(g.textHeight, 28);
    EXPECT_EQ(w->xSpan, Real48(103));
    EXPECT_EQ(w->ySpan, Real48(231));
    EXPECT_EQ(w->drawMode, 255);
    EXPECT_EQ(w->backMode, 0);
    DefinePixelWindow(w, -20, 2000, -5, 1000);  // clamped to the screen
    EXPECT_EQ(w->geometry.originX, 0);
    EXPECT_EQ(w->geometry.width, 719);
    EXPECT_EQ(w->geometry.height, 343);
}

TEST(DefineWindow, TextWindowsAreCutAtTheLastColumnAndRow) {
    StartKit();
    KitWindow* w = nullptr;
    // Column 100 is cut to 79 and row 30 to 24, leaving 79 - 70 = 9 and 24 - 2 = 22. In pixels the
    // ten columns start at 70 * 8 = 560, and the last row ends at 24 * 8 + 7 = 199 from the top,
    // while y counts from the bottom.
    DefineTextWindow(w, 70, 100, 2, 30);
    const WindowGeometry& g = w->geometry;
    EXPECT_EQ(g.col0, 70);
    EXPECT_EQ(g.textWidth, 9);
    EXPECT_EQ(g.row0, 2);
    EXPECT_EQ(g.textHeight, 22);
    EXPECT_EQ(g.originX, 560);
    EXPECT_EQ(g.width, 79);
    EXPECT_EQ(g.originY, 343 - 199);
    EXPECT_EQ(g.height, 199 - 16);
}

TEST(DefineWindow, TheHelpWindowOfAStartedKit) {
    StartKit();
    const KitWindow* help = windows.helpWindow;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->geometry.col0, 37);
    EXPECT_EQ(help->geometry.textWidth, 42);
    EXPECT_EQ(help->geometry.row0, 0);
    EXPECT_EQ(help->geometry.textHeight, 9);
    EXPECT_EQ(help->colourSlot, 2);
    EXPECT_EQ(help->drawMode, 0);
    EXPECT_EQ(help->backMode, 255);
    EXPECT_EQ(help->flags, kDrawFrameAndLines | kDropImageOnHide);
    EXPECT_EQ(windows.activeWindow, windows.baseWindow);
    // The base window is active from the start but stands outside the list of defined windows,
    // which is why closing it later leaves the pointer as it is.
    EXPECT_FALSE(OnList(windows.definedWindows, windows.baseWindow));
    OpenWindow(windows.helpWindow);
    // Cells counts from 1 while the geometry counts from 0, so the frame's left edge in column 37
    // is read at 38. The frame is 43 cells wide: two corners and 41 bars.
    EXPECT_EQ(Cells(1, 38, 43), C("╔"_cp) + Repeat(C("═"_cp), 41) + C("╗"_cp));
    EXPECT_EQ(Cells(2, 39, 29), C("<HOME>  markør til tekststart"_cp));
    EXPECT_EQ(Cells(9, 39, 37), C("<\x1A>     ryk markør en plads til højre"_cp));
    EXPECT_EQ(memory_console::ColorAt(39, 2), 0x60);
    HideWindow(windows.helpWindow);
    EXPECT_EQ(Cells(2, 38, 43), std::string(43, ' '));
}

// A and B share byte columns 10 to 19 on rows 50 to 99. Each step changes which window covers that
// part, so a saved image that was not brought up to date shows there.
TEST(Stacking, OverlappingWindowsAreRestoredByteForByte) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    KitWindow* b = FilledWindow(80, 239, 50, 149, 0x0F);
    Picture expected;
    OpenWindow(a);
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "A opened");
    OpenWindow(b);
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "B opened over A");
    OpenWindow(a);  // back on top with its own content
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "A on top again");
    EXPECT_EQ(windows.openWindows, a);
    EXPECT_EQ(windows.activeWindow, a);
    // B is not on top here. Its own area has to return to the background while the part under A
    // stays covered, and A's saved image must no longer hold B's bytes.
    HideWindow(b);  // B leaves from under A
    expected = Picture{};
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "B hidden");
    OpenWindow(b);  // B comes back whole, with its own content
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "B opened again");
    OpenWindow(a);
    // The shared part of B was covered by A until now, so B can only come back complete if its
    // bytes there were kept while A lay on top.
    CloseWindow(a);
    EXPECT_EQ(a, nullptr);
    expected = Picture{};
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "A closed: B complete again");
    EXPECT_EQ(windows.activeWindow, b);
    CloseWindow(b);
    ExpectScreen(Picture{}, "both closed");
    EXPECT_EQ(windows.activeWindow, windows.baseWindow);
    EXPECT_EQ(windows.openWindows, nullptr);
}

TEST(Stacking, OpeningTheTopmostWindowAgainOnlyMakesItActive) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    OpenWindow(a);
    // The line makes the content differ from a plain fill, so clearing the window again at the
    // second opening would show in the comparison.
    DrawLine(0, 0, 50, 50);
    // Activating the base window leaves A topmost on the screen but no longer active, which is the
    // state the second OpenWindow has to handle.
    ActivateWindow(windows.baseWindow);
    std::vector<std::uint8_t> before(board.memory, board.memory + 31680);
    OpenWindow(a);
    EXPECT_EQ(std::vector<std::uint8_t>(board.memory, board.memory + 31680), before);
    EXPECT_EQ(windows.activeWindow, a);
}

TEST(Stacking, ADeepStackOfOverlappingWindows) {
    StartGraphics();
    PaintBackground();
    std::vector<KitWindow*> stack;
    for (int i = 0; i < 40; ++i) {
        // Each window lies one byte column further right and one row higher than the one before.
        // The fill values run from 100 to 139, so no two windows share one.
        stack.push_back(
            FilledWindow(8 * i, 8 * i + 159, i, i + 99, static_cast<std::uint8_t>(i + 100)));
        OpenWindow(stack.back());
    }
    // Window 0 covers byte columns 0 to 19 and window i starts at column i, so windows 1 to 19
    // overlap it. The images saved under them have to get the background in place of its bytes.
    CloseWindow(stack[0]);  // under all 39 others
    Picture expected;
    for (int i = 1; i < 40; ++i)
        expected.Fill(8 * i, 8 * i + 159, i, i + 99, static_cast<std::uint8_t>(i + 100));
    ExpectScreen(expected, "the bottom window closed");
    for (int i = 39; i >= 1; --i) CloseWindow(stack[i]);
    ExpectScreen(Picture{}, "all closed");
}

TEST(Stacking, CloseWorksFromTheHiddenStateAndIgnoresWindowsOnNoList) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    OpenWindow(a);
    HideWindow(a);
    CloseWindow(a);
    EXPECT_EQ(a, nullptr);
    // The help window, defined when the kit starts, heads the list again once the closed window's
    // record has been taken off.
    EXPECT_EQ(windows.definedWindows, windows.helpWindow);
    KitWindow* none = nullptr;
    CloseWindow(none);
    KitWindow* base = windows.baseWindow;
    CloseWindow(base);  // on no list: only the activation
    EXPECT_EQ(base, windows.baseWindow);
    ExpectScreen(Picture{}, "after closing");
}

TEST(Stacking, ChangesToARecordTakeEffectWhenItBecomesActive) {
    StartGraphics();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0);
    KitWindow* b = FilledWindow(200, 359, 0, 99, 0);
    OpenWindow(a);
    active.currentX = 17;
    // Only the record changes here. The drawing state in active is a working copy, loaded when a
    // window becomes active, so its span stays at the window's width of 159 until A is opened
    // again.
    SetWorldCoordinates(a, -1, 1, 0, 10);
    EXPECT_EQ(active.xSpan, Real48(159));  // not yet
    OpenWindow(b);
    EXPECT_EQ(a->currentX, 17);  // written back when another window became active
    OpenWindow(a);
    EXPECT_EQ(active.xMin, Real48(-1));
    EXPECT_EQ(active.xSpan, Real48(2));
    EXPECT_EQ(active.ySpan, Real48(10));
    EXPECT_EQ(active.currentX, 17);  // the point written back came after the reset
}

TEST(TextMode, FramesTitlesAndLinesAreCellsAndTheScreenComesBack) {
    StartKit();
    // Characters and colours both vary from cell to cell, so a cell put back in the wrong place or
    // without its colour is found by the comparison at the end.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            console::CellAt(column, row) = {
                static_cast<std::uint8_t>('a' + (row + column) % 26),
                static_cast<std::uint8_t>(column % 16 + 16 * (row % 8))};
    console::ScreenCells before;
    std::memcpy(before, console::state.screen, sizeof before);
    static constexpr std::string_view lines[] = {"Linie et", "Linie to"};
    KitWindow* w = nullptr;
    // The frame goes around the given area: two lines from row 5 put the top edge on row 5, the
    // text on rows 6 and 7 and the bottom edge on row 8. Likewise column 50 leads to a right edge
    // in column 52.
    DefineTextWindowWithLines(w, 10, 50, 5, 6, lines);
    SetWindowTitle(w, "Overskrift");
    // The text colour is the low half of the attribute and the background the high half: 1 * 16 +
    // 14 = 0x1E, as read back below.
    SetColourPair(3, 14, 1);
    SetWindowColourSlot(w, 3);
    OpenWindow(w);
    // W = 42: the title's first character at (42 + 2 - 10) / 2 = 17.
    EXPECT_EQ(Cells(6, 11, 43),
              C("╔"_cp) + Repeat(C("═"_cp), 16) + "Overskrift" + Repeat(C("═"_cp), 15) + C("╗"_cp));
    EXPECT_EQ(Cells(7, 11, 43), C("║Linie et"_cp) + std::string(33, ' ') + C("║"_cp));
    EXPECT_EQ(Cells(8, 11, 43), C("║Linie to"_cp) + std::string(33, ' ') + C("║"_cp));
    EXPECT_EQ(Cells(9, 11, 43), C("╚"_cp) + Repeat(C("═"_cp), 41) + C("╝"_cp));
    EXPECT_EQ(memory_console::ColorAt(11, 6), 0x1E);
    EXPECT_EQ(memory_console::ColorAt(30, 8), 0x1E);
    EXPECT_EQ(Cells(6, 10, 1), std::string(1, static_cast<char>('a' + (5 + 9) % 26)));
    // Drawing inside stays inside the frame.
    EXPECT_EQ(active.col0, 11);
    // The inner columns are 11 to 51, that is 41 of them, and the last one counted from 0 is 40.
    EXPECT_EQ(active.textWidth, 40);
    CloseWindow(w);
    EXPECT_EQ(std::memcmp(before, console::state.screen, sizeof before), 0);
}

TEST(TextMode, AWindowWithDroppedImageIsRedrawnWhenOpenedAgain) {
    StartKit();
    static constexpr std::string_view lines[] = {"Linie et"};
    KitWindow* redrawn = nullptr;
    DefineTextWindowWithLines(redrawn, 10, 30, 5, 5, lines);
    KitWindow* swapped = nullptr;
    DefineTextWindow(swapped, 40, 60, 5, 7);
    SetWindowTitle(swapped, "T");
    for (KitWindow* w : {redrawn, swapped}) {
        OpenWindow(w);
        // Only the window defined with lines draws its frame when opened. Drawing it here also
        // moves the writing area inside the frame, so the text lands in row 6, column 41, counted
        // from 0.
        if (w == swapped) DrawTextFrame();
        WriteTextAt(0, 0, "XXXX");
        HideWindow(w);
        OpenWindow(w);
    }
    EXPECT_EQ(Cells(7, 12, 8), "Linie et");  // frame and lines drawn afresh
    EXPECT_EQ(Cells(7, 42, 4), "XXXX");      // swapped back as it was
}

TEST(TextMode, WriteTextAtIsCutAtTheWindowsEdges) {
    StartKit();
    KitWindow* w = nullptr;
    DefineTextWindow(w, 10, 14, 3, 4);  // 5 columns, 2 rows
    OpenWindow(w);
    // The marks stand in the first column right of the window, where text that was not cut would
    // overwrite them.
    for (int row = 0; row < 25; ++row) console::CellAt(15, row) = {'#', 7};
    WriteTextAt(2, 0, "abcdef");
    WriteTextAt(0, 2, "zz");  // below the last row
    WriteTextAt(5, 1, "q");   // right of the last column
    EXPECT_EQ(Cells(4, 11, 6), "  abc#");
    EXPECT_EQ(Cells(5, 11, 6), "     #");
    EXPECT_EQ(Cells(6, 11, 2), "  ");
    // Window cells count from 0 and the console's cursor from 1: 10 + 3 + 1 = 14 and 3 + 1 + 1 =
    // 5.
    GotoTextCell(3, 1);
    EXPECT_EQ(console::WhereX(), 14);
    EXPECT_EQ(console::WhereY(), 5);
}

TEST(TextMode, TitlesAreCentredOrCutAtTheFrame) {
    struct Case {
        int col2;
        std::string title, top;
    } cases[] = {
        {40, "Grafmenu",
         C("╔"_cp) + Repeat(C("═"_cp), 16) + "Grafmenu" + Repeat(C("═"_cp), 15) + C("╗"_cp)},
        {10, "En meget lang titel", "En meget la"},
        {10, "", C("╔"_cp) + Repeat(C("═"_cp), 9) + C("╗"_cp)},
    };
    // In the second case the title's 19 characters do not fit the 11 cells of the top edge, so it
    // starts at the left corner, replaces both corners and is cut after "En meget la".
    for (const Case& c : cases) {
        StartKit();
        KitWindow* w = nullptr;
        DefineTextWindow(w, 0, c.col2, 0, 2);
        SetWindowTitle(w, c.title);
        OpenWindow(w);
        DrawTextFrame();
        EXPECT_EQ(Cells(1, 1, static_cast<int>(c.top.size())), c.top) << c.title;
    }
}

TEST(GraphicsMode, TextCellsAreGlyphsCountedFromTheWindowsTop) {
    StartGraphics();
    KitWindow* w = nullptr;
    DefinePixelWindow(w, 0, 559, 0, 231);
    OpenWindow(w);
    WriteTextAt(2, 0, "A");
    WriteTextAt(0, 1, "B");
    // Glyph rows count downwards from the top while y counts upwards, hence the minus. Text row 1
    // starts eight pixel rows lower, at 231 - 8 = 223.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(board.memory[PixelOffset(16, 231 - k)], display.glyphs['A'][k]);
        EXPECT_EQ(board.memory[PixelOffset(0, 223 - k)], display.glyphs['B'][k]);
    }
}

TEST(GraphicsMode, BorderAndTitleBar) {
    StartGraphics();
    KitWindow* w = nullptr;
    DefinePixelWindow(w, 0, 159, 0, 99);
    SetWindowTitle(w, "Ab");
    OpenWindow(w);
    DrawWindowBorder();
    // The bar is the top 10 rows, set, with a cleared outline; the title in cleared letters
    // from column (19 - 2) / 2 = 8 on rows 91..98; the border below the bar.
    for (int x = 0; x <= 159; ++x) {
        EXPECT_FALSE(PixelSet(x, 99)) << x;
        EXPECT_FALSE(PixelSet(x, 90)) << x;
        EXPECT_TRUE(PixelSet(x, 89)) << x;
        EXPECT_TRUE(PixelSet(x, 0)) << x;
    }
    for (int y = 0; y <= 89; ++y) {
        EXPECT_TRUE(PixelSet(0, y)) << y;
        EXPECT_TRUE(PixelSet(159, y)) << y;
    }
    for (int y = 91; y <= 98; ++y) {
        EXPECT_FALSE(PixelSet(0, y)) << y;
        EXPECT_TRUE(PixelSet(1, y)) << y;
        // Column 8 starts at pixel 8 * 8 = 64. Letters cleared out of the lit bar are the glyph's
        // bytes inverted, and the cast drops the high bits that ~ adds by widening to int.
        EXPECT_EQ(board.memory[PixelOffset(64, y)],
                  static_cast<std::uint8_t>(~display.glyphs['A'][98 - y]));
    }
    EXPECT_FALSE(PixelSet(1, 1));
    // The drawing area is now inside the border, below the bar.
    EXPECT_EQ(active.originX, 1);
    EXPECT_EQ(active.originY, 1);
    EXPECT_EQ(active.width, 157);
    // The bar and the border take 13 from the height, 99 - 13 = 86. Without a title only the two
    // border lines count, as the second window shows with 49 - 2 = 47.
    EXPECT_EQ(active.height, 86);
    EXPECT_EQ(w->insets.height, -13);

    KitWindow* plain = nullptr;
    DefinePixelWindow(plain, 200, 279, 0, 49);
    OpenWindow(plain);
    DrawWindowBorder();
    // The top and bottom lines have 80 pixels each, and the sides add the 48 rows between them, so
    // the corners count once.
    EXPECT_EQ(SetPixels(200, 0, 279, 49).size(), 2u * 80 + 2 * 48);
    EXPECT_EQ(active.width, 77);
    EXPECT_EQ(active.height, 47);
}

// A kit error ends the program, so each operation runs in a child that starts the kit itself. The
// parent then compares the exit code and the output, and changes made to board in one case do not
// reach the next.
TEST(WindowErrors, EachEndsTheProgramWithItsMessage) {
    struct Case {
        std::function<void()> operation;
        const char* message;
    };
    const char* undefined = "TGK-graf: Vindue er ikke defineret";
    const char* order = "TGK-graf: Vindueskoordinater er uden af justering";
    const char* memory = "TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler";
    const Case cases[] = {
        {[] { OpenWindow(nullptr); }, undefined},
        {[] { HideWindow(nullptr); }, undefined},
        {[] { SetWorldCoordinates(nullptr, 0, 1, 0, 1); }, undefined},
        {[] { SetWindowModes(nullptr, 0, 0); }, undefined},
        {[] { SetWindowColourSlot(nullptr, 0); }, undefined},
        {[] { SetWindowTitle(nullptr, "x"); }, undefined},
        {[] {
             KitWindow* w = nullptr;
             // Rounding to whole bytes does not rescue the reversed order: 10 goes down to 8 and 5
             // goes up to 7, still left of the start.
             DefinePixelWindow(w, 10, 5, 0, 0);
         },
         order},
        {[] {
             KitWindow* w = nullptr;
             DefineTextWindow(w, 80, 90, 0, 1);  // col1 beyond the last column
         },
         order},
        {[] {
             KitWindow* w = nullptr;
             DefineTextWindow(w, 0, 10, 5, 4);
         },
         order},
        {[] {
             // A largest free block of exactly the record's size is already refused, so the
             // definition itself fails here.
             board.largestFreeBlock = sizeof(KitWindow);
             KitWindow* w = nullptr;
             DefinePixelWindow(w, 0, 10, 0, 10);
         },
         memory},
        {[] {
             KitWindow* w = nullptr;
             DefinePixelWindow(w, 0, 719, 0, 343);
             // Set only after the definition has succeeded, so that the error comes from saving
             // the image in OpenWindow.
             board.largestFreeBlock = 1000;  // less than the image under the window
             OpenWindow(w);
         },
         memory},
        {[] { DrawWindowBorder(); }, "TGK-graf: Procedure kan kun anvendes i grafiktilstand"},
    };
    for (const Case& c : cases) {
        const ChildOutcome outcome = RunInChild([&c] {
            StartKit();
            c.operation();
        });
        EXPECT_EQ(outcome.exitCode, 1) << c.message;
        EXPECT_EQ(outcome.output, KitErrorOutput(c.message));
    }
}

TEST(TextMode, AWindowLargerThanTheTextScreenStaysOnIt) {
    StartKit();
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) console::CellAt(column, row) = {'x', 0x17};
    console::ScreenCells before;
    std::memcpy(before, console::state.screen, sizeof before);
    KitWindow* w = nullptr;
    // Ten columns and 18 rows of this window lie outside the 80 by 25 cells. Clearing, saving and
    // restoring have to stop at the screen's edge, or they would run past the cell array.
    DefinePixelWindow(w, 0, 719, 0, 343);  // 90 columns by 43 rows of text cells
    OpenWindow(w);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(ScreenRow(25), "");
    CloseWindow(w);
    EXPECT_EQ(std::memcmp(before, console::state.screen, sizeof before), 0);
}

}  // namespace kit
