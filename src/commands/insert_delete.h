#pragma once
// Inserting and deleting columns and rows at a position: the used area moves as a block (cells,
// format bytes and, for columns, widths), every formula of the sheet has its references rewritten
// to follow the cells it named, and the sheet is redrawn and recalculated. An insert into a full
// sheet, or any operation beyond the used area, does nothing.
void InsertColumn(int column);
void DeleteColumn(int column);
void InsertRow(int row);
void DeleteRow(int row);
