#pragma once
// The cell store: a bounded store of our own from which every cell record comes, with exact
// byte accounting. Exhaustion makes the constructors return false; nothing is thrown or aborted.

#include <cstddef>
#include <string_view>

#include "core/sheet.h"

// Default capacity in bytes.
std::size_t DefaultCellStoreCapacity();
// Starts (or restarts, releasing everything) the store with the given capacity.
// The sheet must hold no records when it is restarted.
void InitCellStore(std::size_t capacityBytes = DefaultCellStoreCapacity());
// Bytes still free; the figure shown on the top line.
std::size_t CellStoreFreeBytes();

// The constructors: allocate a record, fill it with status 0 and store it at the position.
// False, with nothing changed, when the store is exhausted.
bool NewTextCell(int column, int row, std::string_view text);
bool NewNumberCell(int column, int row, Real80 value);
bool NewFormulaCell(int column, int row, std::string_view formula, Real80 value);

// Gives a record's bytes back to the store (used by DeleteCell).
void ReleaseCellRecord(CellRecord* record);
