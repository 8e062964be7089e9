/*
 * Draws the axes by passing its arguments unchanged to kit::DrawAxes.
 */
#include "graphs/chart_axes.h"

#include "kit/axes.h"

void DrawChartAxes(kit::Real48 xUnit, kit::Real48 yUnit, bool grid) {
    kit::DrawAxes(xUnit, yUnit, grid);
}
