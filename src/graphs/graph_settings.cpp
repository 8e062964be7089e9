/*
 * Keeps the settings, the accepted series range and the chart window pointer that the graph code
 * shares, and turns the range into numbers to plot. CheckSeries has to succeed first, since the
 * point functions read the seriesRange it fills. A caller then runs from FirstPointIndex to
 * LastPointIndex, gets the cells of each index from PointCellsOf and reads them through
 * GraphValue. The direction is taken from columnWise at each call, so a change of it needs a new
 * check.
 */
#include "graphs/graph_settings.h"

#include <cmath>

#include "core/cell_address.h"
#include "core/sheet.h"

namespace graphs {

GraphSettings graphSettings;
SeriesRange seriesRange;
kit::KitWindow* chartWindow = nullptr;

void ResetGraphSettings() {
    graphSettings = GraphSettings{};
    graphSettings.chartTitle = " ";
    graphSettings.xAxisMin = -10;
    graphSettings.xAxisMax = 10;
    graphSettings.xAxisUnit = 1;
    graphSettings.yAxisMin = -10;
    graphSettings.yAxisMax = 10;
    graphSettings.yAxisUnit = 2;
    // These defaults line up as a single point, A2 with B2, too few for a regression line.
    graphSettings.firstXCell = "A2";
    graphSettings.lastXCell = "A2";
    graphSettings.firstYCell = "B2";
}

SeriesCell ParseSeriesCell(std::string_view text) {
    const core::CellAddress address = core::ReadCellAddress(text, core::kSeriesAddress);
    return {address.found, address.column, address.row};
}

bool CheckSeries() {
    const SeriesCell firstX = ParseSeriesCell(graphSettings.firstXCell);
    if (!firstX.found) return false;
    const SeriesCell lastX = ParseSeriesCell(graphSettings.lastXCell);
    if (!lastX.found) return false;
    const SeriesCell firstY = ParseSeriesCell(graphSettings.firstYCell);
    if (!firstY.found) return false;
    if (graphSettings.columnWise) {
        // Column-wise, A2, A9 and B2 pass: the x cells share a column and y starts in the row of
        // the first x. A last cell before the first is not refused here; it gives a series without
        // points.
        if (firstX.column != lastX.column || firstX.row != firstY.row) return false;
    } else {
        if (firstX.row != lastX.row || firstX.column != firstY.column) return false;
    }
    // Stored only after every check, so a failed one leaves the former range in force.
    seriesRange = {firstX.column, firstX.row, lastX.column, lastX.row, firstY.column, firstY.row};
    return true;
}

int FirstPointIndex() {
    return graphSettings.columnWise ? seriesRange.firstXRow : seriesRange.firstXColumn;
}

int LastPointIndex() {
    return graphSettings.columnWise ? seriesRange.lastXRow : seriesRange.lastXColumn;
}

PointCells PointCellsOf(int index) {
    // With A2, A9 and B2, index 5 gives A5 for x and B5 for y.
    if (graphSettings.columnWise)
        return {seriesRange.firstXColumn, index, seriesRange.firstYColumn, index};
    return {index, seriesRange.firstXRow, index, seriesRange.firstYRow};
}

kit::Real48 GraphValue(int column, int row) {
    const core::CellRecord* record = core::CellAt(column, row);
    if (record == nullptr || core::RecordStatus(record) != 0) return 0;
    // The Real80 values nearest to 1E35 and 2E-39.
    constexpr core::Real80 kLargest = core::Real80::FromEncoding(0x4073, 0x9A130B963A6C115Cull);
    constexpr core::Real80 kSmallest = core::Real80::FromEncoding(0x3F7E, 0xAE397D8AA96C1B78ull);
    core::Real80 value = core::RecordKind(record) == core::TextCell ? core::Real80(row)
                                                                    : core::RecordValue(record);
    if (value > kLargest)
        value = kLargest;
    else if (value < -kLargest)
        value = -kLargest;
    else if (core::Abs(value) < kSmallest)
        value = 0;  // (a NaN passes all three tests and becomes 0 in the conversion)
    // The limits are applied before this conversion because Real80 reaches far beyond what a
    // Real48 can hold.
    return kit::Real48::FromReal80(value);
}

}  // namespace graphs
