#pragma once

// Drawing the sheet screen: top line, column header bar, row numbers and cells.

namespace screen {

void DisplayCell(int column, int row, bool highlighted, bool formulasOnly = false);
void DrawRow(int row, bool formulasOnly);
void DrawColumn(int column, bool formulasOnly);
void DrawGrid(bool formulasOnly);
void ClearRightOfGrid();
void LayoutColumnsFromFirst();
void LayoutColumnsFromLast();
void AnchorRowsAtTop();
void AnchorRowsAtBottom();
void DrawColumnHeaders();
void DrawRowHeaders();
// Cursor and window to A1, with the header bar and row numbers drawn (the cells are not).
void HomeWindow();
void ResetScreen();
// The sheet screen drawn anew where the window stands: the top line and the grid.
void DrawSheetScreen();
void ShowFreeMemory();
void ShowAutoIndicator(bool on);
void ShowFormulaIndicator(bool on);

}  // namespace screen
