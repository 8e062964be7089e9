// A picture in a real process's terminal, read through libvterm (which answers only device
// attributes, so the picture is braille): shown, redrawn for a new window size, and taken off
// again, leaving the text cells and the terminal as they were.
#include <gtest/gtest.h>

#include "e2e/terminal_harness.h"

namespace {

int BrailleCells(const e2e::Terminal& term, int rows, int columns) {
    int count = 0;
    for (int y = 1; y <= rows; ++y)
        for (int x = 1; x <= columns; ++x)
            if (term.CharAt(x, y) >= U'\u2800' && term.CharAt(x, y) <= U'\u28FF') ++count;
    return count;
}

TEST(PictureScreen, ShownRedrawnForANewSizeAndTakenOff) {
    e2e::Terminal term(25, 80);
    term.program = PICTURE_DRIVER;
    ASSERT_TRUE(term.Start());
    EXPECT_EQ(term.Text(1, 1, 5), "Tekst");

    term.Press("s");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.CharAt(1, 1), U'\u2811');
    EXPECT_EQ(term.CharAt(2, 2), U'\u28C0');
    EXPECT_EQ(term.CharAt(3, 1), U' ');  // the text is gone
    EXPECT_FALSE(term.CursorVisible());

    // The board does not fit 80 x 24 characters at full resolution: reduced, with the hint.
    term.Press("b");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(BrailleCells(term, 24, 80), 80 * 24);
    EXPECT_EQ(term.Text(1, 25, 20), "Formindsket billede:");

    term.Resize(30, 100);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(BrailleCells(term, 29, 100), 100 * 29);
    EXPECT_EQ(term.Text(1, 30, 20), "Formindsket billede:");
    EXPECT_NE(term.Text(1, 25, 20), "Formindsket billede:");

    term.Press("h");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 1, 5), "Tekst");
    EXPECT_EQ(BrailleCells(term, 30, 100), 0);
    EXPECT_TRUE(term.CursorVisible());

    term.Press("q");
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
}

}  // namespace

namespace {

// A window too small for the text screen still takes keys while a picture shows: no notice
// hides it.
TEST(PictureScreen, KeysWorkInASmallWindowWhileAPictureShows) {
    e2e::Terminal term(25, 80);
    term.program = PICTURE_DRIVER;
    ASSERT_TRUE(term.Start());
    term.Press("b");
    ASSERT_TRUE(term.Settle());
    term.Resize(20, 60);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(BrailleCells(term, 19, 60), 60 * 19);
    term.Press("s");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.CharAt(1, 1), U'\u2811');
    EXPECT_EQ(BrailleCells(term, 20, 60), 4);
    term.Press("h");  // the text screen does not fit: the notice
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(BrailleCells(term, 20, 60), 0);
    EXPECT_EQ(term.Text(1, 1, 10), "Terminalen");
}

}  // namespace
