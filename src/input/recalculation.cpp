#include "input/recalculation.h"

#include "console/console.h"
#include "core/sheet.h"
#include "formula/recalc.h"
#include "input/error_message.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace {

void ShowParserOverflow() {
    ShowError("Parser stack overflow.");
}

}  // namespace

void RecalculateOnScreen() {
    const int inputRow = InputLineRow();
    SetColor(140);
    console::PlaceCursor(10, inputRow);
    console::ClearToLineEnd();
    console::WriteText("Regner ...");
    console::ShowNow();
    RecalculateSheet(ShowParserOverflow);
    console::PlaceCursor(10, inputRow);
    console::ClearToLineEnd();
    DrawGrid(true);
}

void SetAutoRecalc(bool on) {
    if (!sheet.autoRecalc && on) RecalculateOnScreen();
    ShowAutoIndicator(on);
}
