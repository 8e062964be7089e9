#include "input/recalculation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp865.h"
#include "console/memory_backend.h"
#include "formula/formula_fixture.h"
#include "screen/change_display.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace input {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using core::sheet;

namespace {

class RecalculationTest : public formula::FormulaSheetTest {};

// "Regner ..." goes on the input line from column 10, is seen while the pass runs, and is
// cleared again, in colour 140; then the formula cells on screen are drawn again, and only they.
TEST_F(RecalculationTest, ShowsItsMessageAndRedrawsFormulaCells) {
    screen::LayoutColumnsFromFirst();
    Formula(1, 1, "2+B1");
    Number(2, 1, 5);
    screen::SetColor(7);
    screen::WriteAt(std::string(79, 'x'), 1, 25);
    RecalculateOnScreen();
    screen::DrawChanges();
    EXPECT_EQ(memory_console::PresentedRowText(25),
              std::string(9, 'x') + "Regner ..." + std::string(61, ' '));
    EXPECT_EQ(memory_console::RowText(25), std::string(9, 'x') + std::string(71, ' '));
    EXPECT_EQ(memory_console::ColorAt(10, 25), 140);
    EXPECT_EQ(memory_console::ColorAt(80, 25), 140);
    EXPECT_EQ(memory_console::ColorAt(9, 25), 7);
    std::string firstRow = memory_console::RowText(3);
    EXPECT_NE(firstRow.find("7.00"), std::string::npos) << firstRow;
    EXPECT_EQ(firstRow.find("5.00"), std::string::npos) << firstRow;
}

// A formula that overflows the parser stack shows the message once and gets 0; the pass goes on.
TEST_F(RecalculationTest, StackOverflowMessageOncePerFormula) {
    std::vector<std::string> shown;
    memory_console::state.onEmptyQueue = [&shown] {
        shown.push_back(memory_console::RowText(25));
        memory_console::QueueKey(13);
    };
    const std::string deep = std::string(18, '(') + "A3" + std::string(18, ')');
    Formula(1, 1, deep.c_str(), 4);
    Formula(1, 2, deep.c_str(), 4);
    Formula(1, 3, "1+1");
    RecalculateOnScreen();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("Parser stack overflow.  Tryk på en tast for at fortsætte."_cp, 0), 0u)
        << shown[0];
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 3), 2);
}

TEST_F(RecalculationTest, SwitchingAutomaticRecalculationOnRecalculatesFirst) {
    screen::LayoutColumnsFromFirst();
    Formula(1, 1, "B1*2");
    Number(2, 1, 4);
    SetAutoRecalc(false);
    EXPECT_FALSE(sheet.autoRecalc);
    EXPECT_EQ(Value(1, 1), 0);  // switching off changes nothing
    SetAutoRecalc(true);
    EXPECT_TRUE(sheet.autoRecalc);
    EXPECT_EQ(Value(1, 1), 8);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "Auto");
    Number(2, 1, 5);
    SetAutoRecalc(true);  // already on: no pass
    EXPECT_EQ(Value(1, 1), 8);
}

}  // namespace

}  // namespace input
