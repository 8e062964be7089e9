#pragma once
// Undo and redo of the operations that change the sheet. Every such operation, when it changed
// something, is one step: the history keeps the last 100 of them (the oldest go first), outside
// the cell store. A new step clears what could be redone. Recalculating and the settings are
// no steps; what a recalculation changes goes with the step before it (undone and redone with
// it), and what was undone cannot be redone after it. When the system refuses memory for a
// step, the history is emptied and the operation runs all the same.

#include <cstddef>

#include "operations/outcome.h"

namespace operations {

inline constexpr std::size_t kHistorySteps = 100;

// Where the user stands, told before every key: a step begun during the key starts from here,
// and the step before it ends here.
void NotePlace(const Place& place);

// The last step undone: cells, texts, formats, widths, extent and stored values as they were
// before it, the cursor and the window where they were; a note names it ("Fortrudt: ...").
// With nothing to undo, only the note "Intet at fortryde.".
Outcome Undo();
// The last step undone done again, to the state and place it left ("Gentaget: ...").
Outcome Redo();

// An empty sheet with nothing to undo or redo and nothing unsaved, as at program start.
void StartAfresh();

// How many bytes the steps' lists may take unpacked together before the oldest are packed
// (0: every long list is packed as it is recorded).
void SetUnpackedHistoryBudget(std::size_t bytes);
std::size_t DefaultUnpackedHistoryBudget();

// For measuring: the steps that can be undone and redone, and the bytes their records hold.
std::size_t UndoSteps();
std::size_t RedoSteps();
std::size_t HistoryBytes();

}  // namespace operations
