/*
 * Copies a cell's formula down its column or along its row up to a cell the user names. The target
 * is asked for first, then each reference in the formula is shown highlighted on the status line
 * with a yes/no question. The answers become the bits of a selection, and only then does the copy
 * operation run, so leaving any question changes nothing.
 */
#include "commands/copy_formula.h"

#include "console/console.h"
#include "console/cp865.h"
#include "core/sheet.h"
#include "input/cell_entry.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "operations/copy_operation.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace commands {

using console::operator""_cp;

using screen::SetColor;

using formula::AdjustSelection;
using formula::CopyDirection;

namespace {

void ClearStatusLine() {
    console::PlaceCursor(1, screen::StatusLineRow());
    console::ClearToLineEnd();
}

constexpr std::string_view kAdjustLabel = "Formel til justering: ";

// The line above the prompt with the reference [start, end) of the formula highlighted. Where
// the reference would end past the screen's edge, the formula is shown shifted left so that
// the reference ends two columns before the edge, after an ellipsis; the line is cut at the
// edge.
void ShowReferenceToAdjust(std::string_view formula, std::size_t start, std::size_t end) {
    constexpr std::size_t kRoom = console::kScreenWidth - kAdjustLabel.size();
    constexpr std::size_t kMargin = 2;
    const bool shifted = kAdjustLabel.size() + end > console::kScreenWidth;
    // With 80 columns and the 22-character label, kRoom is 58. A reference ending at 70 gives 92 >
    // 80, so 'from' is 70 + 2 + 1 - 58 = 15; up to 57 characters are shown, and the reference ends
    // in column 22 + 1 + 55 = 78.
    const std::size_t from = shifted ? end + kMargin + 1 - kRoom : 0;
    const std::string_view shown = formula.substr(from, kRoom - (shifted ? 1 : 0));
    start -= from;
    end -= from;
    ClearStatusLine();
    SetColor(15);
    console::WriteText(kAdjustLabel);
    if (shifted) console::WriteText(console::kEllipsis);
    console::WriteGlyphs(shown.substr(0, start));
    SetColor(31);
    console::WriteGlyphs(shown.substr(start, end - start));
    SetColor(15);
    console::WriteGlyphs(shown.substr(end));
}

void CopyFormula(int column, int row, CopyDirection direction) {
    const core::CellRecord* source = core::CellAt(column, row);
    if (source == nullptr || core::RecordKind(source) != core::FormulaCell) return;
    const bool down = direction == CopyDirection::Down;
    screen::ShowPrompt("Angiv sidste celle der kopieres til:");
    int lastColumn = column, lastRow = row;
    if (!input::AskCellAddress(lastColumn, lastRow)) return;
    // Going down, the target must be in the same column and not above the source: from row 5, row
    // 4 is refused and row 5 itself passes. Going right swaps the roles of row and column.
    if (down ? lastColumn != column || lastRow < row : lastRow != row || lastColumn < column) {
        input::ShowError(down ? "Kolonnerne skal være ens."_cp : "Rækkerne skal være ens."_cp);
        return;
    }
    AdjustSelection selection = 0;
    if (!AskReferencesToAdjust(core::RecordText(core::CellAt(column, row)), selection)) return;

    const operations::Outcome outcome = operations::CopyFormula(
        column, row, direction, down ? lastRow : lastColumn, selection, input::ScreenFeedback());
    screen::ShowFreeMemory();
    input::HandOver(outcome);
}

}  // namespace

void CopyFormulaDown(int column, int row) {
    CopyFormula(column, row, CopyDirection::Down);
}

void CopyFormulaRight(int column, int row) {
    CopyFormula(column, row, CopyDirection::Right);
}

bool AskReferencesToAdjust(std::string_view formula, AdjustSelection& selection) {
    // Filled as the answers come in; after an Esc it may hold part of them, so use it only when
    // the result is true.
    selection = 0;
    int ordinal = 0;
    for (formula::FoundReference ref = formula::FindReference(formula, 0); ref.found;
         ref = formula::FindReference(formula, ref.End()), ++ordinal) {
        ShowReferenceToAdjust(formula, static_cast<std::size_t>(ref.start),
                              static_cast<std::size_t>(ref.End()));
        char answer = 'N';
        if (!input::AskYesNo(answer, "Juster denne celle?")) {
            ClearStatusLine();  // the cell status line's short text would not cover the formula
            return false;
        }
        // The bit's place is the reference's position in the formula, counted whatever the answer:
        // yes, no, yes sets bits 0 and 2, giving 5. The guard keeps the shift below 64.
        if (answer == 'Y' && ordinal < 64) selection |= AdjustSelection{1} << ordinal;
    }
    ClearStatusLine();
    return true;
}

}  // namespace commands
