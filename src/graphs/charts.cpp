// Line, point, bar and pie charts of the series cells, drawn through the kit's world
// coordinates into the chart window.
#include "graphs/charts.h"

#include <cmath>
#include <string>

#include "core/real80_math.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "graphs/graph_settings.h"
#include "graphs/regression.h"
#include "kit/axes.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/windows.h"

namespace graphs {

using core::Real80;
using kit::Real48;

namespace {

constexpr Real80 kPi = Real80::FromEncoding(0x4000, 0xC90FDAA22168C235ull);  // nearest to pi

// The pie's fixed world: centre, radius, label radius and the horizontal stretch.
constexpr int kPieWorldX = 559, kPieWorldY = 231;
// The centre lies close to the middle of the 559 x 231 world. Labels at radius 100 then keep to
// heights 15 to 215, inside the window.
constexpr int kPieCentreX = 278, kPieCentreY = 115;
constexpr int kPieRadius = 85, kPieLabelRadius = 100;
constexpr int kPieAspect = 147;
// Counts characters before the leading blanks are stripped, so a padded cell can end up with a
// shorter label.
constexpr int kMaxLabel = 20;

// The factor is rounded to Real48 before it is widened for the Real80 products, so the lines and
// the label anchors share exactly the same stretch.
Real48 PieStretch() {
    return Real48::FromDouble(1.35);  // the nearest Real48 to 1.35
}

Real48 ValueX(int index) {
    const PointCells cells = PointCellsOf(index);
    return GraphValue(cells.xColumn, cells.xRow);
}

Real48 ValueY(int index) {
    const PointCells cells = PointCellsOf(index);
    return GraphValue(cells.yColumn, cells.yRow);
}

// The chart window again, over the whole screen but the menu bar, holding only its title.
void RebuildChartWindow() {
    kit::CloseWindow(chartWindow);
    kit::DefinePixelWindow(chartWindow, 0, kit::display.screenMaxX, 0,
                           kit::display.screenMaxY - 24);
}

// Sums and products are worked out in Real80 and rounded once, here, when they are handed to the
// kit or stored.
Real48 FromLong(Real80 v) {
    return Real48::FromReal80(v);
}

}  // namespace

// Draws into the window and world already set up, without rebuilding them as the bar and pie
// charts do. The loop starts at the first point again, so a series of one point still gets a
// LineTo.
void DrawLineChart() {
    const PointCells first = PointCellsOf(FirstPointIndex());
    kit::MoveTo(GraphValue(first.xColumn, first.xRow), GraphValue(first.yColumn, first.yRow));
    for (int i = FirstPointIndex(); i <= LastPointIndex(); ++i) kit::LineTo(ValueX(i), ValueY(i));
    if (graphSettings.regressionOn) DrawRegression();
}

void DrawPointChart() {
    for (int i = FirstPointIndex(); i <= LastPointIndex(); ++i)
        DrawPointMarker(ValueX(i), ValueY(i));
    if (graphSettings.regressionOn) DrawRegression();
}

// The neighbours are offset after the conversion to device pixels, so the marker keeps its size
// whatever the axis ranges are.
void DrawPointMarker(Real48 x, Real48 y) {
    const int px = kit::WorldToDeviceX(x);
    const int py = kit::WorldToDeviceY(y);
    kit::PlotPixel(px, py);
    kit::PlotPixel(px - 1, py);
    kit::PlotPixel(px + 1, py);
    kit::PlotPixel(px, py - 1);
    kit::PlotPixel(px, py + 1);
    kit::active.currentX = px;
    kit::active.currentY = py;
}

// A bar at 3 spans 2.75 to 3.25, which leaves half a unit free before the bar at 4. A negative y
// puts the far edge below the zero line.
void DrawBar(Real48 x, Real48 y) {
    const Real48 half = Real48::FromDouble(0.25);
    kit::DrawRectangle(x - half, x + half, 0, y);
}

void DrawBarChart() {
    RebuildChartWindow();
    kit::SetWindowTitle(chartWindow, graphSettings.chartTitle);
    kit::OpenWindow(chartWindow);
    kit::DrawWindowBorder();
    // Bars stand at the point's index, not at its x value, so the x range comes from the indexes
    // with two units to spare at each end. Points 1 to 5 would give -1 to 7. Only the y range is
    // taken from the settings.
    kit::SetWorldCoordinates(chartWindow, FirstPointIndex() - 2, LastPointIndex() + 2,
                             graphSettings.yAxisMin, graphSettings.yAxisMax);
    kit::DrawAxes(0, graphSettings.yAxisUnit, graphSettings.gridOn);
    for (int i = FirstPointIndex(); i <= LastPointIndex(); ++i) DrawBar(i, ValueY(i));
}

void DrawPieChart() {
    RebuildChartWindow();
    kit::SetWorldCoordinates(chartWindow, 0, kPieWorldX, 0, kPieWorldY);
    kit::SetWindowTitle(chartWindow, graphSettings.chartTitle);
    kit::SetWindowModes(chartWindow, kit::kSetPixels, 0);
    kit::OpenWindow(chartWindow);
    kit::DrawWindowBorder();
    kit::display.aspect = kPieAspect;  // and so it stays

    const std::vector<PieSlice> slices = PieSlices();
    // The window is already rebuilt and framed here, so a pie without slices leaves just the
    // titled frame.
    if (slices.empty()) return;
    kit::DrawCircle(kPieCentreX, kPieCentreY, kPieRadius);
    kit::MoveTo(kPieCentreX, kPieCentreY);
    // Slices carry only their closing angles, so the opening edge of the first one, at angle 0, is
    // drawn separately. It ends at 278 + 85 * 1.35 = 392.75.
    kit::LineTo(FromLong(kPieCentreX + kPieRadius * PieStretch().ToReal80()), kPieCentreY);
    for (const PieSlice& slice : slices) {
        const Real80 a = slice.angle.ToReal80();
        kit::MoveTo(kPieCentreX, kPieCentreY);
        kit::LineTo(FromLong(kPieCentreX + kPieRadius * PieStretch().ToReal80() * core::Cos(a)),
                    FromLong(kPieCentreY + kPieRadius * core::Sin(a)));
        kit::DrawTextWorld(slice.labelX, slice.labelY, slice.label);
    }
}

// Two passes: the first sums the y values, the second turns each into its share of a full turn
// added to the angle so far. Values 1, 1 and 2 close at pi/2, pi and 2 pi. Returning on a zero sum
// also keeps the division below defined; 3 and -3 give no slices either.
std::vector<PieSlice> PieSlices() {
    std::vector<PieSlice> slices;
    Real48 sum = 0;
    for (int i = FirstPointIndex(); i <= LastPointIndex(); ++i) sum += ValueY(i);
    if (sum == 0) return slices;
    const Real80 stretch = PieStretch().ToReal80();
    Real48 angle = 0;
    for (int i = FirstPointIndex(); i <= LastPointIndex(); ++i) {
        const Real48 previous = angle;
        angle = FromLong(angle.ToReal80() + 2 * kPi * ValueY(i).ToReal80() / sum.ToReal80());
        const PointCells cells = PointCellsOf(i);
        std::string label =
            formula::CellDisplayText(cells.xColumn, cells.xRow, formula::DisplayMode::Grid)
                .text.substr(0, kMaxLabel);
        while (label.size() > 1 && label[0] == ' ') label.erase(0, 1);
        // Label width in world units: five characters take 16 + 40 = 56.
        const Real80 w = 16 + 8 * Real80(label.size());
        const Real80 middle = (previous.ToReal80() + angle.ToReal80()) / 2;
        Real80 x = kPieCentreX + kPieLabelRadius * stretch * core::Cos(middle);
        // Text on the left is moved back by its own width so that it ends near the anchor instead
        // of running into the pie. At middle pi, five characters start at 278 - 135 - 56 = 87.
        if (middle > kPi / 2 && middle < 3 * kPi / 2) x -= w;  // the left half
        slices.push_back({angle, label, FromLong(x),
                          FromLong(kPieCentreY + kPieLabelRadius * core::Sin(middle))});
    }
    return slices;
}

// Does not check the series itself; DrawSeries in the menu code does that before calling it.
void DrawChart() {
    switch (graphSettings.chartType) {
        case LineChart:
            return DrawLineChart();
        case PointChart:
            return DrawPointChart();
        case BarChart:
            return DrawBarChart();
        case PieChart:
            return DrawPieChart();
    }
}

}  // namespace graphs
