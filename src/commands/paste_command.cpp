/*
 * Splits pasted text into a block of cells and writes it at the cursor, asking first if the block
 * would run past the sheet.
 */
#include "commands/paste_command.h"

#include "console/cp865.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "operations/paste_operation.h"
#include "screen/grid_display.h"
#include "screen/sheet_view.h"

namespace commands {

using console::operator""_cp;

void PasteAtCursor(std::string_view text) {
    const operations::PasteBlock block = operations::SplitPaste(text);
    if (block.empty()) return;
    const int column = screen::view.cursorColumn, row = screen::view.cursorRow;
    if (operations::PasteRunsPast(block, column, row)) {
        char answer = 'N';
        // Esc and a no both end the paste before PasteCells runs, so the sheet stays as it was.
        if (!input::AskYesNo(answer, "Indsætningen går ud over arket. Fortsæt?"_cp) ||
            answer != 'Y')
            return;
    }
    input::HandOver(operations::PasteCells(column, row, block, input::ScreenFeedback()));
    screen::ShowFreeMemory();
}

}  // namespace commands
