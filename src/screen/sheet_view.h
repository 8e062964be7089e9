#pragma once
// The window onto the sheet: the cell cursor, the rows and columns shown and where each shown
// column starts on screen. Written only by the screen layer (navigation, layout, drawing what
// an operation changed).

#include <cstdint>

#include "operations/outcome.h"

namespace screen {

struct SheetView {
    std::uint16_t cursorColumn = 1, cursorRow = 1;
    std::uint16_t firstColumn = 1, lastVisibleColumn = 1;
    std::uint16_t firstRow = 1, lastVisibleRow = 20;
    std::uint8_t columnX[26]{};  // screen column where each visible column starts
    std::uint8_t visibleRows = 20;
};

extern SheetView view;

// Cursor and window back to A1 without laying anything out or drawing.
void ResetViewPlace();
// The cursor's cell and the window's top left cell.
operations::Place CurrentPlace();

}  // namespace screen
