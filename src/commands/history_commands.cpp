#include "commands/history_commands.h"

#include "input/operation_display.h"
#include "operations/history.h"
#include "screen/grid_display.h"

void UndoLastStep() {
    const operations::Outcome outcome = operations::Undo();
    ShowFreeMemory();
    HandOver(outcome);
}

void RedoUndoneStep() {
    const operations::Outcome outcome = operations::Redo();
    ShowFreeMemory();
    HandOver(outcome);
}
