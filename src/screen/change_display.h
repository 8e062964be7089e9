#pragma once
// Drawing what the sheet operations changed. A command hands the change over as soon as the
// operation returns; the main loop draws it before the next key (and anything that must show
// the sheet as it now is, such as an error message over it, draws it first).

#include "operations/outcome.h"

namespace screen {

void NoteChange(const operations::Change& change);
// The whole grid is drawn again where the window stands (something covered it).
void RedrawGrid();
// Draws what the changes noted so far need, in the window as it stands, and forgets them.
void DrawChanges();

}  // namespace screen
