#pragma once
// Copying the formula of a cell down its column or along its row, each copy made from the one
// before it, with the chosen references advancing one row (or column) per copy.

#include "formula/reference_scan.h"
#include "operations/outcome.h"

namespace operations {

// Copies the formula at (column, row) to every cell after it up to `last`, a row (Down) or a
// column (Right); the references whose bits the selection sets advance with each copy. The
// sheet is recalculated afterwards. A copy that would make the formula longer than 79
// characters stops the copying with a text holding it, and a note; one the store cannot hold
// stops it with the message. Nothing happens when the cell holds no formula or `last` lies
// before it.
Outcome CopyFormula(int column, int row, formula::CopyDirection direction, int last,
                    formula::AdjustSelection selection, const Feedback& feedback);

}  // namespace operations
