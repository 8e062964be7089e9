// Coordinate axes.
#include "kit/axes.h"

#include <algorithm>
#include <cmath>

#include "core/real80_math.h"
#include "kit/drawing.h"
#include "kit/real48_text.h"
#include "kit/windows.h"

namespace kit {

namespace {

Real48 Ln(Real48 v) {
    return Real48::FromReal80(core::Ln(v.ToReal80()));
}
Real48 Exp(Real48 v) {
    return Real48::FromReal80(core::Exp(v.ToReal80()));
}
Real48 Abs(Real48 v) {
    return v < Real48{} ? -v : v;
}
Real48 Trunc(Real48 v) {
    return Real48::FromDouble(std::trunc(v.ToDouble()));
}
// v minus v truncated toward zero: it has the sign of v.
Real48 Frac(Real48 v) {
    return v - Trunc(v);
}
// To the nearest integer, halves away from zero, limited to -32767 .. 32767.
int RoundToInt(Real48 v) {
    // The clamp comes before the cast because converting a double beyond the range of int is
    // undefined.
    return static_cast<int>(std::clamp(std::round(v.ToDouble()), -32767.0, 32767.0));
}
int TruncToInt(Real48 v) {
    return static_cast<int>(std::clamp(std::trunc(v.ToDouble()), -32767.0, 32767.0));
}

// The exponent follows s at 8 pixels a character and sits 2 pixels higher, like a superscript:
// after "y*10" it is asked for at x + 32.
void DrawExponentLabel(int x, int y, int e, const std::string& s) {
    DrawTextAtPixel(x, y, s);
    DrawTextAtPixel(x + 8 * static_cast<int>(s.size()), y + 2, std::to_string(e));
}

void DrawTickLabel(int x, int y, int e, Real48 v) {
    DrawTextAtPixel(x, y, FormatScaled(v, e));
}

// The end with the larger magnitude sets the power shared by the axis labels: min -500 and span
// 600 give max 100, so -500 decides and the exponent is 2.
int AxisExponent(Real48 min, Real48 span) {
    const Real48 max = min + span;
    return DecimalExponent(Abs(max) > Abs(min) ? max : min);
}

}  // namespace

int DecimalExponent(Real48 v) {
    if (v == Real48{}) return 0;
    const Real48 magnitude = Abs(v);
    const Real48 q = Ln(magnitude) / Ln(10);
    if (magnitude >= Real48(1)) return TruncToInt(q);
    // Adding 1 before truncating rounds the exponent down for fractions: 0.05 has |q| about 1.3,
    // which becomes 2.3 and gives -2, so it shows as 5.00.
    return -TruncToInt(Abs(q) + Real48(1));
}

std::string FormatScaled(Real48 v, int e) {
    return FormatFixed(v * Exp(Ln(10) * Real48(-e)), 2, 5);
}

AxisLayout LayOutAxis(Real48 min, Real48 span, Real48 unit, int start, int limit, int spacing) {
    AxisLayout layout;
    layout.exponent = AxisExponent(min, span);
    // The exponent is already set here, so a layout without ticks still carries it.
    if (!(unit > Real48{})) return layout;
    const Real48 extent = Real48(limit - start);
    Real48 pixelStep, firstOffset, labelStep, labelValue;
    // Not even one unit fits in the range, so ticks stand spacing pixels apart from min on, and
    // labelStep is the world distance that many pixels cover.
    if (unit > span) {
        labelValue = min;
        pixelStep = spacing;
        labelStep = (Real48(spacing) / extent) * span;
    } else {
        // pixelStep is the number of pixels one unit takes: start 50, limit 450, span 10 and unit
        // 1 give 400 / 10 = 40, and labelStep comes out as 1 again.
        pixelStep = extent / (span / unit);
        const Real48 f = Frac(min / unit);
        firstOffset = f * pixelStep;
        labelStep = (pixelStep / extent) * span;
        labelValue = f * labelStep + min;
    }
    const int pixelAdvance = RoundToInt(pixelStep);
    Real48 pos = Real48(start) + firstOffset;
    // Starting full makes the first tick a labelled one. With spacing 48 and ticks 20 pixels apart
    // the counter then runs 0, 20, 40, 48 (capped), so the next label is 60 pixels on.
    int counter = spacing;
    while (Real48(limit) > pos) {
        AxisTick tick;
        tick.pixel = RoundToInt(pos);
        tick.position = pos;
        if (counter >= spacing) {
            counter = 0;
            tick.labelled = true;
            tick.labelValue = labelValue;
        }
        layout.ticks.push_back(tick);
        const Real48 next = pos + pixelStep;
        if (!(next > pos)) break;  // a step too small to add: the position stays
        counter = std::min(counter + pixelAdvance, spacing);
        labelValue += labelStep;
        if (pixelAdvance == 0) {
            // Unlabelled ticks on every pixel from the next one to the limit.
            for (int p = RoundToInt(next); p <= limit; ++p)
                if (p > tick.pixel) layout.ticks.push_back({p, Real48(p), false, Real48{}});
            // The rest of the axis is marked already. Going on in steps this small would only pile
            // up ticks on the same pixels.
            break;
        }
        pos = next;
    }
    return layout;
}

void DrawAxes(Real48 xUnit, Real48 yUnit, bool grid) {
    DrawWindowBorder();
    const int w = active.width, h = active.height;
    DrawLine(kAxisLeft, kAxisBottom, kAxisLeft, h - kAxisTopGap);
    DrawLine(kAxisLeft, kAxisBottom, w, kAxisBottom);
    if (yUnit > Real48{}) {
        const AxisLayout y =
            LayOutAxis(active.yMin, active.ySpan, yUnit, kAxisBottom, h, kVerticalLabelSpacing);
        DrawExponentLabel(0, h - 10, y.exponent, "y*10");
        for (const AxisTick& t : y.ticks) {
            DrawLine(kAxisLeft, t.pixel, kAxisLeft - kTickLength, t.pixel);
            if (!t.labelled) continue;
            if (grid)
                for (int gx = kAxisLeft; gx <= w; gx += kGridDotSpacing) PlotPixel(gx, t.pixel);
            // No label starts in the top 16 pixels, where "y*10" and its exponent stand.
            if (t.pixel < h - 16) DrawTickLabel(0, t.pixel, y.exponent, t.labelValue);
        }
    }
    if (xUnit > Real48{}) {
        const AxisLayout x =
            LayOutAxis(active.xMin, active.xSpan, xUnit, kAxisLeft, w, kHorizontalLabelSpacing);
        DrawExponentLabel(0, 0, x.exponent, "x*10");
        for (const AxisTick& t : x.ticks) {
            DrawLine(t.pixel, kAxisBottom, t.pixel, kAxisBottom - kTickLength);
            if (!t.labelled) continue;
            if (grid)
                for (int gy = kAxisBottom; gy <= h - kAxisTopGap; gy += kGridDotSpacing)
                    PlotPixel(t.pixel, gy);
            // Leaves out labels that would run into "x*10" and its exponent in the lower left
            // corner.
            if (t.position > Real48(kAxisLeft + kHorizontalLabelSpacing)) {
                // A second stroke makes labelled ticks two pixels wide. The label starts 40 pixels
                // to the left, the width of five characters, and so ends at its tick.
                DrawLine(t.pixel - 1, kAxisBottom, t.pixel - 1, kAxisBottom - kTickLength);
                DrawTickLabel(t.pixel - 40, 0, x.exponent, t.labelValue);
            }
        }
    }
    // The drawing area shrinks to the region right of and above the axes.
    if (KitWindow* window = windows.activeWindow) {
        // The active state is a copy of the window's record with the insets added, so the change
        // goes into the record and ActivateWindow brings the copy up to date. Without a window
        // there is just the copy to change.
        window->insets.originX += kAxisLeft;
        window->insets.width -= kAxisLeft;
        window->insets.originY += kAxisBottom + 1;
        window->insets.height -= kAxisBottom + 1;
        ActivateWindow(window);
    } else {
        active.originX += kAxisLeft;
        active.width -= kAxisLeft;
        active.originY += kAxisBottom + 1;
        active.height -= kAxisBottom + 1;
    }
    const Real48 xMax = active.xMin + active.xSpan, yMax = active.yMin + active.ySpan;
    // The zero lines come after the narrowing so that they use the same mapping as later drawing.
    // Where 0 lies well outside the world range, clipping drops the line.
    MoveTo(active.xMin, 0);
    LineTo(xMax, 0);
    MoveTo(0, active.yMin);
    LineTo(0, yMax);
}

}  // namespace kit
