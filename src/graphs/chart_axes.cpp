#include "graphs/chart_axes.h"

#include "kit/windows.h"

// Until the kit's axes are in place the chart windows have none; the window is activated
// again, as the axes do, so that its world coordinates take effect.
void DrawChartAxes(kit::Real48, kit::Real48, bool) {
    if (kit::windows.activeWindow != nullptr) kit::ActivateWindow(kit::windows.activeWindow);
}
