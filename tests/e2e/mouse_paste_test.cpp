// The mouse and bracketed pastes through the pseudo-terminal: the modes taken at start and
// given back at the end, and the terminal's exact reports acted on.
#include <gtest/gtest.h>

#include <string>

#include "e2e/terminal_harness.h"

namespace {

void StartWaiting(e2e::Terminal& term) {
    ASSERT_TRUE(term.Start());
    ASSERT_FALSE(term.Status().ended) << "the program ended at once:\n" << term.ScreenDump();
}

void QuitCleanly(e2e::Terminal& term) {
    term.Press("F1");
    term.Type("q");
    term.Type("n");
    const e2e::ExitStatus status = term.WaitForExit();
    ASSERT_TRUE(status.ended) << "the program did not end";
    EXPECT_TRUE(status.exited && status.code == 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
}

TEST(MouseAndPaste, TheModesAreTakenAtStartAndGivenBackAtTheEnd) {
    e2e::Terminal term;
    StartWaiting(term);
    ASSERT_TRUE(term.Settle());
    for (const char* mode : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1006h", "\x1b[?2004h"})
        EXPECT_NE(term.Output().find(mode), std::string::npos) << mode + 1;
    QuitCleanly(term);
    for (const char* mode : {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1006l", "\x1b[?2004l"})
        EXPECT_NE(term.Output().find(mode), std::string::npos) << mode + 1;
}

TEST(MouseAndPaste, ClicksTheWheelAndAPasteActOnTheSheet) {
    e2e::Terminal term;
    StartWaiting(term);
    // A press and release on screen column 25, row 7: C5.
    term.SendBytes("\x1b[<0;25;7M\x1b[<0;25;7m");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 23, 3), "C5 ");
    // The old report form too: on the column letter of E, the cursor's row.
    term.SendBytes("\x1b[M \x4e\x22\x1b[M#\x4e\x22");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 23, 3), "E5 ");
    term.SendBytes("\x1b[<65;30;10M");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 3, 3), "4  ");
    EXPECT_EQ(term.Text(1, 23, 3), "E5 ");

    // A paste at A1, sent in pieces; the Esc, the arrow's bytes and the "q" inside it are
    // text, not keys.
    term.Press("Home");
    term.SendBytes("\x1b[200~1\t2\r\nHej\tA1+");
    term.SendBytes("B1\r\n\x1b[A q\x1b[2");
    term.SendBytes("01~");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 3, 23), "1        1.00      2.00");
    EXPECT_EQ(term.Text(1, 4, 23), "2         Hej      3.00");
    EXPECT_EQ(term.Text(4, 5, 10), "      [A q");
    EXPECT_EQ(term.Text(1, 23, 3), "A1 ");

    // Ctrl-Z takes the whole paste back.
    term.Press("Ctrl-Z");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(4, 3, 20), std::string(20, ' '));
    EXPECT_EQ(term.Text(4, 4, 20), std::string(20, ' '));
    QuitCleanly(term);
}

TEST(MouseAndPaste, BrokenReportsChangeNothing) {
    e2e::Terminal term;
    StartWaiting(term);
    ASSERT_TRUE(term.Settle());
    const std::string before = term.ScreenDump();
    term.SendBytes("\x1b[<0;;7M\x1b[<0;25M\x1b[<0;0;0M\x1b[<0;25;7;1M\x1b[<0;99999999;7M");
    term.SendBytes("\x1b[<0;25");  // cut off: dropped after the escape delay
    ASSERT_TRUE(term.Settle());
    term.SendBytes("\x1b[201~\x1b[200~\x1b[201~");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.ScreenDump(), before);
    QuitCleanly(term);
}

// The screen column (1-based) where a text starts on a row, 0 when it is not there.
int ColumnOf(const e2e::Terminal& term, int row, const std::u32string& text) {
    for (int x = 1; x + static_cast<int>(text.size()) - 1 <= 80; ++x) {
        bool found = true;
        for (std::size_t i = 0; i < text.size() && found; ++i)
            found = term.CharAt(x + static_cast<int>(i), row) == text[i];
        if (found) return x;
    }
    return 0;
}

void Click(e2e::Terminal& term, int x, int y) {
    const std::string at = std::to_string(x) + ";" + std::to_string(y);
    term.SendBytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    ASSERT_TRUE(term.Settle());
}

// On the graph screen in braille, a click on a caption shown as characters chooses it; a click
// outside the pull-down closes it.
TEST(MouseAndPaste, ClicksChooseOnTheGraphMenuShownInBraille) {
    e2e::Terminal term;
    StartWaiting(term);
    term.Press("F1");
    term.Type("t");
    ASSERT_TRUE(term.Settle());
    ASSERT_EQ(term.CharAt(1, 1), U'\u28FF') << term.ScreenDump();
    const int graftype = ColumnOf(term, 2, U"Graftype");
    ASSERT_NE(graftype, 0) << term.ScreenDump();
    Click(term, graftype + 2, 2);
    int row = 0;
    for (int y = 3; y <= 24 && row == 0; ++y)
        if (ColumnOf(term, y, U"S\u00f8jle") != 0) row = y;
    ASSERT_NE(row, 0) << "no pull-down:\n" << term.ScreenDump();
    Click(term, ColumnOf(term, row, U"S\u00f8jle") + 1, row);
    // Chosen: the pull-down is gone; opened again, it marks the bar chart.
    EXPECT_EQ(ColumnOf(term, row, U"S\u00f8jle"), 0);
    Click(term, graftype + 2, 2);
    EXPECT_NE(ColumnOf(term, row, U"S\u00f8jle    <"), 0) << term.ScreenDump();
    Click(term, 60, 20);  // outside: Esc
    EXPECT_EQ(ColumnOf(term, row, U"S\u00f8jle"), 0);
    const int quit = ColumnOf(term, 2, U"Quit");
    ASSERT_NE(quit, 0);
    Click(term, quit, 2);
    EXPECT_EQ(term.Text(1, 1, 16), "Fri hukommelse :");
    QuitCleanly(term);
}

}  // namespace
