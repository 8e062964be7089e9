#pragma once
// The coordinate system of a chart: the kit's axes in the active window.

#include "kit/real48.h"

void DrawChartAxes(kit::Real48 xUnit, kit::Real48 yUnit, bool grid);
