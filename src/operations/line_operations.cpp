#include "operations/line_operations.h"

#include "console/cp865.h"
#include "core/cell_store.h"
#include "formula/reference_rewrite.h"
#include "operations/sheet_changes.h"
#include "operations/step_recording.h"

namespace operations {

using console::operator""_cp;

using formula::ShiftKind;

using core::kColumns;
using core::kRows;
using core::RecordKind;
using core::sheet;

namespace {

constexpr auto kNotSpilled = static_cast<core::CellFormat>(~core::format::kSpilled);

void MoveColumn(int from, int to) {
    for (int r = 1; r <= kRows; ++r) {
        sheet.cells[to][r] = sheet.cells[from][r];
        sheet.formats[to][r] = sheet.formats[from][r];
        core::NoteContentChanged(to, r);
    }
    sheet.columnWidths[to] = sheet.columnWidths[from];
}

void EmptyColumn(int column) {
    for (int r = 1; r <= kRows; ++r) {
        sheet.cells[column][r] = nullptr;
        sheet.formats[column][r] = core::format::kDefault;
        core::NoteContentChanged(column, r);
    }
    sheet.columnWidths[column] = 10;
}

// Cells and format bytes of one row move to another, in all columns.
void MoveRow(int from, int to) {
    for (int c = 1; c <= kColumns; ++c) {
        sheet.cells[c][to] = sheet.cells[c][from];
        sheet.formats[c][to] = sheet.formats[c][from];
        core::NoteContentChanged(c, to);
    }
}

// The row becomes empty: default formats in the used columns; beyond them the format bytes stay,
// without spill marks, since nothing in the row spills any more.
void EmptyRow(int row, int usedColumns) {
    for (int c = 1; c <= kColumns; ++c) {
        sheet.cells[c][row] = nullptr;
        core::NoteContentChanged(c, row);
        if (c <= usedColumns)
            sheet.formats[c][row] = core::format::kDefault;
        else
            sheet.formats[c][row] &= kNotSpilled;
    }
}

// Every formula in the used area (its bounds as the pass starts) follows the shift. A formula
// turned into a text spills; its row is drawn afterwards. False when a cell could not be
// re-created for lack of memory; it then stays as it was.
bool AdjustAllReferences(ShiftKind kind, int k, Change& change) {
    const int lastColumn = sheet.lastColumn;
    const int lastRow = sheet.lastRow;
    bool enoughMemory = true;
    for (int c = 1; c <= lastColumn; ++c) {
        for (int r = 1; r <= lastRow; ++r) {
            switch (formula::AdjustReferences(c, r, kind, k)) {
                case formula::AdjustOutcome::BecameText:
                    core::MarkSpill(c, r, false);
                    change.rows.set(static_cast<std::size_t>(r));
                    break;
                case formula::AdjustOutcome::OutOfMemory:
                    enoughMemory = false;
                    break;
                default:
                    break;
            }
        }
    }
    return enoughMemory;
}

// Every used row's spill is worked out anew from the column on: the columns there have moved,
// and with them the widths a text runs over (also past the used columns, whose format bytes
// stay where they are).
void RespillFrom(int column) {
    for (int r = 1; r <= sheet.lastRow; ++r) {
        for (int c = column; c <= kColumns; ++c)
            if (sheet.cells[c][r] == nullptr) sheet.formats[c][r] &= kNotSpilled;
        core::RespillFromLeft(column, r, false);
        for (int c = column + 1; c <= kColumns; ++c) {
            const core::CellRecord* record = sheet.cells[c][r];
            if (record != nullptr && RecordKind(record) == core::TextCell)
                core::MarkSpill(c, r, false);
        }
    }
}

// The sheet is made whole before it is recalculated.
void Finish(bool enoughMemory, const Feedback& feedback, Outcome& outcome) {
    MarkModified();
    Recalculate(feedback, outcome.change);
    if (!enoughMemory) outcome.OutOfMemory();
}

void FinishColumns(int column, bool enoughMemory, const Feedback& feedback, Outcome& outcome) {
    RespillFrom(column);
    sheet.lastColumn = kColumns;
    core::RecomputeLastColumn();
    outcome.change.columnsFrom = column;
    Finish(enoughMemory, feedback, outcome);
}

void FinishRows(int row, bool enoughMemory, const Feedback& feedback, Outcome& outcome) {
    sheet.lastRow = kRows;
    core::RecomputeLastRow();
    outcome.change.rowsFrom = row;
    Finish(enoughMemory, feedback, outcome);
}

// What tells the four apart besides their moves of cells.
struct Shift {
    ShiftKind kind;
    bool columns, insert;
    std::string_view name;  // of the step, before the column or row
};

constexpr Shift kDeleteColumn{ShiftKind::DeleteColumn, true, false, "slet kolonne "};
constexpr Shift kInsertColumn{ShiftKind::InsertColumn, true, true, "indsæt kolonne "_cp};
constexpr Shift kDeleteRow{ShiftKind::DeleteRow, false, false, "slet række "_cp};
constexpr Shift kInsertRow{ShiftKind::InsertRow, false, true, "indsæt række "_cp};

// The work told, the step begun with the line it moves (from `at` to the used area's last
// line, one further for an insert), the cells moved, the references rewritten, the sheet
// finished.
template <class MoveCells>
Outcome RunShift(const Shift& shift, int at, int last, const Feedback& feedback,
                 MoveCells moveCells) {
    Outcome outcome;
    if (feedback.starts != nullptr)
        feedback.starts(shift.insert ? Work::kInserting : Work::kDeleting);
    StepRecording step(std::string(shift.name) +
                       (shift.columns ? core::ColumnName(at) : std::to_string(at)));
    step.LineMoved({shift.columns ? LineMove::Kind::kColumns : LineMove::Kind::kRows, at,
                    shift.insert ? last + 1 : last, shift.insert});
    moveCells();
    const bool enoughMemory = AdjustAllReferences(shift.kind, at, outcome.change);
    if (shift.columns)
        FinishColumns(at, enoughMemory, feedback, outcome);
    else
        FinishRows(at, enoughMemory, feedback, outcome);
    return outcome;
}

}  // namespace

Outcome DeleteColumn(int column, const Feedback& feedback) {
    if (column > sheet.lastColumn) return {};
    const int last = sheet.lastColumn;
    return RunShift(kDeleteColumn, column, last, feedback, [&] {
        // Deleting may shrink the extent: the rows are those used as the delete starts.
        const int lastRow = sheet.lastRow;
        for (int r = 1; r <= lastRow; ++r) core::DeleteCell(column, r, false);
        for (int c = column; c < last; ++c) MoveColumn(c + 1, c);
        EmptyColumn(last);
        if (sheet.lastColumn == last && last > 1)
            sheet.lastColumn = static_cast<std::uint16_t>(last - 1);
    });
}

Outcome InsertColumn(int column, const Feedback& feedback) {
    if (sheet.lastColumn == kColumns || column > sheet.lastColumn) return {};
    const int last = sheet.lastColumn;
    return RunShift(kInsertColumn, column, last, feedback, [&] {
        for (int c = last; c >= column; --c) MoveColumn(c, c + 1);
        sheet.lastColumn = static_cast<std::uint16_t>(last + 1);
        EmptyColumn(column);
    });
}

Outcome DeleteRow(int row, const Feedback& feedback) {
    if (row > sheet.lastRow) return {};
    const int last = sheet.lastRow;
    return RunShift(kDeleteRow, row, last, feedback, [&] {
        const int lastColumn = sheet.lastColumn;
        for (int c = 1; c <= lastColumn; ++c) core::DeleteCell(c, row, false);
        for (int r = row; r < last; ++r) MoveRow(r + 1, r);
        EmptyRow(last, sheet.lastColumn);
        if (sheet.lastRow == last && last > 1) sheet.lastRow = static_cast<std::uint16_t>(last - 1);
    });
}

Outcome InsertRow(int row, const Feedback& feedback) {
    if (sheet.lastRow == kRows || row > sheet.lastRow) return {};
    const int last = sheet.lastRow;
    return RunShift(kInsertRow, row, last, feedback, [&] {
        for (int r = last; r >= row; --r) MoveRow(r, r + 1);
        sheet.lastRow = static_cast<std::uint16_t>(last + 1);
        EmptyRow(row, sheet.lastColumn);
    });
}

}  // namespace operations
