#pragma once
// The graph settings of the whole run, the series of cells they name, and the chart window.

#include <string>
#include <string_view>

#include "kit/real48.h"
#include "kit/windows.h"

namespace graphs {

enum ChartType : int { LineChart = 1, PointChart = 2, BarChart = 3, PieChart = 4 };

struct GraphSettings {
    std::string chartTitle;  // at most 100 characters
    kit::Real48 xAxisMin, xAxisMax, xAxisUnit;
    kit::Real48 yAxisMin, yAxisMax, yAxisUnit;
    bool gridOn = false;
    bool regressionOn = false;
    bool columnWise = true;                         // "Søjlevis": the series run down a column
    std::string firstXCell, lastXCell, firstYCell;  // at most 5 characters each
    ChartType chartType = LineChart;
};
extern GraphSettings graphSettings;

// The cells of the series, as the last successful validation found them.
struct SeriesRange {
    int firstXColumn = 1, firstXRow = 1;
    int lastXColumn = 1, lastXRow = 1;
    int firstYColumn = 1, firstYRow = 1;
};
extern SeriesRange seriesRange;

// The window every chart is drawn in: the whole screen but the menu bar's 24 pixel rows.
extern kit::KitWindow* chartWindow;

// Every setting to its default.
void ResetGraphSettings();

struct SeriesCell {
    bool found;
    int column, row;
};
// A cell address as the variables dialog takes it: one or two letters (a..z upper-cased, the
// Danish letters counted by their codes) and up to five digits; what follows is ignored.
SeriesCell ParseSeriesCell(std::string_view text);
// Parses the three addresses and checks that they line up; true with seriesRange filled.
bool CheckSeries();

// A sheet cell as a chart number: empty or in error 0, a text its row number, a number or
// formula its value, kept within +-1e35 and with magnitudes below 2e-39 as 0.
kit::Real48 GraphValue(int column, int row);

// The points of the series: point i runs from the first x row to the last (column-wise) or the
// first x column to the last (row-wise); none when the last lies before the first.
int FirstPointIndex();
int LastPointIndex();
struct PointCells {
    int xColumn, xRow, yColumn, yRow;
};
PointCells PointCellsOf(int index);

}  // namespace graphs
