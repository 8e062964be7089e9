#pragma once
// The four chart kinds, drawn from the series cells into the chart window.

#include <string>
#include <vector>

#include "kit/real48.h"

namespace graphs {

void DrawLineChart();
void DrawPointChart();
void DrawBarChart();
void DrawPieChart();
// A plus sign of five pixels at the point; the window's current point goes there.
void DrawPointMarker(kit::Real48 x, kit::Real48 y);
// The outline of a bar half a world unit wide, from 0 to y.
void DrawBar(kit::Real48 x, kit::Real48 y);
// The slices of the pie of the series: each one's closing angle and its label with the label's
// anchor in the pie's world (0..559 x 0..231). Empty when the y values sum to 0.
struct PieSlice {
    kit::Real48 angle;
    std::string label;
    kit::Real48 labelX, labelY;
};
std::vector<PieSlice> PieSlices();

// The chart of the current chart type.
void DrawChart();

}  // namespace graphs
