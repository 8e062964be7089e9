#pragma once
// A paste on the sheet: the pasted text fills cells from the cursor's cell on.

#include <string_view>

namespace commands {

// Pastes the text (code page 865, lines ending in '\n') from the cursor's cell on, as one step.
// A block that would run past column AX or row 100 asks first; J pastes what fits.
void PasteAtCursor(std::string_view text);

}  // namespace commands
