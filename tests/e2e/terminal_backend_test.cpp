// The terminal back-end on a pseudo-terminal of its own, read back through libvterm: every
// character and colour shows as itself, and a present sends only what changed.
#include "console/terminal_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/console.h"
#include "console/cp865.h"
#include "e2e/pty_backend.h"

namespace {

constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalBackend : public e2e::PtyBackendTest {
  protected:
    void SetUp() override { Start("\033[?1;2c"); }

    std::string Present() {
        return WhileReading([] { console::terminal_console::PresentNow(console::state.screen); });
    }

    static int Pc(const VTermColor& color) {
        return VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16
                   ? kPcOfAnsi[color.indexed.idx & 7] + (color.indexed.idx & 8)
                   : -1;
    }

    // Every cell of the terminal shows the console's cell: its glyph, colours and blink.
    void ExpectScreenShown() {
        for (int i = 0; i < 25 * 80; ++i) {
            const int row = i / 80, column = i % 80;
            const console::ScreenCell& want = console::state.screen[row][column];
            const VTermScreenCell shown = Cell(column, row);
            // Cell 0 is the screen's ellipsis; the rest are code page 865.
            const char32_t glyph = want.character == console::kEllipsisCell
                                       ? U'\u2026'
                                       : console::cp865::kUnicode[want.character];
            const char32_t got = shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]);
            ASSERT_EQ(got, glyph) << "row " << row << " column " << column;
            ASSERT_EQ(Pc(shown.fg), want.attribute & 0x0F) << "row " << row << " column " << column;
            ASSERT_EQ(Pc(shown.bg), (want.attribute >> 4) & 0x07)
                << "row " << row << " column " << column;
            ASSERT_EQ(shown.attrs.blink != 0, (want.attribute & 0x80) != 0)
                << "row " << row << " column " << column;
        }
    }
};

TEST_F(TerminalBackend, EveryCharacterAndColourShowsAsItself) {
    // Rows 0..3 hold the 256 characters; rows 4..24 the 128 colours (without and with blink)
    // over and over, the bottom-right cell included.
    for (int i = 0; i < 25 * 80; ++i) {
        const int row = i / 80, column = i % 80;
        console::ScreenCell& cell = console::state.screen[row][column];
        if (i < 256)
            cell = {static_cast<std::uint8_t>(i), 0x07};
        else
            cell = {'X', static_cast<std::uint8_t>(i % 256)};
    }
    Present();
    ExpectScreenShown();
}

// Runs of equal cells, which the terminal may repeat: of every length, of a character of
// three bytes, and ending at each column near the right margin. Only printable ASCII is
// repeated (tmux repeats nothing else).
TEST_F(TerminalBackend, RunsOfEqualCellsShowWhole) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const bool run = column >= row && column < 80 - row % 4;
            const std::uint8_t character = row % 2 == 0 ? 0xC4 : '=';  // a line, or '='
            console::state.screen[row][column] = {run ? character : std::uint8_t{'.'},
                                                  static_cast<std::uint8_t>(0x17 + row % 3)};
        }
    const std::string bytes = Present();
    ExpectScreenShown();
    int repeats = 0;
    for (std::size_t at = bytes.find("\033["); at != std::string::npos;
         at = bytes.find("\033[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789", at + 2);
        if (end == at + 2 || end == std::string::npos || bytes[end] != 'b') continue;
        ++repeats;
        const unsigned char repeated = at > 0 ? bytes[at - 1] : 0;
        EXPECT_TRUE(repeated >= 0x20 && repeated <= 0x7E) << "repeats byte " << int{repeated};
    }
    EXPECT_GE(repeats, 12);  // the runs of '=' in 12 rows at least
}

// Rows 2..21 move up a row twice, as the grid scrolls: the second scroll keeps the scrolling
// region of the first, and the rows below it (reached by going down a line) stay in place.
// Rows 2..21 hold a grid whose contents are `shift` rows on; rows 22 and 23 show the shift.
void FillScrollingGrid(int shift) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const bool grid = row >= 2 && row <= 21;
            const int content = grid ? row + shift : row;
            console::state.screen[row][column] = {
                static_cast<std::uint8_t>(column < 20 ? 'a' + (content + column) % 26 : ' '),
                static_cast<std::uint8_t>(grid ? 0x10 + content % 8 : 0x07)};
        }
    console::state.screen[22][5] = {static_cast<std::uint8_t>('0' + shift), 0x0E};
    console::state.screen[23][5] = {static_cast<std::uint8_t>('0' + shift), 0x0E};
}

TEST_F(TerminalBackend, RowsScrolledTwiceInARegionShowAsWanted) {
    const auto fill = FillScrollingGrid;
    fill(0);
    Present();
    fill(1);
    const std::string first = Present();
    ExpectScreenShown();
    fill(2);
    const std::string second = Present();
    ExpectScreenShown();
    EXPECT_NE(first.find("\033[3;22r"), std::string::npos) << testing::PrintToString(first);
    EXPECT_EQ(second.find('r'), std::string::npos) << testing::PrintToString(second);
}

// An empty grid scrolled by a row: only the row numbers change, and moving the rows and drawing
// the one that comes in is shorter than writing every number again.
TEST_F(TerminalBackend, AnEmptyGridScrolledByARowMovesItsRows) {
    auto fill = [](int first) {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                const bool grid = row >= 2 && row <= 21;
                const std::string number = std::to_string(first + row);
                const bool label = grid && column < static_cast<int>(number.size());
                console::state.screen[row][column] = {
                    static_cast<std::uint8_t>(label ? number[static_cast<std::size_t>(column)]
                                                    : ' '),
                    static_cast<std::uint8_t>(!grid ? 0x07 : column < 3 ? 0x4F : 0x0B)};
            }
    };
    fill(0);
    Present();
    fill(1);
    const std::string bytes = Present();
    ExpectScreenShown();
    // Writing the 20 numbers again takes about 80 bytes.
    EXPECT_LT(bytes.size(), 50u) << testing::PrintToString(bytes);
}

// The cursor goes up a line by a reverse index only where that cannot scroll: not from the
// top line of the scrolling region a scroll has left set.
TEST_F(TerminalBackend, GoingUpALineNeverScrollsTheRegion) {
    FillScrollingGrid(0);
    Present();
    FillScrollingGrid(1);  // a region of rows 2..21 is set
    Present();
    for (int row : {4, 2}) {  // inside the region, and its top line
        console::PlaceCursor(1, row + 1);
        Present();  // the terminal's cursor is left there
        console::state.screen[row - 1][0] = {'#', 0x4E};
        const std::string bytes = Present();
        ExpectScreenShown();
        EXPECT_EQ(bytes.find("\033M") != std::string::npos, row != 2)
            << row << ": " << testing::PrintToString(bytes);
    }
}

// A column of changes a cell into each row, as the row numbers of a scrolled grid: the cursor
// goes down by CR LF and writes the cell before the change again, also past the bottom of the
// scrolling region a scroll has left set (where a line feed would scroll).
TEST_F(TerminalBackend, AColumnOfChangesShowsAsWantedAcrossTheScrollingRegion) {
    auto fill = [](int first, int shift) {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                const int number = row + first;
                const char text[3] = {static_cast<char>('0' + number / 10 % 10),
                                      static_cast<char>('0' + number % 10), ' '};
                const bool grid = row >= 2 && row <= 21;
                const int content = grid ? row + shift : row;
                console::state.screen[row][column] =
                    column < 3 ? console::ScreenCell{static_cast<std::uint8_t>(text[column]), 0x4F}
                               : console::ScreenCell{static_cast<std::uint8_t>(
                                                         'a' + (content + column) % 26),
                                                     0x1E};
            }
    };
    fill(10, 0);
    Present();
    fill(10, 1);  // the grid scrolls: a region of rows 2..21 is set
    Present();
    ExpectScreenShown();
    fill(11, 1);  // every row number goes one on
    const std::string bytes = Present();
    ExpectScreenShown();
    // Going to each row by its address would take about 175 bytes.
    EXPECT_LT(bytes.size(), 25u * 6) << testing::PrintToString(bytes);
}

// Seeded random changes of the kinds the program makes (a grid scrolled up or down by a row,
// its row numbers going on, a cell recoloured as the cell cursor moves, single cells, runs,
// the cursor placed anywhere), each presented and read back: the terminal always shows the
// cells, whatever ways of moving, scrolling and repeating the back-end chose.
TEST_F(TerminalBackend, RandomChangesAlwaysShowAsWanted) {
    std::mt19937 random(7);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint8_t characters[] = {' ', ' ', ' ', '0', '1', '.', '-', 'A', 0xC4, 0x9B};
    const std::uint8_t attributes[] = {0x0B, 0x0B, 0x0F, 0x4F, 0x1E, 0x0A, 0x9E, 0x70};
    auto randomCell = [&] {
        return console::ScreenCell{characters[pick(0, 9)], attributes[pick(0, 7)]};
    };
    auto& screen = console::state.screen;
    for (auto& row : screen)
        for (auto& cell : row) cell = randomCell();
    Present();
    int firstNumber = 1;
    for (int step = 0; step < 400; ++step) {
        const int top = 2, bottom = pick(0, 3) == 0 ? 24 : 21;
        switch (pick(0, 5)) {
            case 0:  // up by a row, a new row at the bottom
                for (int row = top; row < bottom; ++row) std::copy_n(screen[row + 1], 80, screen[row]);
                for (auto& cell : screen[bottom]) cell = randomCell();
                break;
            case 1:  // down by a row, a new row at the top
                for (int row = bottom; row > top; --row) std::copy_n(screen[row - 1], 80, screen[row]);
                for (auto& cell : screen[top]) cell = randomCell();
                break;
            case 2:  // the row numbers go on
                ++firstNumber;
                for (int row = top; row <= 21; ++row) {
                    const std::string number = std::to_string(firstNumber + row);
                    for (int column = 0; column < 3; ++column)
                        screen[row][column] = {
                            static_cast<std::uint8_t>(
                                column < static_cast<int>(number.size()) ? number[column] : ' '),
                            0x4F};
                }
                break;
            case 3: {  // a cell of ten recoloured
                const int row = pick(0, 24), column = pick(0, 70);
                const auto attribute = attributes[pick(0, 7)];
                for (int c = column; c < column + 10; ++c) screen[row][c].attribute = attribute;
                break;
            }
            case 4:  // a few single cells
                for (int i = pick(1, 6); i > 0; --i) screen[pick(0, 24)][pick(0, 79)] = randomCell();
                break;
            default: {  // a run of one cell
                const int row = pick(0, 24), column = pick(0, 79);
                const console::ScreenCell cell = randomCell();
                for (int c = column; c < std::min(80, column + pick(1, 40)); ++c) screen[row][c] = cell;
                break;
            }
        }
        console::PlaceCursor(pick(1, 80), pick(1, 25));
        Present();
        ExpectScreenShown();
        if (HasFatalFailure()) {
            ADD_FAILURE() << "after step " << step;
            return;
        }
    }
}

TEST_F(TerminalBackend, APresentSendsOnlyWhatChanged) {
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {'.', 0x1E};
    Present();
    EXPECT_EQ(Present(), "");  // nothing changed, nothing sent
    console::state.screen[12][40] = {'#', 0x1E};
    const std::string bytes = Present();
    EXPECT_NE(bytes.find('#'), std::string::npos);
    EXPECT_EQ(bytes.find('.'), std::string::npos);  // no unchanged cell is sent again
    EXPECT_LT(bytes.size(), 64u) << testing::PrintToString(bytes);
    EXPECT_EQ(Cell(40, 12).chars[0], U'#');
}

// A terminal of 50 lines offers the 43-line text mode; its rows show, and going back to 25
// lines leaves nothing of them behind.
class TallTerminalBackend : public TerminalBackend {
  protected:
    TallTerminalBackend() { rows_ = 50; }
};

TEST_F(TallTerminalBackend, ShowsThe43LinesOfTheTallModeAndClearsThemWhenItEnds) {
    ASSERT_TRUE(console::HasEga());
    console::SetTextMode(3 + console::kFont8x8);
    ASSERT_EQ(console::ScreenHeight(), 43);
    console::PlaceCursor(1, 43);
    console::WriteText("bund");
    Present();
    EXPECT_EQ(Cell(0, 42).chars[0], U'b');
    EXPECT_EQ(Cell(3, 42).chars[0], U'd');
    console::SetTextMode(3);
    console::PlaceCursor(1, 25);
    console::WriteText("top");
    Present();
    EXPECT_EQ(Cell(0, 24).chars[0], U't');
    EXPECT_EQ(Cell(0, 42).chars[0], 0u);  // the tall mode's last line is gone
}

}  // namespace
