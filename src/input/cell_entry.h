#pragma once
// Entering and editing cell contents, and the prompts for a number and a cell address.

#include <string_view>

#include "core/sheet.h"
#include "operations/cell_operations.h"

namespace input {

void StartTypedEntry(unsigned char key);
void EditCurrentCell(const core::CellRecord* cell);
// Puts the text into the cursor cell as a text, number or formula; false (with the message
// shown and the cell's previous contents kept) when the store cannot hold it.
bool EnterCell(std::string_view text, operations::Entry entry = operations::Entry::kTyped);
bool AskNumber(int& result, int low, int high);
bool AskCellAddress(int& column, int& row);

}  // namespace input
