// Stand-in until sheet files land.
#include "commands/sheet_file.h"
void SaveSheet() {}
void LoadSheet(std::string_view) {}
void ListSheetFiles() {}
bool SheetFileExists(std::string_view) { return false; }
