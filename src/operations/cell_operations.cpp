/*
 * Carries out the edits of the sheet: entering and deleting a cell, formatting a range and setting
 * a column's width. Each of these opens a step recording, changes the shared sheet and returns an
 * Outcome whose change notes what was touched. An entry passes through StoreEntry, which evaluates
 * the text and replaces the cell, and SettleNewCell, which brings the used extent and the text
 * spill up to date. Those two neither record a step nor recalculate, so a direct caller must see
 * to both.
 */
#include "operations/cell_operations.h"

#include <string>
#include <utility>

#include "core/cell_store.h"
#include "formula/evaluator.h"
#include "operations/sheet_changes.h"
#include "operations/step_recording.h"

namespace operations {

using core::CellAt;
using core::CellFormat;
using core::CellKind;
using core::NumberCell;
using core::RecordKind;
using core::sheet;
using core::TextCell;

namespace {

// A cell's contents, kept while the position is re-entered.
struct SavedCell {
    bool present = false;
    CellKind kind = TextCell;
    std::uint8_t status = 0;
    core::Real80 value = 0;
    std::string text;
};

// The text is copied because the record it comes from is about to be deleted. A formula keeps both
// text and value, the other kinds only the one they have; an empty position leaves present false.
SavedCell SaveCell(const core::CellRecord* record) {
    SavedCell saved;
    if (record == nullptr) return saved;
    saved.present = true;
    saved.kind = RecordKind(record);
    saved.status = core::RecordStatus(record);
    if (saved.kind != TextCell) saved.value = core::RecordValue(record);
    if (saved.kind != NumberCell) saved.text = core::RecordText(record);
    return saved;
}

// False means that the store could not make the cell. The text is not used for a number, nor the
// value for a text.
bool CreateCell(int column, int row, CellKind kind, std::string_view text, core::Real80 value) {
    switch (kind) {
        case TextCell:
            return core::NewTextCell(column, row, text);
        case NumberCell:
            return core::NewNumberCell(column, row, value);
        default:
            return core::NewFormulaCell(column, row, text, value);
    }
}

}  // namespace

// The used extent first: the sheet must hold together before anything else happens.
void SettleNewCell(int column, int row) {
    // The cell must already exist, as its kind is read below. The extent only grows here.
    if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
    // The position now has content of its own, so a text from the left no longer covers it; the
    // other format bits stay.
    sheet.formats[column][row] &= static_cast<CellFormat>(~core::format::kSpilled);
    // The old spill to the right is cleared before a text marks its own, or cells beyond a shorter
    // text would stay marked. The last column has no neighbour to clear.
    if (column < core::kColumns) core::ClearSpill(column + 1, row, true);
    if (RecordKind(CellAt(column, row)) == TextCell) core::MarkSpill(column, row, true);
}

bool StoreEntry(int column, int row, std::string_view text, Outcome& outcome) {
    // Noted before the attempt, so the position is reported as changed even when the old cell has
    // to come back.
    outcome.change.Cell(column, row);
    // Cell texts hold at most 79 characters.
    text = text.substr(0, core::kMaxTextLength);

    // The old cell is gone while the text is evaluated (a formula may refer to its own
    // position), but comes back when the new one cannot be stored. What needs memory outside
    // the store is made before it goes.
    const SavedCell old = SaveCell(CellAt(column, row));
    const std::string upperCase = formula::UpperCaseText(text);
    core::DeleteCell(column, row, true);
    const formula::Evaluation result = formula::EvaluateFormula(text);

    // The remainder by 4 gives the kind and a code of 4 or more sets status 1: code 1 is a plain
    // number, code 5 a number with status 1, and code 6 a formula with status 1.
    const auto kind = static_cast<CellKind>(result.code % 4 == 0   ? TextCell
                                            : result.code % 4 == 1 ? NumberCell
                                                                   : core::FormulaCell);
    const std::string_view stored = kind == core::FormulaCell ? std::string_view(upperCase) : text;
    const bool created = CreateCell(column, row, kind, stored, result.value);
    if (result.stackOverflow) outcome.AddError("Parser stack overflow.");
    if (created) {
        core::SetRecordStatus(CellAt(column, row), result.code >= 4 ? 1 : 0);
        SettleNewCell(column, row);
        MarkModified();
        return true;
    }
    // The old record's bytes were just given back, so it fits again.
    if (old.present && CreateCell(column, row, old.kind, old.text, old.value)) {
        core::SetRecordStatus(CellAt(column, row), old.status);
        SettleNewCell(column, row);
    }
    // Reported even when the old cell was restored, since the new entry was not stored.
    outcome.OutOfMemory();
    return false;
}

// Recalculation runs only after a successful entry; a failed one has left the old cell in place.
Outcome EnterCell(int column, int row, std::string_view text, Entry entry,
                  const Feedback& feedback) {
    const StepRecording step((entry == Entry::kTyped ? "indtast " : "ret ") + CellName(column, row));
    Outcome outcome;
    const NotingSpills noting(outcome.change);
    if (StoreEntry(column, row, text, outcome) && sheet.autoRecalc)
        Recalculate(feedback, outcome.change);
    return outcome;
}

Outcome DeleteCell(int column, int row, const Feedback& feedback) {
    const StepRecording step("slet celle " + CellName(column, row));
    Outcome outcome;
    const NotingSpills noting(outcome.change);
    // Deleting an empty position does not mark the sheet as modified, though automatic
    // recalculation still runs.
    if (CellAt(column, row) != nullptr) {
        core::DeleteCell(column, row, true);
        outcome.change.Cell(column, row);
        MarkModified();
    }
    if (sheet.autoRecalc) Recalculate(feedback, outcome.change);
    return outcome;
}

// The corners may come in any order. The spill mark belongs to each cell's surroundings, not to
// the chosen format, so it is masked out of the new bits and kept from the old ones.
Outcome FormatRange(int column1, int row1, int column2, int row2, CellFormat cellFormat) {
    Outcome outcome;
    if (column1 > column2) std::swap(column1, column2);
    if (row1 > row2) std::swap(row1, row2);
    const std::string first = CellName(column1, row1), last = CellName(column2, row2);
    const StepRecording step("format " + (first == last ? first : first + ":" + last));
    const auto bits = static_cast<CellFormat>(cellFormat & ~core::format::kSpilled);
    for (int c = column1; c <= column2; ++c) {
        for (int r = row1; r <= row2; ++r) {
            sheet.formats[c][r] =
                static_cast<CellFormat>((sheet.formats[c][r] & core::format::kSpilled) | bits);
            outcome.change.Cell(c, r);
        }
    }
    MarkModified();
    return outcome;
}

Outcome SetColumnWidth(int column, int width) {
    const StepRecording step("bredde kolonne " + core::ColumnName(column));
    Outcome outcome;
    sheet.columnWidths[column] = static_cast<std::uint8_t>(width);
    // Texts spill by the widths they cross, so every row's spill is worked out anew.
    for (int r = 1; r <= sheet.lastRow; ++r) {
        const core::CellRecord* record = sheet.cells[column][r];
        const bool text = record != nullptr && RecordKind(record) == TextCell;
        // A text cell keeps its own place and only its spill to the right is cleared. Otherwise a
        // text from further left may run across this column, so clearing starts at the column
        // itself before the spill is rebuilt.
        core::ClearSpill(text ? column + 1 : column, r, false);
        core::RespillFromLeft(column, r, false);
    }
    outcome.change.widthOf = column;
    MarkModified();
    return outcome;
}

}  // namespace operations
