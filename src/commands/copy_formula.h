#pragma once
// Copying a formula down a column or along a row, with chosen references adjusted.
void CopyFormulaDown(int column, int row);
void CopyFormulaRight(int column, int row);
