// Stand-in until cell entry lands.
#include "input/cell_entry.h"

#include <string>

#include "input/key_reader.h"

void StartTypedEntry(unsigned char key) {
    std::string text(1, static_cast<char>(key));
    EditLine(text, "", 79);
}
void EditCurrentCell(const CellRecord*) {}
void EnterCell(std::string_view) {}
bool AskNumber(int&, int, int) { return false; }
bool AskCellAddress(int&, int&) { return false; }
