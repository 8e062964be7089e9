#pragma once

// Moving the cell cursor: single steps that scroll at the window's edges, the page moves, and
// the jump to a cell. Each draws what it brings into view.

namespace screen {

void MoveCursorUp();
void MoveCursorDown();
void MoveCursorLeft();
void MoveCursorRight();
void PageUp();
void PageDown();
void GoHome();
void GoEnd();
void PageLeft();
void PageRight();

// A click at a screen cell (1-based). On a cell of the grid the cursor goes there, step by step
// as the arrow keys take it (so the window scrolls by their rules where the cell is shown only
// in part); on a column letter to that column in the cursor's row; on a row number to that row
// in the cursor's column. Elsewhere nothing happens.
void ClickAt(int x, int y);
// The wheel: the window moves by `rows` (up when negative) as far as the sheet goes, the cursor
// staying inside it.
void ScrollWindow(int rows);

// The cursor to the cell, which becomes the window's top left corner (as far as the sheet's
// edges allow).
void JumpToCell(int column, int row);

}  // namespace screen
