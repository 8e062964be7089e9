/*
 * Runs the recalculating operations with the screen's feedback and hands over each outcome, so
 * that both entry points report alike.
 */
#include "input/recalculation.h"

#include "core/sheet.h"
#include "input/operation_display.h"
#include "operations/sheet_operations.h"
#include "screen/grid_display.h"

namespace input {

void RecalculateOnScreen() {
    HandOver(operations::Recalculate(ScreenFeedback()));
}

void SetAutoRecalc(bool on) {
    HandOver(operations::SetAutoRecalc(on, ScreenFeedback()));
    screen::ShowAutoIndicator(on);
}

}  // namespace input
