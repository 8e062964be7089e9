#pragma once
// Copying the formula of a cell down its column or along its row, each copy made from the one
// before it, with the references the user chooses advancing one row (or column) per copy.

#include <string_view>

#include "formula/reference_scan.h"

namespace commands {

void CopyFormulaDown(int column, int row);
void CopyFormulaRight(int column, int row);
// Asks for each reference of the formula, shown highlighted in it above the prompt line, whether
// it is to be adjusted. False when the user ends the questions with Esc.
bool AskReferencesToAdjust(std::string_view formula, formula::AdjustSelection& selection);

}  // namespace commands
