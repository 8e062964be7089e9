#pragma once
// Rewriting the references of formula cells in the sheet. Every change of a stored formula text
// goes through ReplaceFormulaText, and a formula becoming a text through ReplaceByTextCell:
// whatever is kept per formula position (beside the text) is brought up to date there.

#include <string_view>

#include "formula/reference_scan.h"

namespace formula {

// Puts the text in place of the formula cell's text: inside its record when the length stays
// (status and value kept), else in a new record with the old value and status 0, made before the
// old record is released. The position keeps its extent and spill marks as they are. False, with
// the cell unchanged, when the store is exhausted. The text must not lie inside a record.
bool ReplaceFormulaText(int column, int row, std::string_view text);
// Puts a new text cell in place of the cell at the position the same way (no spill marks set).
bool ReplaceByTextCell(int column, int row, std::string_view text);

enum class AdjustOutcome { Unchanged, Rewritten, BecameText, OutOfMemory };

// Rewrites the references of the formula cell at the position for a shift at k (ShiftMove). A
// formula that cannot grow to hold a moved reference (79 characters) becomes a text cell holding
// it as rewritten so far. Other positions do nothing (Unchanged).
AdjustOutcome AdjustReferences(int column, int row, ShiftKind kind, int k);

}  // namespace formula
