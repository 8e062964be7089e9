#include "core/sheet.h"

#include <gtest/gtest.h>

#include "core_fixture.h"

TEST(ColumnName, NamesSingleAndDoubleLetters) {
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(26), "Z");
    EXPECT_EQ(ColumnName(27), "AA");
    EXPECT_EQ(ColumnName(50), "AX");
}

namespace {

class SheetTest : public CoreTest {};

bool Spilled(int column, int row) {
    return (sheet.formats[column][row] & format::kSpilled) != 0;
}

}  // namespace

TEST_F(SheetTest, SpillMarksFollowTheCellsOnTheirRight) {
    // 25 characters in a column of 10 reach two positions further.
    PutText(1, 5, "abcdefghijklmnopqrstuvwxy");
    EXPECT_TRUE(Spilled(2, 5));
    EXPECT_TRUE(Spilled(3, 5));
    EXPECT_FALSE(Spilled(4, 5));

    PutNumber(2, 5, 1);  // blocks the spill: both marks go
    EXPECT_FALSE(Spilled(2, 5));
    EXPECT_FALSE(Spilled(3, 5));

    DeleteCell(2, 5, true);  // the text flows out again, and is drawn there
    EXPECT_TRUE(Spilled(2, 5));
    EXPECT_TRUE(Spilled(3, 5));
    EXPECT_NE(memory_console::RowText(7).find("klmnopqrst"), std::string::npos);

    DeleteCell(1, 5, true);  // every mark the text caused is gone, on screen too
    EXPECT_FALSE(Spilled(2, 5));
    EXPECT_FALSE(Spilled(3, 5));
    EXPECT_EQ(memory_console::RowText(7).substr(3, 70), std::string(70, ' '));

    // A spill ends after column 50 and never touches a cell.
    PutText(49, 1, std::string(40, 'z'));
    EXPECT_TRUE(Spilled(50, 1));
    PutText(1, 1, std::string(30, 'y'));
    PutText(3, 1, "x");
    EXPECT_TRUE(Spilled(2, 1));
    EXPECT_FALSE(Spilled(3, 1));
}

TEST_F(SheetTest, DeletingShrinksTheUsedExtent) {
    EXPECT_EQ(sheet.lastColumn, 1);
    EXPECT_EQ(sheet.lastRow, 1);
    PutNumber(3, 40, 1);
    PutNumber(7, 12, 2);
    DeleteCell(7, 12, false);
    EXPECT_EQ(sheet.lastColumn, 3);
    EXPECT_EQ(sheet.lastRow, 40);
    EXPECT_TRUE(sheet.modified);
    DeleteCell(3, 40, false);
    EXPECT_EQ(sheet.lastColumn, 1);
    EXPECT_EQ(sheet.lastRow, 1);
    DeleteCell(3, 40, false);  // an empty position: nothing happens
    EXPECT_EQ(sheet.lastColumn, 1);
}
