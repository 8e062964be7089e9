// Screen helpers: video detection and colours, block moves and scrolling, the status and
// prompt lines, and the error message with its beep and key press.
#include <gtest/gtest.h>

#include <vector>

#include "console/cp865.h"
#include "screen/sheet_view.h"
#include "support/screen_fixture.h"

namespace screen {

namespace memory_console = console::memory_console;

using core::sheet;

using memory_console::CharAt;
using memory_console::ColorAt;

namespace {

// Checks the sheet screen's helpers on the in-memory console by calling one and then reading
// characters, attributes, cursor and window back from the console's state. Tests on this fixture
// begin with a freshly drawn, empty sheet screen; the two plain tests before them start no sheet
// and work on the shared colour table directly. The scrolling and block tests first paint a
// computed pattern, so the expected content of a moved cell can be worked out from the position it
// came from. Helpers count columns and rows from 1, while CellAt counts from 0.
class ScreenHelpersTest : public ScreenTest {};

// Every screen cell gets its own character and attribute, so that moved cells are recognised.
console::ScreenCell Pattern(int x, int y) {
    // Characters run from 33 to 122, so a pattern cell is never a blank and can't pass for a
    // cleared one. Cell (11,4) gets 33 + 129 % 90 = 72 and attribute 1 + 23 = 24.
    return {static_cast<std::uint8_t>(33 + (x * 7 + y * 13) % 90),
            static_cast<std::uint8_t>(1 + (x + y * 3) % 120)};
}

void FillPattern() {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) console::CellAt(x - 1, y - 1) = Pattern(x, y);
}

}  // namespace

TEST(ColorTable, MonochromeRuleAndIdentity) {
    BuildColorTable(true);
    // On a black background, colours 1 to 7 become 7 and bright ones 15. A coloured background
    // becomes 7 with bright text turned black, so 31 (0x1F) gives 0x70. Bit 0x80 is carried over:
    // 159 is 31 + 128 and gives 0xF0.
    const std::pair<int, int> program[] = {{0, 0x00},    {7, 0x07},    {1, 0x07},   {8, 0x0F},
                                           {10, 0x0F},   {15, 0x0F},   {31, 0x70},  {79, 0x70},
                                           {0x17, 0x77}, {0x40, 0x70}, {140, 0x8F}, {159, 0xF0},
                                           {0x80, 0x80}, {0xF7, 0xF7}};
    for (auto [color, expected] : program)
        EXPECT_EQ(screenHelpers.colorTable[color], expected) << "colour " << color;
    BuildColorTable(false);
    // The monochrome pass changed many entries, so the colour build has to rewrite the table
    // rather than leave it as found.
    for (int c = 0; c < 256; ++c) ASSERT_EQ(screenHelpers.colorTable[c], c);
}

TEST(ScreenStart, FollowsTheVideoModeAndTheAdapter) {
    struct Case {
        int mode;
        bool ega;
        bool color;
        std::uint8_t shownFor31;
        std::uint16_t normal, insert;
    };
    // Modes 2 and 0 show that the table and colorDisplay are separate decisions: they count as a
    // colour display and get its cursor shapes, yet 31 is mapped as on monochrome. A shape holds
    // the first scan line in its high byte and the last in its low byte, so 0x0507 is one line
    // taller than 0x0607.
    for (Case c : {Case{3, false, true, 31, 0x0607, 0x0507}, Case{7, false, false, 0x70, 0x0B0C, 0x090C},
                   Case{2, true, true, 0x70, 0x0607, 0x0507}, Case{0, false, true, 0x70, 0x0607, 0x0507}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        memory_console::Options options;
        options.videoMode = c.mode;
        options.ega = c.ega;
        // Differs from each normal and insert shape in the cases, so the saved start-up shape
        // can't be mistaken for one the helpers chose.
        options.startCursorShape = 0x0D0E;
        StartMemoryConsole(options);
        InitScreenHelpers();
        EXPECT_EQ(screenHelpers.colorDisplay, c.color);
        EXPECT_EQ(screenHelpers.colorTable[31], c.shownFor31);
        EXPECT_EQ(screenHelpers.normalCursor, c.normal);
        EXPECT_EQ(screenHelpers.insertCursor, c.insert);
        EXPECT_EQ(screenHelpers.startupCursor, 0x0D0E);
        // Start-up leaves the cursor hidden; it appears only when ShowEditCursor picks a shape.
        EXPECT_EQ(memory_console::state.cursorShape, 0x2000);
        ShowEditCursor(true);
        EXPECT_EQ(memory_console::state.cursorShape, c.insert);
        ShowEditCursor(false);
        EXPECT_EQ(memory_console::state.cursorShape, c.normal);
    }
    // The last case leaves the monochrome mapping in the shared table.
    BuildColorTable(false);
}

TEST_F(ScreenHelpersTest, ScrollRegionMovesTheRectangleAndClearsTheStrip) {
    struct Case {
        const char* name;
        int direction, amount;
        int dx, dy;  // where the content moves
    };
    const int x1 = 11, y1 = 4, x2 = 30, y2 = 12;
    for (Case c : {Case{"left", ScrollLeft, 3, -3, 0}, Case{"right", ScrollRight, 3, 3, 0},
                   Case{"up", ScrollUp, 2, 0, -2}, Case{"down", ScrollDown, 2, 0, 2},
                   Case{"clear", ScrollUp, 0, 0, 0}, Case{"more than all", ScrollDown, 9, 0, 0}}) {
        SCOPED_TRACE(c.name);
        FillPattern();
        ScrollRegion(c.direction, c.amount, x1, y1, x2, y2, 0x1E);
        // The rectangle is 9 rows high, so moving down by 9 leaves nothing to keep, and amount 0
        // means clear everything.
        const bool clearsAll = c.amount == 0 || c.amount >= y2 - y1 + 1;
        // The whole screen is compared, so a scroll that touches a cell outside the rectangle
        // fails too.
        for (int y = 1; y <= 25; ++y) {
            for (int x = 1; x <= 80; ++x) {
                const console::ScreenCell got = console::CellAt(x - 1, y - 1);
                console::ScreenCell want = Pattern(x, y);
                if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
                    // Looks back to where the content came from. Scrolling left by 3, column 11
                    // takes column 14, while column 28 would take 31, outside the rectangle, and
                    // so must be a blank in the new attribute.
                    const int sx = x - c.dx, sy = y - c.dy;
                    const bool fromInside = sx >= x1 && sx <= x2 && sy >= y1 && sy <= y2;
                    want =
                        fromInside && !clearsAll ? Pattern(sx, sy) : console::ScreenCell{' ', 0x1E};
                }
                ASSERT_EQ(got.character, want.character) << x << "," << y;
                ASSERT_EQ(got.attribute, want.attribute) << x << "," << y;
            }
        }
        EXPECT_EQ(console::state.textAttribute, 0x1E);
        EXPECT_EQ(console::WhereX(), 1);  // the whole screen is the window again
        EXPECT_EQ(console::WhereY(), 1);
        EXPECT_EQ(console::state.windowRight, 79);
        EXPECT_EQ(console::state.windowBottom, 24);
    }
}

TEST_F(ScreenHelpersTest, MoveScreenBlockCopiesOverlappingBlocksIntact) {
    struct Case {
        const char* name;
        int sx1, sy1, sx2, sy2, dx, dy;
    };
    // Source and target overlap in each case, so the copying order matters. Moving rows 3-22 down
    // by one from the top would overwrite row 4 before it was read and repeat row 3 all the way
    // down.
    for (Case c :
         {Case{"one line down", 1, 3, 80, 22, 1, 4}, Case{"one line up", 1, 4, 80, 22, 1, 3},
          Case{"right on the same rows", 4, 3, 70, 22, 14, 3},
          Case{"left on the same rows", 14, 3, 80, 22, 4, 3},
          Case{"down and right", 2, 2, 40, 20, 5, 6}}) {
        SCOPED_TRACE(c.name);
        FillPattern();
        MoveScreenBlock(c.sx1, c.sy1, c.sx2, c.sy2, c.dx, c.dy);
        for (int y = c.sy1; y <= c.sy2; ++y) {
            for (int x = c.sx1; x <= c.sx2; ++x) {
                const console::ScreenCell got =
                    console::CellAt(x - c.sx1 + c.dx - 1, y - c.sy1 + c.dy - 1);
                ASSERT_EQ(got.character, Pattern(x, y).character) << x << "," << y;
                ASSERT_EQ(got.attribute, Pattern(x, y).attribute) << x << "," << y;
            }
        }
    }
    // A block that would reach past the screen is not moved.
    FillPattern();
    // Eighty columns starting at column 2 would end at column 81. Had the block moved, column 2
    // would now hold the pattern of column 1.
    MoveScreenBlock(1, 1, 80, 25, 2, 1);
    EXPECT_EQ(console::CellAt(1, 0).character, Pattern(2, 1).character);
}

TEST_F(ScreenHelpersTest, CellStatusLines) {
    PutText(1, 1, "hej");
    PutNumber(2, 1, 4);
    // The value 8 is handed over ready-made, so nothing has to be calculated here. Unlike PutText
    // and PutNumber, this call doesn't mark the position as used, hence the Occupy after it.
    ASSERT_TRUE(core::NewFormulaCell(3, 1, "B1*2", 8));
    Occupy(3, 1);
    struct Case {
        int column, row;
        std::string status;
    };
    // Column 50 is AX: 26 for the leading A plus 24 for X.
    for (const Case& c : {Case{1, 1, "A1 Tekst"}, Case{2, 1, "B1 Data"}, Case{3, 1, "C1 Formel"},
                          Case{50, 100, "AX100 Tom"}}) {
        // A longer line before is wiped by the 10 trailing blanks.
        WriteAt("XXXXXXXXXXXXXXXXXXX", 1, 23);
        view.cursorColumn = static_cast<std::uint16_t>(c.column);
        view.cursorRow = static_cast<std::uint16_t>(c.row);
        ShowCellStatus();
        EXPECT_EQ(memory_console::RowText(23).substr(0, c.status.size() + 10),
                  c.status + std::string(10, ' '));
        EXPECT_EQ(ColorAt(1, 23), 10);
        // Column 80 lies beyond any of these contents, so the contents line is coloured over its
        // full width.
        EXPECT_EQ(ColorAt(80, 24), 14);
    }
    // The contents line shows a formula's text while the grid shows values, and its value
    // while the grid shows formula texts.
    view.cursorColumn = 3;
    view.cursorRow = 1;
    ShowCellStatus();
    EXPECT_EQ(ScreenRow(24), "B1*2");
    sheet.formulaView = true;
    ShowCellStatus();
    // Showing the opposite view on the contents line must not change the sheet's own setting.
    EXPECT_TRUE(sheet.formulaView);
    EXPECT_EQ(ScreenRow(24).find("B1*2"), std::string::npos);
    EXPECT_NE(ScreenRow(24).find('8'), std::string::npos);
    view.cursorColumn = 1;
    ShowCellStatus();
    EXPECT_EQ(ScreenRow(24), "hej");
}

// A note stays beside the cell status for one key: the main loop's next status keeps it, the
// one after (when a key has been read) clears it.
TEST_F(ScreenHelpersTest, AStatusNoteLastsUntilTheNextKey) {
    view.cursorColumn = 50;
    view.cursorRow = 100;
    ShowCellStatus();
    ShowStatusNote("Kopieringen standsede i AX100: formlen blev for lang.");
    // The 9 characters of the status and 14 blanks put the note at column 24, where its colour is
    // checked below.
    const std::string note = "AX100 Tom" + std::string(14, ' ') +
                             "Kopieringen standsede i AX100: formlen blev for lang.";
    EXPECT_EQ(ScreenRow(23), note);
    EXPECT_EQ(ColorAt(24, 23), 12);
    ShowCellStatus();  // before the key
    EXPECT_EQ(ScreenRow(23), note);
    ShowCellStatus();  // after it
    EXPECT_EQ(ScreenRow(23), "AX100 Tom");
    // Column 30 lies inside the span the note covered (24 to 76), so a status call that still
    // wiped that area would erase this text.
    WriteAt("formlen", 30, 23);  // once cleared, the rest of the line is others' again
    ShowCellStatus();
    EXPECT_EQ(ScreenRow(23).substr(29), "formlen");
}

TEST_F(ScreenHelpersTest, ControlBytesOfACellShowAsGlyphsInTheGridAndTheContentsLine) {
    // Bytes 7, 8, 10 and 13 would ring, step back, feed a line and return if written as control
    // codes; each must fill one cell instead.
    const std::string bytes = "\a\b\n\r";
    PutText(1, 1, bytes);
    DisplayCell(1, 1, false);
    ShowCellStatus();
    // Screen row 3 is sheet row 1. Three characters of row number come first, then the 10-wide
    // column A: 6 blanks and the 4 bytes.
    EXPECT_EQ(memory_console::RowText(3).substr(3, 10), "      " + bytes);  // right-aligned
    EXPECT_EQ(memory_console::RowText(24).substr(0, 5), bytes + " ");
    EXPECT_EQ(memory_console::RowText(4).substr(0, 3), "2  ");  // no line fed, no scroll
    EXPECT_EQ(memory_console::state.bells, 0);
}

TEST_F(ScreenHelpersTest, PromptAndInputLine) {
    // Fills the line to its end, so a prompt that only wrote its own text would leave z's behind.
    WriteAt(std::string(80, 'z'), 1, 24);
    ShowPrompt("Kolonnebredde :");
    EXPECT_EQ(ScreenRow(24), "Kolonnebredde :");
    EXPECT_EQ(ColorAt(1, 24), 14);
    // The prompt is 15 characters long and the cursor waits right after it.
    EXPECT_EQ(console::WhereX(), 16);
    EXPECT_EQ(console::WhereY(), 24);

    // A colour other than 15 shows that ClearInputLine sets its own attribute instead of using the
    // current one.
    SetColor(12);
    WriteAt("gammelt", 5, 25);
    ClearInputLine();
    EXPECT_EQ(ScreenRow(25), "");
    EXPECT_EQ(ColorAt(5, 25), 15);
}

}  // namespace screen
