#pragma once
// Sheet files (.QRB): save, load, the file overview.

#include <string>
#include <string_view>

void SaveSheet();
// name without extension, in code page 865; empty makes it prompt for one.
void LoadSheet(std::string_view name);
void ListSheetFiles();
bool SheetFileExists(std::string_view fullName);
