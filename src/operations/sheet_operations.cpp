/*
 * Clears, loads and recalculates the whole sheet, each call handing back an Outcome that says what
 * must be drawn. Clearing and loading share Clear and run inside a StepRecording scope, while a
 * recalculation is folded into the last step. The sheet is marked saved or modified after that
 * scope has ended.
 */
#include "operations/sheet_operations.h"

#include "core/cell_store.h"
#include "operations/sheet_changes.h"
#include "operations/history.h"
#include "operations/sheet_image.h"
#include "operations/step_recording.h"

namespace operations {

using core::sheet;

namespace {

void Clear(Outcome& outcome) {
    core::ReleaseAllCells();
    core::ResetSheet();
    outcome.change.sheet = true;
}

}  // namespace

Outcome ClearSheet() {
    Outcome outcome;
    {
        // Opened before Clear so that it notes the old sheet; it commits as the block closes,
        // ahead of SheetSaved.
        const StepRecording step("slet regnearket");
        Clear(outcome);
    }
    SheetSaved();
    return outcome;
}

Outcome LoadSheet(std::span<const std::uint8_t> image, Loaded loaded) {
    Outcome outcome;
    {
        const StepRecording step("hent regnearket");
        Clear(outcome);
        if (!DecodeSheet(image)) outcome.OutOfMemory("Ikke nok hukommelse til hele regnearket.");
    }
    if (loaded == Loaded::kAsChanged)
        MarkModified();
    else
        SheetSaved();
    return outcome;
}

Outcome Recalculate(const Feedback& feedback) {
    const StepRecording withLastStep("", Recording::kFoldIntoLast);
    Outcome outcome;
    Recalculate(feedback, outcome.change);
    return outcome;
}

Outcome SetAutoRecalc(bool on, const Feedback& feedback) {
    const StepRecording withLastStep("", Recording::kFoldIntoLast);
    Outcome outcome;
    // Only a switch from off to on runs a pass; setting it on again recalculates nothing.
    if (!sheet.autoRecalc && on) Recalculate(feedback, outcome.change);
    sheet.autoRecalc = on;
    return outcome;
}

Outcome SetFormulaView(bool on) {
    Outcome outcome;
    sheet.formulaView = on;
    outcome.change.formulas = true;
    return outcome;
}

}  // namespace operations
