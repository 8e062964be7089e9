#pragma once
// Pasting a block of text into the sheet: lines to rows, fields to columns, each field entered
// as a typed entry would be, the whole paste one step.

#include <string>
#include <string_view>
#include <vector>

#include "operations/outcome.h"

namespace operations {

// The fields of a pasted text, one row for each line ('\n' ends a line; an end after the last
// line makes no empty row). Tabs separate the fields when any line holds one; otherwise ';',
// or else ',', when every line that is not empty holds the same number of it, at least one;
// otherwise every line is one field. Rows and fields past the first one beyond the sheet's
// size are left out.
using PasteBlock = std::vector<std::vector<std::string>>;
PasteBlock SplitPaste(std::string_view text);

// Whether the block, its top left at (column, row), runs past column AX or row 100.
bool PasteRunsPast(const PasteBlock& block, int column, int row);

// Enters the fields of the block from (column, row) on, what runs past the sheet's edges left
// out: a field as a typed entry (at most 79 characters: a longer one is cut, and a note names
// the first cell cut), an empty one deletes the cell. One step; recalculated once at the end
// when automatic recalculation is on. When the cell store cannot take a field, the paste stops
// there with the message and what was pasted stays.
Outcome PasteCells(int column, int row, const PasteBlock& block, const Feedback& feedback);

}  // namespace operations
