// Typing into cells through the terminal: what each entry shows, in which
// colour.
#include <gtest/gtest.h>

#include <string>

#include "e2e/terminal_harness.h"

namespace {

// The cell text of sheet row `row` in column A (screen columns 4..13).
std::string CellA(const e2e::Terminal& term, int row) {
    return term.Text(4, row + 2, 10);
}

TEST(Calculator, EntriesShowTheirValuesInTheirColours) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    ASSERT_FALSE(term.Status().ended);
    // Each entry ends with Enter; the cursor then goes one row down.
    for (const char* entry :
         {"5", "1/0", "a1+b1", "Total", "2^3^2", "SQRT(2)", "a5:a6", "Bl\u00e5b\u00e6r"})
        term.Type(std::string(entry) + "\r");
    ASSERT_TRUE(term.Settle());

    struct Row {
        const char* text;
        int color;
    };
    const Row rows[] = {
        {"      5.00", 11}, {"FEJL!     ", 140}, {"      5.00", 11}, {"     Total", 15},
        {"    512.00", 11}, {"      1.41", 11},  {"    513.41", 11}, {"    Bl\u00e5b\u00e6r", 15},
    };
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(CellA(term, row), rows[row - 1].text) << "row " << row;
        for (int x = 4; x <= 13; ++x) {
            if (term.CharAt(x, row + 2) == U' ') continue;
            EXPECT_EQ(term.Attribute(x, row + 2), rows[row - 1].color)
                << "row " << row << " column " << x;
        }
    }
    EXPECT_EQ(term.RowText(23).substr(0, 7), "A9 Tom ");
    EXPECT_EQ(term.Attribute(4, 11), 31);  // the cursor bar on the empty A9

    // The status lines show a formula's text, upper-cased; the bar on an error
    // blinks.
    term.Press("Up", 6);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.RowText(23).substr(0, 10), "A3 Formel ");
    EXPECT_EQ(term.RowText(24).substr(0, 6), "A1+B1 ");
    EXPECT_EQ(term.Attribute(4, 24), 14);
    term.Press("Up");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(CellA(term, 2), "FEJL!     ");
    EXPECT_EQ(term.Attribute(4, 4), 159);
    EXPECT_TRUE(term.Blink(4, 4));
}

TEST(Calculator, DanishLettersWorkUnderAPlainCLocaleToo) {
    e2e::Terminal term;
    term.environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
    ASSERT_TRUE(term.Start());
    term.Type("\u00c6\u00d8\u00c5\u00e6\u00f8\u00e5\r");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(CellA(term, 1), "    \u00c6\u00d8\u00c5\u00e6\u00f8\u00e5");
}

TEST(Calculator, AnErrorRingsTheBellAndBlinksUntilAKeyIsPressed) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    term.Type(std::string(18, '(') + "1" + std::string(18, ')') + "\r");
    ASSERT_TRUE(term.Settle());
    EXPECT_GE(term.Bells(), 1);
    const std::string message =
        "Parser stack overflow.  Tryk p\u00e5 en tast for at forts\u00e6tte.";
    EXPECT_EQ(term.Text(1, 25, 57), message);
    EXPECT_EQ(term.Attribute(1, 25), 140);
    term.Press("F1");  // any key, an extended one too, only dismisses the message
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 25, 57), std::string(57, ' '));
    EXPECT_EQ(term.Text(1, 23, 7), "A2 Tom ");
    EXPECT_EQ(term.RowText(24), std::string(80, ' '));  // no command menu opened
}

TEST(Calculator, TheEditorShowsItsCursorInTheShapeOfItsMode) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    EXPECT_FALSE(term.CursorVisible());
    term.Type("x");  // opens the line editor in insert mode
    ASSERT_TRUE(term.Settle());
    EXPECT_TRUE(term.CursorVisible());
    EXPECT_EQ(term.CursorX(), 2);
    EXPECT_EQ(term.CursorY(), 25);
    const int insertShape = term.CursorShape();
    term.Press("Ins");
    ASSERT_TRUE(term.Settle());
    EXPECT_TRUE(term.CursorVisible());
    EXPECT_NE(term.CursorShape(), insertShape);
    term.Press("Esc");
    EXPECT_FALSE(term.CursorVisible());
    EXPECT_EQ(term.Text(4, 3, 10), std::string(10, ' '));  // nothing entered
}

}  // namespace
