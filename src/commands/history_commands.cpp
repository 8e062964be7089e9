/*
 * Undoes or redoes one step of the sheet, then refreshes the free-memory figure before the outcome
 * is handed over for display.
 */
#include "commands/history_commands.h"

#include "input/operation_display.h"
#include "operations/history.h"
#include "screen/grid_display.h"

namespace commands {

void UndoLastStep() {
    const operations::Outcome outcome = operations::Undo();
    screen::ShowFreeMemory();
    input::HandOver(outcome);
}

void RedoUndoneStep() {
    const operations::Outcome outcome = operations::Redo();
    screen::ShowFreeMemory();
    input::HandOver(outcome);
}

}  // namespace commands
