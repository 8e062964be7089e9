/*
 * Inserts or deletes one column or row through the line operations and passes each outcome to
 * Show, which updates the screen.
 */
#include "commands/insert_delete.h"

#include "input/operation_display.h"
#include "operations/line_operations.h"
#include "screen/grid_display.h"

namespace commands {

namespace {

// The free figure is shown before a message.
void Show(const operations::Outcome& outcome) {
    // An outcome without a change leaves the figure as it is, but is still handed over.
    if (outcome.change.Any()) screen::ShowFreeMemory();
    input::HandOver(outcome);
}

}  // namespace

void DeleteColumn(int column) {
    Show(operations::DeleteColumn(column, input::ScreenFeedback()));
}

void InsertColumn(int column) {
    Show(operations::InsertColumn(column, input::ScreenFeedback()));
}

void DeleteRow(int row) {
    Show(operations::DeleteRow(row, input::ScreenFeedback()));
}

void InsertRow(int row) {
    Show(operations::InsertRow(row, input::ScreenFeedback()));
}

}  // namespace commands
