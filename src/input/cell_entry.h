#pragma once
// Entering and editing cell contents, and the prompts for a number and a cell address.

#include <string_view>

#include "core/sheet.h"

void StartTypedEntry(unsigned char key);
void EditCurrentCell(const CellRecord* cell);
void EnterCell(std::string_view text);
bool AskNumber(int& result, int low, int high);
bool AskCellAddress(int& column, int& row);
