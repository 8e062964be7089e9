#include "graphs/graph_settings.h"

#include "core/key_codes.h"
#include "core/sheet.h"
#include "formula/evaluator.h"

GraphSettings graphSettings;
SeriesRange seriesRange;
kit::KitWindow* chartWindow = nullptr;

namespace {

// A..Z, a..z and the Danish letters; LetterValue (A = 1) reads each.
bool IsLetter(unsigned char c) {
    const unsigned char upper = UpperCaseLetter(c);
    return (upper >= 'A' && upper <= 'Z') || keys::IsDanishLetter(c);
}

}  // namespace

void ResetGraphSettings() {
    graphSettings = GraphSettings{};
    graphSettings.chartTitle = " ";
    graphSettings.xAxisMin = -10;
    graphSettings.xAxisMax = 10;
    graphSettings.xAxisUnit = 1;
    graphSettings.yAxisMin = -10;
    graphSettings.yAxisMax = 10;
    graphSettings.yAxisUnit = 2;
    graphSettings.firstXCell = "A2";
    graphSettings.lastXCell = "A2";
    graphSettings.firstYCell = "B2";
}

SeriesCell ParseSeriesCell(std::string_view text) {
    constexpr SeriesCell kNone{false, 0, 0};
    if (text.empty() || !IsLetter(static_cast<unsigned char>(text[0]))) return kNone;
    int column = LetterValue(static_cast<unsigned char>(text[0]));
    std::size_t digits = 1;
    if (text.size() > 1 && IsLetter(static_cast<unsigned char>(text[1]))) {
        column = column * 26 + LetterValue(static_cast<unsigned char>(text[1]));
        digits = 2;
    }
    if (column > kColumns) return kNone;
    long row = 0;
    std::size_t end = digits;
    while (end < text.size() && end < digits + 5 && text[end] >= '0' && text[end] <= '9')
        row = row * 10 + (text[end++] - '0');
    if (end == digits || row == 0 || row > kRows) return kNone;
    return {true, column, static_cast<int>(row)};
}

bool CheckSeries() {
    const SeriesCell firstX = ParseSeriesCell(graphSettings.firstXCell);
    if (!firstX.found) return false;
    const SeriesCell lastX = ParseSeriesCell(graphSettings.lastXCell);
    if (!lastX.found) return false;
    const SeriesCell firstY = ParseSeriesCell(graphSettings.firstYCell);
    if (!firstY.found) return false;
    if (graphSettings.columnWise) {
        if (firstX.column != lastX.column || firstX.row != firstY.row) return false;
    } else {
        if (firstX.row != lastX.row || firstX.column != firstY.column) return false;
    }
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
    if (graphSettings.columnWise)
        return {seriesRange.firstXColumn, index, seriesRange.firstYColumn, index};
    return {index, seriesRange.firstXRow, index, seriesRange.firstYRow};
}
