#include "input/recalculation.h"

#include "core/sheet.h"
#include "input/operation_display.h"
#include "operations/sheet_operations.h"
#include "screen/grid_display.h"

void RecalculateOnScreen() {
    input::HandOver(operations::Recalculate(input::ScreenFeedback()));
}

void SetAutoRecalc(bool on) {
    input::HandOver(operations::SetAutoRecalc(on, input::ScreenFeedback()));
    screen::ShowAutoIndicator(on);
}
