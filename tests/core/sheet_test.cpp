#include "core/sheet.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/memory_screen.h"
#include "support/sheet_cells.h"

namespace core {

TEST(ColumnName, NamesSingleAndDoubleLetters) {
    EXPECT_EQ(ColumnName(1), "A");
    EXPECT_EQ(ColumnName(26), "Z");
    EXPECT_EQ(ColumnName(27), "AA");
    EXPECT_EQ(ColumnName(50), "AX");
}

namespace {

// The positions the model reports as changed on screen.
std::vector<std::pair<int, int>> reported;

class SheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        StartMemoryConsole();
        InitCellStore();
        ResetSheet();
        reported.clear();
        cellShownChanged = [](int column, int row) { reported.emplace_back(column, row); };
    }
    void TearDown() override {
        cellShownChanged = nullptr;
        DeleteAllCells();
    }
};

using Positions = std::vector<std::pair<int, int>>;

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

    reported.clear();
    DeleteCell(2, 5, true);  // the text flows out again, and is reported for redrawing
    EXPECT_TRUE(Spilled(2, 5));
    EXPECT_TRUE(Spilled(3, 5));
    EXPECT_EQ(reported, (Positions{{2, 5}, {3, 5}}));

    reported.clear();
    DeleteCell(1, 5, true);  // every mark the text caused is gone, and reported
    EXPECT_FALSE(Spilled(2, 5));
    EXPECT_FALSE(Spilled(3, 5));
    EXPECT_EQ(reported, (Positions{{2, 5}, {3, 5}}));

    // Without a request to redisplay nothing is reported (what lies outside the window is the
    // display's to leave out).
    reported.clear();
    PutText(1, 6, std::string(25, 'a'));
    DeleteCell(1, 6, false);
    EXPECT_TRUE(reported.empty());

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
    DeleteCell(3, 40, false);
    EXPECT_EQ(sheet.lastColumn, 1);
    EXPECT_EQ(sheet.lastRow, 1);
    DeleteCell(3, 40, false);  // an empty position: nothing happens
    EXPECT_EQ(sheet.lastColumn, 1);
}

TEST_F(SheetTest, TheExtentAfterADeleteTakesInTheLastColumnAndTheLastRow) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> cells;
        std::pair<int, int> deleted;
        std::pair<int, int> extent;  // lastColumn, lastRow afterwards
    } cases[] = {
        {"a column kept by a cell in the last row", {{2, 9}, {5, 3}}, {5, 3}, {2, 9}},
        {"a row kept by a cell in the last column", {{5, 2}, {3, 9}}, {3, 9}, {5, 2}},
        {"the corner cell of both", {{4, 6}, {4, 8}}, {4, 8}, {4, 6}},
        {"the sheet's last column and row", {{50, 100}, {50, 1}, {1, 100}}, {50, 100}, {50, 100}},
        {"the last cell of column 7", {{7, 5}, {3, 5}, {1, 1}}, {7, 5}, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteAllCells();
        ResetSheet();
        for (auto [column, row] : c.cells) PutNumber(column, row, 1);
        DeleteCell(c.deleted.first, c.deleted.second, false);
        EXPECT_EQ(sheet.lastColumn, c.extent.first);
        EXPECT_EQ(sheet.lastRow, c.extent.second);
    }
}

}  // namespace core
