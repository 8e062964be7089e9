#pragma once

// Ctrl-Z and Ctrl-Y on the sheet: the last step undone, the last step undone done again.

namespace commands {

void UndoLastStep();
void RedoUndoneStep();

}  // namespace commands
