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

// The cursor to the cell, which becomes the window's top left corner (as far as the sheet's
// edges allow).
void JumpToCell(int column, int row);

}  // namespace screen
