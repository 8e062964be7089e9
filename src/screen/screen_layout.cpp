// The sheet screen's layout by the console's height: normal (20 or 19 grid rows) and tall (38).
#include "screen/screen_layout.h"

#include <cstdint>

#include "console/console.h"
#include "core/sheet.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace screen {

namespace {

constexpr int kLinesBesideGrid = 5;  // top line, header bar, status, prompt and input line

int SheetScreenBottom() {
    return view.visibleRows + kLinesBesideGrid;
}

// The console as an operation waiting for a key left it (0-based, absolute).
struct ConsoleView {
    int windowLeft, windowTop, windowRight, windowBottom;
    int cursorColumn, cursorRow;
    std::uint8_t textAttribute;
};

ConsoleView NoteConsole() {
    const console::ConsoleState& c = console::state;
    return {c.windowLeft,   c.windowTop, c.windowRight,  c.windowBottom,
            c.cursorColumn, c.cursorRow, c.textAttribute};
}

// Gives the console back to the waiting operation after the sheet screen moved its bottom from
// oldBottom to the current one (1-based rows): the whole sheet window stays the whole window, a
// cursor on the bottom lines moves with them, and what no longer fits takes the input line.
void GiveConsoleBack(const ConsoleView& noted, int oldBottom) {
    const int bottom = SheetScreenBottom();
    const int shift = bottom - oldBottom;
    if (noted.windowBottom == oldBottom - 1 && noted.windowTop == 0)
        console::SetWindow(noted.windowLeft + 1, 1, noted.windowRight + 1, bottom);
    else if (noted.windowBottom < bottom)
        console::SetWindow(noted.windowLeft + 1, noted.windowTop + 1, noted.windowRight + 1,
                           noted.windowBottom + 1);
    else
        FullWindow();
    int row = noted.cursorRow + 1;
    if (row >= oldBottom - 2) row += shift;
    if (row < 1 || row > bottom) row = bottom;
    console::PlaceCursor(noted.cursorColumn - console::state.windowLeft + 1,
                         row - console::state.windowTop);
    console::SetTextAttribute(noted.textAttribute);
}

// Copies the three bottom lines from the rows ending at oldBottom to the rows ending at
// newBottom (1-based), in the order that keeps overlapping lines intact.
void MoveBottomLines(int oldBottom, int newBottom) {
    for (int i = 0; i < 3; ++i) {
        const int k = newBottom > oldBottom ? i : 2 - i;
        const int from = oldBottom - k - 1, to = newBottom - k - 1;
        for (int column = 0; column < console::kScreenWidth; ++column)
            console::CellAt(column, to) = console::CellAt(column, from);
    }
}

// The sheet screen drawn anew in the current layout with the cursor and window at A1, as the
// layout switch leaves it.
void DrawSwitchedLayout() {
    FitLayoutToScreen();
    SetCursorShape(screenHelpers.hiddenCursor);
    ResetScreen();
}

}  // namespace

void FitLayoutToScreen() {
    view.visibleRows = static_cast<std::uint8_t>(console::ScreenHeight() - kLinesBesideGrid);
}

void ToggleTallLayout() {
    const int mode = console::state.lastMode;
    if (view.visibleRows == kTallVisibleRows) {
        console::SetTextMode(mode & ~console::kFont8x8);
        DrawSwitchedLayout();
        return;
    }
    console::SetTextMode(mode | console::kFont8x8);
    if ((console::state.lastMode & console::kFont8x8) != 0) DrawSwitchedLayout();
}

ScreenLayout CurrentLayout() {
    return view.visibleRows == kTallVisibleRows ? ScreenLayout::kTall : ScreenLayout::kNormal;
}

void ReturnToLayout(ScreenLayout layout) {
    const int mode = console::state.lastMode;
    console::SetTextMode(layout == ScreenLayout::kTall ? mode | console::kFont8x8
                                                       : mode & ~console::kFont8x8);
    FitLayoutToScreen();
    FullWindow();
}

void FollowScreenHeight() {
    const int oldBottom = SheetScreenBottom();
    if (console::ScreenHeight() == oldBottom) return;
    const ConsoleView noted = NoteConsole();
    MoveBottomLines(oldBottom, console::ScreenHeight());
    FitLayoutToScreen();
    FullWindow();
    const int lastRow = view.firstRow + view.visibleRows - 1;
    if (view.cursorRow > lastRow)
        view.firstRow = static_cast<std::uint16_t>(view.firstRow + view.cursorRow - lastRow);
    AnchorRowsAtTop();
    DrawGrid(false);
    DisplayCell(view.cursorColumn, view.cursorRow, true);
    GiveConsoleBack(noted, oldBottom);
}

}  // namespace screen
