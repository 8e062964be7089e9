#pragma once
// Coordinate axes: DrawAxes turns the active graphics window into a labelled coordinate system
// (border, a vertical axis near the left edge, a horizontal axis near the bottom, a tick every
// world unit, labels scaled by a common power of ten shown as "y*10" / "x*10" and the exponent,
// an optional dotted grid and the two zero lines) and then narrows the window's drawing area to
// the region inside the axes, so that the world range maps onto it.

#include <string>
#include <vector>

#include "kit/real48.h"

namespace kit {

// Layout, in window-relative pixels inside the border.
inline constexpr int kAxisLeft = 50;                // x of the vertical axis
inline constexpr int kAxisBottom = 12;              // y of the horizontal axis
inline constexpr int kAxisTopGap = 8;               // the vertical axis ends this far below the top
inline constexpr int kTickLength = 4;               // tick marks, outside the axes
inline constexpr int kVerticalLabelSpacing = 8;     // least pixels between labels
inline constexpr int kHorizontalLabelSpacing = 48;  // and on the horizontal axis
inline constexpr int kGridDotSpacing = 3;

// Draws the axes in the active window (graphics mode only, kit error 4). A unit of 0 or less
// leaves its axis without ticks, labels and grid.
void DrawAxes(Real48 xUnit, Real48 yUnit, bool grid);

// The decimal exponent of v: 0 for 0; trunc(ln|v| / ln 10) for |v| >= 1; for |v| < 1,
// -trunc(|ln|v| / ln 10| + 1). In Real48 throughout.
int DecimalExponent(Real48 v);
// v * 10^-e with 2 decimals, right-aligned in 5 characters (wider when needed).
std::string FormatScaled(Real48 v, int e);

// One tick of an axis: its rounded pixel position, its exact position, whether it is one of the
// labelled ticks (grid dots go through those), and the world value its label shows.
struct AxisTick {
    int pixel = 0;
    Real48 position;
    bool labelled = false;
    Real48 labelValue;
};

struct AxisLayout {
    int exponent = 0;
    std::vector<AxisTick> ticks;
};

// The ticks of one axis whose world range starts at min and spans span, with a tick every unit:
// the axis starts at pixel start, ticks lie below pixel limit, labels at least spacing pixels
// apart. The loop stops as soon as the position stops growing; a unit of 0 or less gives no
// ticks. Ticks closer than half a pixel mark every pixel up to the limit, since only the first
// of them can carry a label.
AxisLayout LayOutAxis(Real48 min, Real48 span, Real48 unit, int start, int limit, int spacing);

}  // namespace kit
