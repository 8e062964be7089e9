#pragma once
// The cell store: a bounded store of our own from which every cell record comes, with exact
// byte accounting. Exhaustion makes the constructors return false; nothing is thrown or aborted.
//
// Accounting: a record takes exactly its content size (text length + 3, 12, formula length + 13)
// and the store's fixed overhead per record is 0 bytes: the bookkeeping is a bitmap kept outside
// the store (one bit per store byte). So CellStoreFreeBytes() is the capacity minus the sum of
// the sizes of the live records, and releasing every record restores the starting figure.
// Free bytes are not always contiguous: after mixed deletions no run may be long enough for a
// record although the figure exceeds it. Then the store is compacted: every record of the sheet
// moves down, the sheet's references (sheet.cells) follow, and the search
// is repeated, so a record fails only when the figure is smaller than its size.
//
// So a record pointer held across a constructor call may afterwards point elsewhere: read the
// record again through sheet.cells after creating a cell. (A text passed to a constructor may
// lie in a record: it is copied before the allocation.)
//
// The default capacity (640 KiB) holds a full sheet of
// 5,000 of the largest records (92 bytes each, 460,000 bytes) with 195,360 bytes to spare.
// The store starts itself with the default capacity on first use.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/sheet.h"

namespace core {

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
// The same with the value as its 10 stored bytes (a sheet file's), copied unchanged.
bool NewNumberCellFromBytes(int column, int row, const std::uint8_t valueBytes[10]);
bool NewFormulaCellFromBytes(int column, int row, std::string_view formula,
                             const std::uint8_t valueBytes[10]);

// Gives a record's bytes back to the store (used by DeleteCell).
void ReleaseCellRecord(CellRecord* record);
// Gives back every record of the sheet and empties its positions (clearing and loading).
void ReleaseSheetRecords();
// Releases every record of the sheet in one pass: all positions become empty (formats, widths
// and the extent are left to ResetSheet).
void ReleaseAllCells();
// Empties the position and gives its record back, keeping the spills and the extent.
void DeleteCell(int column, int row, bool redisplay);

}  // namespace core
