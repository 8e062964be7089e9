// Entering and editing cell contents, and the prompts for a number and a cell address.
#include "input/cell_entry.h"

#include <optional>
#include <string>

#include "core/cell_address.h"
#include "formula/cell_format.h"
#include "formula/evaluator.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "operations/cell_operations.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace input {

namespace {

// Opens the editor on text; a non-empty text ended with Enter goes into the cursor cell.
void EditAndEnter(std::string text, operations::Entry entry) {
    // EditLine changes text in place, so it must run before the test for emptiness. Escape or an
    // emptied line leaves the cell as it was.
    if (EditLine(text, "", core::kMaxTextLength) && !text.empty()) EnterCell(text, entry);
}

}  // namespace

void StartTypedEntry(unsigned char key) {
    // The key that began the entry becomes the editor's starting text, with the cursor behind it.
    // It does not pass the editor's own character test, so the caller must hand over only a
    // character that may stand in a cell.
    EditAndEnter(std::string(1, static_cast<char>(key)), operations::Entry::kTyped);
}

void EditCurrentCell(const core::CellRecord* cell) {
    if (cell == nullptr) return;
    switch (core::RecordKind(cell)) {
        case core::NumberCell:
            // A number has to be written out as text to be edited, and Enter enters that text anew
            // even if nothing was changed.
            EditAndEnter(formula::FixedNotation(core::RecordValue(cell), 8),
                         operations::Entry::kEdited);
            break;
        case core::TextCell:
        case core::FormulaCell:
            EditAndEnter(core::RecordText(cell), operations::Entry::kEdited);
            break;
    }
}

bool EnterCell(std::string_view text, operations::Entry entry) {
    const operations::Outcome outcome = operations::EnterCell(
        screen::view.cursorColumn, screen::view.cursorRow, text, entry, ScreenFeedback());
    HandOver(outcome);
    screen::ShowFreeMemory();
    return !outcome.outOfMemory;
}

bool AskNumber(int& result, int low, int high) {
    const std::string message =
        "Angiv et tal mellem " + std::to_string(low) + " og " + std::to_string(high) + ".";
    std::string text;
    for (;;) {
        // The text outlives a refusal, so the user corrects the old entry instead of retyping it.
        // Only digits are accepted, four at most, so a negative number cannot be typed. With
        // limits 3 and 77, "80" brings the message and the editor opens again on "80"; Escape
        // returns false with result untouched.
        if (!EditLine(text, "1234567890", 4)) return false;
        const std::optional<int> number = core::ParseWholeNumber(text);
        if (number && *number >= low && *number <= high) {
            result = *number;
            return true;
        }
        ShowError(message);
    }
}

bool AskCellAddress(int& column, int& row) {
    std::string text;
    for (bool firstPass = true;; firstPass = false) {
        // Shown at the start of each later pass, since coming round again means that the last
        // address was refused; Escape leaves the loop without a message.
        if (!firstPass) ShowError("Ikke en lovlig celle.");
        // Column and row keep their values unless an address is accepted.
        if (!EditLine(text, "", 5)) return false;
        const core::CellAddress address = core::ReadCellAddress(text, core::kAddressAtPrompt);
        if (address.found) {
            column = address.column;
            row = address.row;
            return true;
        }
    }
}

}  // namespace input
