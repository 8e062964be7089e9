/*
 * Checks the shared graphSettings object: its values after a reset, the parsing of cell addresses,
 * and the rule that the x and y cells must line up. CheckSeries judges the three addresses
 * together, and the point indexes and PointCellsOf are read only after it has succeeded. The
 * settings are global, so tests that use them reset first, and within a test later assignments
 * build on earlier ones.
 */
#include "graphs/graph_settings.h"

#include <gtest/gtest.h>

namespace graphs {

TEST(GraphSettings, DefaultsOfTheRun) {
    ResetGraphSettings();
    EXPECT_EQ(graphSettings.chartTitle, " ");
    EXPECT_EQ(graphSettings.xAxisMin, kit::Real48(-10));
    EXPECT_EQ(graphSettings.xAxisMax, kit::Real48(10));
    EXPECT_EQ(graphSettings.xAxisUnit, kit::Real48(1));
    EXPECT_EQ(graphSettings.yAxisUnit, kit::Real48(2));
    EXPECT_FALSE(graphSettings.gridOn);
    EXPECT_FALSE(graphSettings.regressionOn);
    EXPECT_TRUE(graphSettings.columnWise);
    EXPECT_EQ(graphSettings.firstXCell, "A2");
    EXPECT_EQ(graphSettings.lastXCell, "A2");
    EXPECT_EQ(graphSettings.firstYCell, "B2");
    EXPECT_EQ(graphSettings.chartType, LineChart);
}

TEST(GraphSettings, SeriesCellAddresses) {
    // AX is 1*26 + 24 = 50 and is found, while AY would be 51 and is not; likewise row 100 passes,
    // 0 and 101 fail. Letters after the digits are ignored, a leading space is not.
    struct Case {
        const char* text;
        bool found;
        int column, row;
    } cases[] = {
        {"A2", true, 1, 2},
        {"a2", true, 1, 2},
        {"A2B", true, 1, 2},
        {"AX100", true, 50, 100},
        {"ax1", true, 50, 1},
        {"Z99", true, 26, 99},
        {"A00007", true, 1, 7},
        {"A000007", false, 0, 0},
        {"A101", false, 0, 0},
        {"A0", false, 0, 0},
        {"BA1", false, 0, 0},
        {"AY1", false, 0, 0},
        {"A", false, 0, 0},
        {"2A", false, 0, 0},
        {"", false, 0, 0},
        {" A2", false, 0, 0},
        {"\x91"
         "1",
         false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeriesCell cell = ParseSeriesCell(c.text);
        EXPECT_EQ(cell.found, c.found);  // five digits at most: "A000007" is row 00000
        if (c.found) {
            EXPECT_EQ(cell.column, c.column);
            EXPECT_EQ(cell.row, c.row);
        }
    }
}

TEST(GraphSettings, SeriesMustLineUp) {
    ResetGraphSettings();
    ASSERT_TRUE(CheckSeries());  // A2, A2, B2: one point
    // Column-wise, a point's index is its sheet row, so A2 gives 2.
    EXPECT_EQ(FirstPointIndex(), 2);
    EXPECT_EQ(LastPointIndex(), 2);

    graphSettings.lastXCell = "B5";
    graphSettings.firstYCell = "C2";
    EXPECT_FALSE(CheckSeries());  // column-wise, the x cells are not in one column

    graphSettings.columnWise = false;
    graphSettings.firstXCell = "A2";
    graphSettings.lastXCell = "F2";
    graphSettings.firstYCell = "A3";
    ASSERT_TRUE(CheckSeries());  // six points, x in row 2 and y in row 3
    // Row-wise, the index is the column instead: A to F gives 1 to 6.
    EXPECT_EQ(FirstPointIndex(), 1);
    EXPECT_EQ(LastPointIndex(), 6);
    const PointCells fourth = PointCellsOf(4);
    EXPECT_EQ(fourth.xColumn, 4);
    EXPECT_EQ(fourth.xRow, 2);
    EXPECT_EQ(fourth.yColumn, 4);
    EXPECT_EQ(fourth.yRow, 3);

    graphSettings.firstYCell = "B3";
    EXPECT_FALSE(CheckSeries());  // row-wise, the first y cell must share the first x column
    graphSettings.firstYCell = "A3";
    graphSettings.lastXCell = "A0";
    EXPECT_FALSE(CheckSeries());

    // The last x cell may lie before the first: no points.
    graphSettings.firstXCell = "C2";
    graphSettings.lastXCell = "A2";
    graphSettings.firstYCell = "C3";
    ASSERT_TRUE(CheckSeries());
    // C is column 3 and A column 1, so counting up from first to last visits nothing.
    EXPECT_GT(FirstPointIndex(), LastPointIndex());
}

}  // namespace graphs
