#pragma once
// Entering and editing cell contents, and the prompts for a number and a cell address.

#include <string_view>

#include "core/sheet.h"

void StartTypedEntry(unsigned char key);
void EditCurrentCell(const CellRecord* cell);
// Puts the text into the cursor cell as a text, number or formula; false (with the message
// shown and the cell's previous contents kept) when the store cannot hold it.
bool EnterCell(std::string_view text);
bool AskNumber(int& result, int low, int high);
bool AskCellAddress(int& column, int& row);
// A cell just made takes its place: nothing spills over it, a text is drawn and spills on,
// and the used extent holds it.
void SettleNewCell(int column, int row);
