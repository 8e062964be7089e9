/*
 * Holds the one shared view and resets or reports its position.
 */
#include "screen/sheet_view.h"

namespace screen {

SheetView view;

void ResetViewPlace() {
    view.firstColumn = view.firstRow = 1;
    view.cursorColumn = view.cursorRow = 1;
    // The last row is inclusive: 20 visible rows end at row 20.
    view.lastVisibleRow = static_cast<std::uint16_t>(view.firstRow + view.visibleRows - 1);
}

operations::Place CurrentPlace() {
    return {view.cursorColumn, view.cursorRow, view.firstColumn, view.firstRow};
}

}  // namespace screen
