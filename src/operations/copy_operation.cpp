/*
 * Fills the target cells one by one, nearest first, inside a single recorded step, and
 * recalculates once after the loop, whether it ran to its end or stopped early.
 */
#include "operations/copy_operation.h"

#include <string>

#include "core/cell_store.h"
#include "operations/cell_operations.h"
#include "operations/sheet_changes.h"
#include "operations/step_recording.h"

namespace operations {

Outcome CopyFormula(int column, int row, formula::CopyDirection direction, int last,
                    formula::AdjustSelection selection, const Feedback& feedback) {
    Outcome outcome;
    const core::CellRecord* source = core::CellAt(column, row);
    const bool down = direction == formula::CopyDirection::Down;
    if (source == nullptr || core::RecordKind(source) != core::FormulaCell ||
        last < (down ? row : column))
        return outcome;
    // Notes the sheet here and commits on return, so it must stand before the first change; the
    // recalculation at the end then falls into the same undo step.
    const StepRecording step("kopier " + CellName(column, row));
    const NotingSpills noting(outcome.change);
    // The formula is copied out of its record: records may move while copies are made.
    formula::FormulaText formula;
    for (char c : core::RecordText(source)) formula.chars[formula.length++] = c;

    // From row 3 with `last` 6 this is 3, filling rows 4, 5 and 6; 0 when `last` is the source's
    // own line.
    const int copies = last - (down ? row : column);
    for (int i = 1; i <= copies; ++i) {
        const int c = down ? column : column + i;
        const int r = down ? row + i : row;
        // One advance is enough, as `formula` holds the previous copy: a selected row 3 becomes 4,
        // then 5.
        const formula::RewrittenFormula next =
            formula::AdvanceReferences(formula.View(), direction, selection);
        core::DeleteCell(c, r, true);
        const bool made = next.overflowed ? core::NewTextCell(c, r, next.text.View())
                                          : core::NewFormulaCell(c, r, next.text.View(), 0);
        if (made) SettleNewCell(c, r);
        // Noted even when no cell was made, since the deletion above already touched the position.
        outcome.change.Cell(c, r);
        MarkModified();
        if (!made) outcome.OutOfMemory();
        if (made && next.overflowed)
            outcome.AddNote("Kopieringen standsede i " + core::ColumnName(c) + std::to_string(r) +
                            ": formlen blev for lang.");
        // The next copy would be made from a formula that is not there.
        if (!made || next.overflowed) break;
        formula = next.text;
    }
    Recalculate(feedback, outcome.change);
    return outcome;
}

}  // namespace operations
