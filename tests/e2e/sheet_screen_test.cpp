// The sheet screen as the user's terminal shows it: the fresh start, and navigation.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace {

// An expected screen: characters and PC colours, filled in by spans.
struct ExpectedScreen {
    std::vector<std::string> text = std::vector<std::string>(25, std::string(80, ' '));
    std::vector<std::vector<int>> color =
        std::vector<std::vector<int>>(25, std::vector<int>(80, 15));

    void Put(int x, int y, const std::string& s, int c) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            text[y - 1][x - 1 + i] = s[i];
            color[y - 1][x - 1 + i] = c;
        }
    }
};

// Differences between the terminal and the expected screen, one line each. A blank's
// foreground cannot be seen and is not compared.
std::string Differences(const e2e::Terminal& term, const ExpectedScreen& expected) {
    std::ostringstream out;
    int count = 0;
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            const char c = expected.text[y - 1][x - 1];
            const int color = expected.color[y - 1][x - 1];
            const bool blank = c == ' ';
            const int shown = term.Attribute(x, y);
            const bool same = term.CharAt(x, y) == static_cast<char32_t>(c) &&
                              (blank ? (shown & 0xF0) == (color & 0xF0) : shown == color);
            if (!same && count++ < 20)
                out << "(" << x << "," << y << "): expected '" << c << "' in " << color
                    << ", shows U+" << std::hex << static_cast<int>(term.CharAt(x, y)) << std::dec
                    << " in " << shown << "\n";
        }
    }
    return out.str();
}

std::string Centered(char name) {
    return "    " + std::string(1, name) + "     ";  // a one-letter name in a width of 10
}

void StartSheet(e2e::Terminal& term) {
    ASSERT_TRUE(term.Start());
    ASSERT_FALSE(term.Status().ended) << term.ScreenDump();
}

// The same screen on a terminal of 256 colours, and on the eight-colour terminals (where the
// light foregrounds are bold).
class FreshStart : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(SheetScreen, FreshStart,
                         testing::Values("xterm-256color", "xterm", "screen", "linux"));

TEST_P(FreshStart, ShowsTheEmptySheetExactly) {
    e2e::Terminal term;
    term.environment = {{"TERM", GetParam()}};
    StartSheet(term);

    const std::string free = "655360";  // the empty store: 640 KiB

    ExpectedScreen expected;
    expected.Put(1, 1, "Fri hukommelse :", 10);
    expected.Put(18, 1, free, 12);
    expected.Put(29, 1, "F1 giver kommandolinie.", 14);
    expected.Put(65, 1, "      ", 13);
    expected.Put(73, 1, "Auto", 11);
    expected.Put(1, 2, std::string(80, ' '), 79);
    for (int column = 0; column < 7; ++column)
        expected.Put(4 + 10 * column, 2, Centered(static_cast<char>('A' + column)), 79);
    for (int row = 1; row <= 20; ++row) {
        std::string number = std::to_string(row);
        expected.Put(1, row + 2, number + std::string(3 - number.size(), ' '), 79);
        expected.Put(4, row + 2, std::string(70, ' '), 7);  // empty cells
    }
    expected.Put(4, 3, std::string(10, ' '), 31);  // the cell cursor on A1
    expected.Put(1, 23, "A1 Tom" + std::string(10, ' '), 10);
    expected.Put(1, 24, std::string(80, ' '), 14);

    EXPECT_EQ(Differences(term, expected), "");
    EXPECT_FALSE(term.CursorVisible());
    term.Press("F1");
    term.Press("q");
    ASSERT_TRUE(term.WaitForExit().ended);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
}

TEST(SheetScreen, NavigationKeysMoveTheCursorAndTheWindow) {
    struct Case {
        std::vector<const char*> keys;
        int times;             // the keys are pressed this many times
        const char* status;    // start of the status line
        const char* header;    // the header above screen columns 4..13
        const char* firstRow;  // the number shown in screen row 3
    };
    const Case cases[] = {
        {{"Right", "Right", "Down"}, 1, "C2 Tom", "    A     ", "1  "},
        {{"Right"}, 7, "H1 Tom", "    B     ", "1  "},
        {{"Ctrl-Right"}, 1, "H1 Tom", "    H     ", "1  "},
        {{"Ctrl-Right", "Ctrl-Left"}, 1, "G1 Tom", "    A     ", "1  "},
        {{"Ctrl-Right"}, 8, "AX1 Tom", "    AR    ", "1  "},
        {{"Ctrl-Right", "Right"}, 8, "AX1 Tom", "    AR    ", "1  "},
        {{"PgDn", "Down"}, 1, "A22 Tom", "    A     ", "21 "},
        {{"PgDn"}, 6, "A100 Tom", "    A     ", "81 "},
        {{"PgDn", "Down"}, 6, "A100 Tom", "    A     ", "81 "},
        {{"PgDn", "PgUp"}, 1, "A1 Tom", "    A     ", "1  "},
        {{"Down", "Right", "Home"}, 1, "A1 Tom", "    A     ", "1  "},
        {{"Right", "End"}, 1, "A1 Tom", "    A     ", "1  "},
        {{"Up", "Left", "Ctrl-Left", "PgUp"}, 1, "A1 Tom", "    A     ", "1  "},
    };
    e2e::Terminal term;
    StartSheet(term);
    for (const Case& c : cases) {
        std::string keys = std::to_string(c.times) + " x";
        for (int i = 0; i < c.times; ++i)
            for (const char* key : c.keys) term.Press(key);
        for (const char* key : c.keys) keys += std::string(" ") + key;
        ASSERT_TRUE(term.Settle());
        EXPECT_EQ(term.Text(1, 23, static_cast<int>(std::string(c.status).size()) + 1),
                  std::string(c.status) + " ")
            << keys;
        EXPECT_EQ(term.Text(4, 2, 10), c.header) << keys;
        EXPECT_EQ(term.Text(1, 3, 3), c.firstRow) << keys;
        term.Press("Home");
    }
}

// A key's screen update goes to the terminal in one write: a cursor step, and a page that
// draws the whole grid anew.
TEST(SheetScreen, OneKeysUpdateIsOneWrite) {
    e2e::Terminal term;
    StartSheet(term);
    if (term.WriteCalls() < 0) GTEST_SKIP() << "the system does not count write calls";
    for (const char* key : {"Right", "PgDn", "Left", "PgUp"}) {
        const long long before = term.WriteCalls();
        term.Press(key);
        ASSERT_TRUE(term.Settle());
        EXPECT_EQ(term.WriteCalls() - before, 1) << key;
    }
    EXPECT_EQ(term.Text(1, 23, 3), "A1 ");
}

}  // namespace

namespace {

// On a terminal of 24 lines the grid shows 19 rows and the three bottom lines are 22 to 24.
TEST(ShortTerminal, ShowsNineteenRowsAndNavigatesByThem) {
    e2e::Terminal term(24, 80);
    StartSheet(term);
    EXPECT_EQ(term.Text(1, 3, 3), "1  ");
    EXPECT_EQ(term.Text(1, 21, 3), "19 ");
    EXPECT_EQ(term.Attribute(1, 21), 79);
    EXPECT_EQ(term.Text(1, 22, 7), "A1 Tom ");
    EXPECT_EQ(term.Attribute(1, 22), 10);
    EXPECT_EQ(term.RowText(23), std::string(80, ' '));
    EXPECT_EQ(term.RowText(24), std::string(80, ' '));
    EXPECT_EQ(term.Attribute(4, 3), 31);  // the cell cursor

    struct Case {
        const char* key;
        int times;
        const char* status;    // start of the status line on row 22
        const char* firstRow;  // the number shown in screen row 3
        int cursorLine;        // the screen row of the cell cursor
    };
    const Case cases[] = {
        {"Down", 18, "A19 Tom", "1  ", 21}, {"Down", 19, "A20 Tom", "2  ", 21},
        {"PgDn", 1, "A20 Tom", "20 ", 3},   {"PgDn", 4, "A77 Tom", "77 ", 3},
        {"PgDn", 5, "A82 Tom", "82 ", 3},   {"PgDn", 6, "A100 Tom", "82 ", 21},
        {"End", 1, "A1 Tom", "1  ", 3},
    };
    for (const Case& c : cases) {
        term.Press(c.key, c.times);
        ASSERT_TRUE(term.Settle());
        const std::string status = std::string(c.status) + " ";
        EXPECT_EQ(term.Text(1, 22, static_cast<int>(status.size())), status)
            << c.times << " x " << c.key;
        EXPECT_EQ(term.Text(1, 3, 3), c.firstRow) << c.times << " x " << c.key;
        EXPECT_EQ(term.Attribute(4, c.cursorLine), 31) << c.times << " x " << c.key;
        term.Press("PgUp", 6);
        ASSERT_TRUE(term.Settle());
        EXPECT_EQ(term.Text(1, 22, 7), "A1 Tom ");
    }
    // Typing goes to the input line on row 24, the contents to row 23.
    term.Type("Hej\r");
    term.Press("Up");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 23, 3), "Hej");
    term.Press("F2");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 24, 4), "Hej ");
    term.Press("Esc");
    term.Press("F1");
    term.Press("q");
    term.Press("n");
    ASSERT_TRUE(term.WaitForExit().ended);
}

// A sheet file made by hand: texts holding the bell, backspace, line feed and carriage return.
std::string SheetWithControlBytes() {
    std::string bytes = "Tavlekalk Arkformat v1 Spreadsheet\x1a\x0a";
    bytes += std::string("\x02\x00\x01\x00\x32\x00", 6);  // extent B1, 50 widths
    bytes += std::string(50, '\x0a');
    const auto text = [&](char column, const std::string& characters) {
        bytes += std::string(1, column) + std::string("\x00\x01\x00\x42", 4);
        bytes += static_cast<char>(characters.size() + 3);
        bytes += std::string("\x00\x00\x00", 3);
        bytes += static_cast<char>(characters.size());
        bytes += characters;
    };
    text('\x02', "a\rb\nc");   // B1
    text('\x01', "\a\b\n\r");  // A1
    return bytes;
}

TEST(SheetScreen, ControlBytesInTextsShowAsGlyphsAndLeaveTheScreenIntact) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("styr.QRB", SheetWithControlBytes()));
    ASSERT_TRUE(term.Start({"styr"}));
    ASSERT_FALSE(term.Status().ended);
    // Bell, backspace, line feed and carriage return: the PC's glyphs for 7, 8, 10 and 13.
    const std::string a1 = "\u2022\u25d8\u25d9\u266a";
    EXPECT_EQ(term.Text(4, 3, 10), "      " + a1) << term.ScreenDump();
    EXPECT_EQ(term.Text(14, 3, 10), "     a\u266ab\u25d9c");
    EXPECT_EQ(term.Text(1, 24, 5), a1 + " ");
    EXPECT_EQ(term.Text(1, 4, 3), "2  ");
    const std::string before = term.ScreenDump();
    for (const char* move : {"", "Right"}) {
        if (*move != '\0') term.Press(move);
        ASSERT_TRUE(term.Settle());
        const std::string shown = term.ScreenDump();
        term.Press("F2");
        ASSERT_TRUE(term.Settle());
        EXPECT_EQ(term.Text(1, 25, 6), *move ? "a\u266ab\u25d9c " : a1 + "  ");
        EXPECT_EQ(term.CursorY(), 25);
        term.Press("Esc");
        ASSERT_TRUE(term.Settle());
        EXPECT_EQ(term.ScreenDump(), shown) << move;
    }
    term.Press("Left");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.ScreenDump(), before);
    EXPECT_EQ(term.Bells(), 0);
    EXPECT_FALSE(term.Status().ended);
}

}  // namespace
