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

using kit::active;
using kit::KitWindow;
using kit::windows;

namespace {

// A screen byte's value before any window: different for every byte column and row.
std::uint8_t Background(int column, int y) {
    return static_cast<std::uint8_t>(column * 7 + y * 13 + 1);
}

void PaintBackground() {
    for (int y = 0; y <= kit::display.screenMaxY; ++y)
        for (int c = 0; c <= kit::display.screenMaxX / 8; ++c)
            kit::board.memory[kit::PixelOffset(8 * c, y)] = Background(c, y);
}

// A screen as byte values, painted by the test itself.
struct Picture {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(90 * 344);
    Picture() {
        for (int y = 0; y < 344; ++y)
            for (int c = 0; c < 90; ++c) bytes[y * 90 + c] = Background(c, y);
    }
    void Fill(int x1, int x2, int y1, int y2, std::uint8_t value) {
        for (int y = y1; y <= y2; ++y)
            for (int c = x1 / 8; c <= x2 / 8; ++c) bytes[y * 90 + c] = value;
    }
};

void ExpectScreen(const Picture& expected, const char* when) {
    for (int y = 0; y < 344; ++y)
        for (int c = 0; c < 90; ++c)
            ASSERT_EQ(kit::board.memory[kit::PixelOffset(8 * c, y)], expected.bytes[y * 90 + c])
                << when << ": byte column " << c << ", row " << y;
}

KitWindow* FilledWindow(int x1, int x2, int y1, int y2, std::uint8_t fill) {
    KitWindow* w = nullptr;
    kit::DefinePixelWindow(w, x1, x2, y1, y2);
    kit::SetWindowModes(w, 255, fill);
    return w;
}

// The text the console shows in one row (1-based) from a column (1-based), n characters.
std::string Cells(int row, int column, int n) {
    return memory_console::RowText(row).substr(static_cast<std::size_t>(column - 1),
                                               static_cast<std::size_t>(n));
}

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
    kit::DefinePixelWindow(w, 3, 100, 0, 231);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(windows.definedWindows, w);
    const kit::WindowGeometry& g = w->geometry;
    EXPECT_EQ(g.originX, 0);
    EXPECT_EQ(g.width, 103);  // x2 rounded up to 103
    EXPECT_EQ(g.originY, 0);
    EXPECT_EQ(g.height, 231);
    EXPECT_EQ(g.col0, 0);
    EXPECT_EQ(g.row0, 14);  // (343 - 231) / 8
    EXPECT_EQ(g.textWidth, 12);
    EXPECT_EQ(g.textHeight, 28);
    EXPECT_EQ(w->xSpan, kit::Real48(103));
    EXPECT_EQ(w->ySpan, kit::Real48(231));
    EXPECT_EQ(w->drawMode, 255);
    EXPECT_EQ(w->backMode, 0);
    kit::DefinePixelWindow(w, -20, 2000, -5, 1000);  // clamped to the screen
    EXPECT_EQ(w->geometry.originX, 0);
    EXPECT_EQ(w->geometry.width, 719);
    EXPECT_EQ(w->geometry.height, 343);
}

TEST(DefineWindow, TextWindowsAreCutAtTheLastColumnAndRow) {
    StartKit();
    KitWindow* w = nullptr;
    kit::DefineTextWindow(w, 70, 100, 2, 30);
    const kit::WindowGeometry& g = w->geometry;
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
    EXPECT_EQ(help->flags, kit::kDrawFrameAndLines | kit::kDropImageOnHide);
    EXPECT_EQ(windows.activeWindow, windows.baseWindow);
    EXPECT_FALSE(kit::OnList(windows.definedWindows, windows.baseWindow));
    kit::OpenWindow(windows.helpWindow);
    EXPECT_EQ(Cells(1, 38, 43), C("╔"_cp) + Repeat(C("═"_cp), 41) + C("╗"_cp));
    EXPECT_EQ(Cells(2, 39, 29), C("<HOME>  markør til tekststart"_cp));
    EXPECT_EQ(Cells(9, 39, 37), C("<\x1A>     ryk markør en plads til højre"_cp));
    EXPECT_EQ(memory_console::ColorAt(39, 2), 0x60);
    kit::HideWindow(windows.helpWindow);
    EXPECT_EQ(Cells(2, 38, 43), std::string(43, ' '));
}

TEST(Stacking, OverlappingWindowsAreRestoredByteForByte) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    KitWindow* b = FilledWindow(80, 239, 50, 149, 0x0F);
    Picture expected;
    kit::OpenWindow(a);
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "A opened");
    kit::OpenWindow(b);
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "B opened over A");
    kit::OpenWindow(a);  // back on top with its own content
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "A on top again");
    EXPECT_EQ(windows.openWindows, a);
    EXPECT_EQ(windows.activeWindow, a);
    kit::HideWindow(b);  // B leaves from under A
    expected = Picture{};
    expected.Fill(0, 159, 0, 99, 0xF0);
    ExpectScreen(expected, "B hidden");
    kit::OpenWindow(b);  // B comes back whole, with its own content
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "B opened again");
    kit::OpenWindow(a);
    kit::CloseWindow(a);
    EXPECT_EQ(a, nullptr);
    expected = Picture{};
    expected.Fill(80, 239, 50, 149, 0x0F);
    ExpectScreen(expected, "A closed: B complete again");
    EXPECT_EQ(windows.activeWindow, b);
    kit::CloseWindow(b);
    ExpectScreen(Picture{}, "both closed");
    EXPECT_EQ(windows.activeWindow, windows.baseWindow);
    EXPECT_EQ(windows.openWindows, nullptr);
}

TEST(Stacking, OpeningTheTopmostWindowAgainOnlyMakesItActive) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    kit::OpenWindow(a);
    kit::DrawLine(0, 0, 50, 50);
    kit::ActivateWindow(windows.baseWindow);
    std::vector<std::uint8_t> before(kit::board.memory, kit::board.memory + 31680);
    kit::OpenWindow(a);
    EXPECT_EQ(std::vector<std::uint8_t>(kit::board.memory, kit::board.memory + 31680), before);
    EXPECT_EQ(windows.activeWindow, a);
}

TEST(Stacking, ADeepStackOfOverlappingWindows) {
    StartGraphics();
    PaintBackground();
    std::vector<KitWindow*> stack;
    for (int i = 0; i < 40; ++i) {
        stack.push_back(
            FilledWindow(8 * i, 8 * i + 159, i, i + 99, static_cast<std::uint8_t>(i + 100)));
        kit::OpenWindow(stack.back());
    }
    kit::CloseWindow(stack[0]);  // under all 39 others
    Picture expected;
    for (int i = 1; i < 40; ++i)
        expected.Fill(8 * i, 8 * i + 159, i, i + 99, static_cast<std::uint8_t>(i + 100));
    ExpectScreen(expected, "the bottom window closed");
    for (int i = 39; i >= 1; --i) kit::CloseWindow(stack[i]);
    ExpectScreen(Picture{}, "all closed");
}

TEST(Stacking, CloseWorksFromTheHiddenStateAndIgnoresWindowsOnNoList) {
    StartGraphics();
    PaintBackground();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0xF0);
    kit::OpenWindow(a);
    kit::HideWindow(a);
    kit::CloseWindow(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(windows.definedWindows, windows.helpWindow);
    KitWindow* none = nullptr;
    kit::CloseWindow(none);
    KitWindow* base = windows.baseWindow;
    kit::CloseWindow(base);  // on no list: only the activation
    EXPECT_EQ(base, windows.baseWindow);
    ExpectScreen(Picture{}, "after closing");
}

TEST(Stacking, ChangesToARecordTakeEffectWhenItBecomesActive) {
    StartGraphics();
    KitWindow* a = FilledWindow(0, 159, 0, 99, 0);
    KitWindow* b = FilledWindow(200, 359, 0, 99, 0);
    kit::OpenWindow(a);
    active.currentX = 17;
    kit::SetWorldCoordinates(a, -1, 1, 0, 10);
    EXPECT_EQ(active.xSpan, kit::Real48(159));  // not yet
    kit::OpenWindow(b);
    EXPECT_EQ(a->currentX, 17);  // written back when another window became active
    kit::OpenWindow(a);
    EXPECT_EQ(active.xMin, kit::Real48(-1));
    EXPECT_EQ(active.xSpan, kit::Real48(2));
    EXPECT_EQ(active.ySpan, kit::Real48(10));
    EXPECT_EQ(active.currentX, 17);  // the point written back came after the reset
}

TEST(TextMode, FramesTitlesAndLinesAreCellsAndTheScreenComesBack) {
    StartKit();
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            console::CellAt(column, row) = {
                static_cast<std::uint8_t>('a' + (row + column) % 26),
                static_cast<std::uint8_t>(column % 16 + 16 * (row % 8))};
    console::ScreenCells before;
    std::memcpy(before, console::state.screen, sizeof before);
    static constexpr std::string_view lines[] = {"Linie et", "Linie to"};
    KitWindow* w = nullptr;
    kit::DefineTextWindowWithLines(w, 10, 50, 5, 6, lines);
    kit::SetWindowTitle(w, "Overskrift");
    kit::SetColourPair(3, 14, 1);
    kit::SetWindowColourSlot(w, 3);
    kit::OpenWindow(w);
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
    EXPECT_EQ(active.textWidth, 40);
    kit::CloseWindow(w);
    EXPECT_EQ(std::memcmp(before, console::state.screen, sizeof before), 0);
}

TEST(TextMode, AWindowWithDroppedImageIsRedrawnWhenOpenedAgain) {
    StartKit();
    static constexpr std::string_view lines[] = {"Linie et"};
    KitWindow* redrawn = nullptr;
    kit::DefineTextWindowWithLines(redrawn, 10, 30, 5, 5, lines);
    KitWindow* swapped = nullptr;
    kit::DefineTextWindow(swapped, 40, 60, 5, 7);
    kit::SetWindowTitle(swapped, "T");
    for (KitWindow* w : {redrawn, swapped}) {
        kit::OpenWindow(w);
        if (w == swapped) kit::DrawTextFrame();
        kit::WriteTextAt(0, 0, "XXXX");
        kit::HideWindow(w);
        kit::OpenWindow(w);
    }
    EXPECT_EQ(Cells(7, 12, 8), "Linie et");  // frame and lines drawn afresh
    EXPECT_EQ(Cells(7, 42, 4), "XXXX");      // swapped back as it was
}

TEST(TextMode, WriteTextAtIsCutAtTheWindowsEdges) {
    StartKit();
    KitWindow* w = nullptr;
    kit::DefineTextWindow(w, 10, 14, 3, 4);  // 5 columns, 2 rows
    kit::OpenWindow(w);
    for (int row = 0; row < 25; ++row) console::CellAt(15, row) = {'#', 7};
    kit::WriteTextAt(2, 0, "abcdef");
    kit::WriteTextAt(0, 2, "zz");  // below the last row
    kit::WriteTextAt(5, 1, "q");   // right of the last column
    EXPECT_EQ(Cells(4, 11, 6), "  abc#");
    EXPECT_EQ(Cells(5, 11, 6), "     #");
    EXPECT_EQ(Cells(6, 11, 2), "  ");
    kit::GotoTextCell(3, 1);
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
    for (const Case& c : cases) {
        StartKit();
        KitWindow* w = nullptr;
        kit::DefineTextWindow(w, 0, c.col2, 0, 2);
        kit::SetWindowTitle(w, c.title);
        kit::OpenWindow(w);
        kit::DrawTextFrame();
        EXPECT_EQ(Cells(1, 1, static_cast<int>(c.top.size())), c.top) << c.title;
    }
}

TEST(GraphicsMode, TextCellsAreGlyphsCountedFromTheWindowsTop) {
    StartGraphics();
    KitWindow* w = nullptr;
    kit::DefinePixelWindow(w, 0, 559, 0, 231);
    kit::OpenWindow(w);
    kit::WriteTextAt(2, 0, "A");
    kit::WriteTextAt(0, 1, "B");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(kit::board.memory[kit::PixelOffset(16, 231 - k)], kit::display.glyphs['A'][k]);
        EXPECT_EQ(kit::board.memory[kit::PixelOffset(0, 223 - k)], kit::display.glyphs['B'][k]);
    }
}

TEST(GraphicsMode, BorderAndTitleBar) {
    StartGraphics();
    KitWindow* w = nullptr;
    kit::DefinePixelWindow(w, 0, 159, 0, 99);
    kit::SetWindowTitle(w, "Ab");
    kit::OpenWindow(w);
    kit::DrawWindowBorder();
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
        EXPECT_EQ(kit::board.memory[kit::PixelOffset(64, y)],
                  static_cast<std::uint8_t>(~kit::display.glyphs['A'][98 - y]));
    }
    EXPECT_FALSE(PixelSet(1, 1));
    // The drawing area is now inside the border, below the bar.
    EXPECT_EQ(active.originX, 1);
    EXPECT_EQ(active.originY, 1);
    EXPECT_EQ(active.width, 157);
    EXPECT_EQ(active.height, 86);
    EXPECT_EQ(w->insets.height, -13);

    KitWindow* plain = nullptr;
    kit::DefinePixelWindow(plain, 200, 279, 0, 49);
    kit::OpenWindow(plain);
    kit::DrawWindowBorder();
    EXPECT_EQ(SetPixels(200, 0, 279, 49).size(), 2u * 80 + 2 * 48);
    EXPECT_EQ(active.width, 77);
    EXPECT_EQ(active.height, 47);
}

TEST(WindowErrors, EachEndsTheProgramWithItsMessage) {
    struct Case {
        std::function<void()> operation;
        const char* message;
    };
    const char* undefined = "TGK-graf: Vindue er ikke defineret";
    const char* order = "TGK-graf: Vindueskoordinater er uden af justering";
    const char* memory = "TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler";
    const Case cases[] = {
        {[] { kit::OpenWindow(nullptr); }, undefined},
        {[] { kit::HideWindow(nullptr); }, undefined},
        {[] { kit::SetWorldCoordinates(nullptr, 0, 1, 0, 1); }, undefined},
        {[] { kit::SetWindowModes(nullptr, 0, 0); }, undefined},
        {[] { kit::SetWindowColourSlot(nullptr, 0); }, undefined},
        {[] { kit::SetWindowTitle(nullptr, "x"); }, undefined},
        {[] {
             KitWindow* w = nullptr;
             kit::DefinePixelWindow(w, 10, 5, 0, 0);
         },
         order},
        {[] {
             KitWindow* w = nullptr;
             kit::DefineTextWindow(w, 80, 90, 0, 1);  // col1 beyond the last column
         },
         order},
        {[] {
             KitWindow* w = nullptr;
             kit::DefineTextWindow(w, 0, 10, 5, 4);
         },
         order},
        {[] {
             kit::board.largestFreeBlock = sizeof(KitWindow);
             KitWindow* w = nullptr;
             kit::DefinePixelWindow(w, 0, 10, 0, 10);
         },
         memory},
        {[] {
             KitWindow* w = nullptr;
             kit::DefinePixelWindow(w, 0, 719, 0, 343);
             kit::board.largestFreeBlock = 1000;  // less than the image under the window
             kit::OpenWindow(w);
         },
         memory},
        {[] { kit::DrawWindowBorder(); }, "TGK-graf: Procedure kan kun anvendes i grafiktilstand"},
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
    kit::DefinePixelWindow(w, 0, 719, 0, 343);  // 90 columns by 43 rows of text cells
    kit::OpenWindow(w);
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(ScreenRow(25), "");
    kit::CloseWindow(w);
    EXPECT_EQ(std::memcmp(before, console::state.screen, sizeof before), 0);
}

}  // namespace kit
