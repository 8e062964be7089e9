#pragma once
// Inserting and deleting columns and rows at a position: the used area moves as a block (cells,
// format bytes and, for columns, widths), every formula of the sheet has its references
// rewritten to follow the cells it named, and the sheet is recalculated. An insert into a full
// sheet, or any of them beyond the used area, does nothing.

#include "operations/outcome.h"

namespace operations {

Outcome InsertColumn(int column, const Feedback& feedback);
Outcome DeleteColumn(int column, const Feedback& feedback);
Outcome InsertRow(int row, const Feedback& feedback);
Outcome DeleteRow(int row, const Feedback& feedback);

}  // namespace operations
