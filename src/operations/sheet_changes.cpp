/*
 * Keeps one current target for spill notes, which a plain function hook writes to, and wraps
 * recalculation in the caller's feedback.
 */
#include "operations/sheet_changes.h"

#include "formula/recalc.h"

namespace operations {

using core::cellShownChanged;
using core::sheet;

namespace {

Change* noting = nullptr;

void NoteSpill(int column, int row) {
    if (noting != nullptr) noting->Cell(column, row);
}

}  // namespace

// The outer target and hook are kept for the destructor, so nested objects must end in reverse
// order of their creation.
NotingSpills::NotingSpills(Change& change) : previous_(noting), previousHook_(cellShownChanged) {
    noting = &change;
    cellShownChanged = NoteSpill;
}

NotingSpills::~NotingSpills() {
    noting = previous_;
    cellShownChanged = previousHook_;
}

void MarkModified() {
    sheet.modified = true;
}

void Recalculate(const Feedback& feedback, Change& change) {
    if (feedback.starts != nullptr) feedback.starts(Work::kRecalculating);
    formula::RecalculateSheet(feedback.formulaTooDeep);
    if (feedback.recalculated != nullptr) feedback.recalculated();
    change.formulas = true;
}

}  // namespace operations
