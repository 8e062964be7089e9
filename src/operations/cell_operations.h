#pragma once
// The operations on single cells and rectangles: entering a text into a cell, deleting a
// cell, formatting a rectangle and setting a column's width.

#include <string_view>

#include "operations/outcome.h"

namespace operations {

// Whether a cell's new contents were typed afresh or made by editing the old ones.
enum class Entry { kTyped, kEdited };

// Puts the text (at most 79 characters are taken) into the cell as a text, number or formula,
// as the evaluator reads it, and recalculates when automatic recalculation is on. When the
// cell store cannot hold it, the cell keeps what it held and the outcome has the message.
Outcome EnterCell(int column, int row, std::string_view text, Entry entry,
                  const Feedback& feedback);
// Deletes the cell (an empty position stays empty) and recalculates when automatic
// recalculation is on.
Outcome DeleteCell(int column, int row, const Feedback& feedback);
// Every position of the rectangle (corners in any order) takes the format's bits 0..6.
Outcome FormatRange(int column1, int row1, int column2, int row2, core::CellFormat cellFormat);
// The column's width (3..77); the texts spill anew by it.
Outcome SetColumnWidth(int column, int width);

// The heart of EnterCell for the operations made of entries: the text goes into the cell (the
// change notes it), without a step of its own and without recalculating. False when the cell
// store could not hold it: the cell keeps what it held and the outcome has the message.
bool StoreEntry(int column, int row, std::string_view text, Outcome& outcome);

// A cell just made takes its place: nothing spills over it, a text spills on, and the used
// extent holds it.
void SettleNewCell(int column, int row);

}  // namespace operations
