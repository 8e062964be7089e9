#pragma once
// The sheet data model: the one global Sheet, cell records, formats, widths and addresses,
// and the operations that keep the sheet's invariants (deletion, text spill, used extent).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/real80.h"

namespace core {

inline constexpr int kColumns = 50;
inline constexpr int kRows = 100;
inline constexpr int kMaxTextLength = 79;

enum CellKind : std::uint8_t { TextCell = 0, NumberCell = 1, FormulaCell = 2 };

// A cell record is a block of bytes in the cell store, laid out exactly as in sheet files:
//   0 status (0 valid, 1 error), 1 kind, 2.. payload:
//   text:    length byte L, L characters                     size L + 3
//   number:  Real80 (10 bytes)                               size 12
//   formula: Real80 value, length byte L, L characters       size L + 13
// The type is opaque; the functions below read and write its bytes.
struct CellRecord;

// The record's bytes: the type is only a name for the first of them.
inline std::uint8_t* RecordBytes(CellRecord* record) {
    return reinterpret_cast<std::uint8_t*>(record);
}
inline const std::uint8_t* RecordBytes(const CellRecord* record) {
    return reinterpret_cast<const std::uint8_t*>(record);
}
inline std::uint8_t RecordStatus(const CellRecord* record) {
    return RecordBytes(record)[0];
}
inline void SetRecordStatus(CellRecord* record, std::uint8_t status) {
    RecordBytes(record)[0] = status;
}
inline CellKind RecordKind(const CellRecord* record) {
    return static_cast<CellKind>(RecordBytes(record)[1]);
}
// The value of a number or formula record.
inline Real80 RecordValue(const CellRecord* record) {
    return Real80FromBytes(RecordBytes(record) + 2);
}
inline void SetRecordValue(CellRecord* record, Real80 value) {
    Real80ToBytes(value, RecordBytes(record) + 2);
}
// The text of a text record or the formula text of a formula record.
std::string RecordText(const CellRecord* record);
// Size in bytes derived from the content: L + 3, 12 or L + 13.
int RecordSize(const CellRecord* record);

// CellFormat bits.
namespace format {
inline constexpr std::uint8_t kSpilled = 0x80;
inline constexpr std::uint8_t kRightJustify = 0x40;
inline constexpr std::uint8_t kThousands = 0x20;
inline constexpr std::uint8_t kExponent = 0x10;
inline constexpr std::uint8_t kDecimalsMask = 0x0F;
inline constexpr std::uint8_t kDefault = 0x42;
}  // namespace format

using CellFormat = std::uint8_t;

struct Sheet {
    // Indexed [column][row] from 1; index 0 is unused.
    CellRecord* cells[kColumns + 1][kRows + 1]{};
    CellFormat formats[kColumns + 1][kRows + 1]{};
    std::uint8_t columnWidths[kColumns + 1]{};  // 3..77, index 0 unused
    std::uint16_t lastColumn = 1, lastRow = 1;
    bool modified = false;
    bool autoRecalc = true;
    bool formulaView = false;
};

extern Sheet sheet;

// Told of every position whose spill mark an operation below changed when it is asked to
// redisplay (the sheet operations install it; without it nothing is told).
extern void (*cellShownChanged)(int column, int row);

// Told of every position whose record was put, removed, moved or had its text changed in
// place, so that what is kept about its formula is dropped; column -1 means every position
// (the formula engine installs it). Every change to sheet.cells or to a record's text
// goes through NoteContentChanged or NoteAllContentChanged.
extern void (*cellContentChanged)(int column, int row);
inline void NoteContentChanged(int column, int row) {
    if (cellContentChanged != nullptr) cellContentChanged(column, row);
}
inline void NoteAllContentChanged() {
    NoteContentChanged(-1, -1);
}

inline CellRecord* CellAt(int column, int row) {
    return sheet.cells[column][row];
}
inline int ColumnWidth(int column) {
    return sheet.columnWidths[column];
}

// Every field to its default; does not release records (callers delete the cells first,
// cell_store.h).
void ResetSheet();
// A..Z for 1..26, AA..AX for 27..50.
std::string ColumnName(int column);

int MarkSpill(int column, int row, bool redisplay);
void ClearSpill(int column, int row, bool redisplay);
void RespillFromLeft(int column, int row, bool redisplay);
void RecomputeLastColumn();
void RecomputeLastRow();

}  // namespace core
