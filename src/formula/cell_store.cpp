// Stand-in until the bounded store lands: plain heap allocation.
#include "formula/cell_store.h"

#include <cstdlib>
#include <cstring>

std::size_t DefaultCellStoreCapacity() { return 640 * 1024; }
void InitCellStore(std::size_t) {}
std::size_t CellStoreFreeBytes() { return DefaultCellStoreCapacity(); }

// The zeroed memory supplies status 0 in byte 0. The record is already in the sheet when this
// returns, so the constructors fill in the contents afterwards; on failure the sheet is untouched.
static CellRecord* Allocate(int column, int row, int size, CellKind kind) {
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(1, static_cast<std::size_t>(size)));
    if (bytes == nullptr) return nullptr;
    bytes[1] = kind;
    auto* record = reinterpret_cast<CellRecord*>(bytes);
    sheet.cells[column][row] = record;
    return record;
}

bool NewTextCell(int column, int row, std::string_view text) {
    // Three bytes precede the characters: status, kind and length, so "AB" takes 5 bytes.
    CellRecord* r = Allocate(column, row, static_cast<int>(text.size()) + 3, TextCell);
    if (r == nullptr) return false;
    RecordBytes(r)[2] = static_cast<std::uint8_t>(text.size());
    std::memcpy(RecordBytes(r) + 3, text.data(), text.size());
    return true;
}

bool NewNumberCell(int column, int row, Real80 value) {
    // Status, kind and the ten bytes of the value.
    CellRecord* r = Allocate(column, row, 12, NumberCell);
    if (r == nullptr) return false;
    SetRecordValue(r, value);
    return true;
}

bool NewFormulaCell(int column, int row, std::string_view formula, Real80 value) {
    // The first 12 bytes match a number record, then come the length at 12 and the text from 13:
    // "A1+1" takes 17 bytes.
    CellRecord* r = Allocate(column, row, static_cast<int>(formula.size()) + 13, FormulaCell);
    if (r == nullptr) return false;
    SetRecordValue(r, value);
    RecordBytes(r)[12] = static_cast<std::uint8_t>(formula.size());
    std::memcpy(RecordBytes(r) + 13, formula.data(), formula.size());
    return true;
}

// The sheet's pointer to the record is not cleared here.
void ReleaseCellRecord(CellRecord* record) { std::free(record); }
