// Stand-in until the grid display lands.
#include "core/grid_display.h"

// Each function here ignores its arguments and returns at once, so callers link and run, but
// nothing is drawn and no layout changes.
void DisplayCell(int, int, bool, bool) {}
void DrawRow(int, bool) {}
void DrawColumn(int, bool) {}
void DrawGrid(bool) {}
void ClearRightOfGrid() {}
void LayoutColumnsFromFirst() {}
void LayoutColumnsFromLast() {}
void AnchorRowsAtTop() {}
void AnchorRowsAtBottom() {}
void DrawColumnHeaders() {}
void DrawRowHeaders() {}
void ResetScreen() {}
void ShowFreeMemory() {}
void ShowAutoIndicator(bool) {}
void ShowFormulaIndicator(bool) {}
