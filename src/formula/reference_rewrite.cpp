#include "formula/reference_rewrite.h"

#include <cstring>

#include "core/cell_store.h"

namespace formula {

using core::CellRecord;
using core::sheet;

namespace {

// The new record is made in the grid's unused slot [0][0] and then takes the old one's place.
// So the old record stays in the grid while the store allocates, and follows wherever the store
// moves records to make room; it is read from the grid only afterwards.
bool TakePlace(int column, int row, bool made) {
    if (!made) return false;
    CellRecord* fresh = sheet.cells[0][0];
    sheet.cells[0][0] = nullptr;
    CellRecord* old = sheet.cells[column][row];
    sheet.cells[column][row] = fresh;
    core::NoteContentChanged(column, row);
    core::ReleaseCellRecord(old);
    return true;
}

}  // namespace

bool ReplaceFormulaText(int column, int row, std::string_view text) {
    text = text.substr(0, core::kMaxTextLength);
    CellRecord* record = sheet.cells[column][row];
    std::uint8_t* bytes = core::RecordBytes(record);
    if (bytes[12] == text.size()) {
        std::memcpy(bytes + 13, text.data(), text.size());
        core::NoteContentChanged(column, row);
        return true;
    }
    const core::Real80 value = core::RecordValue(record);
    return TakePlace(column, row, core::NewFormulaCell(0, 0, text, value));
}

bool ReplaceByTextCell(int column, int row, std::string_view text) {
    return TakePlace(column, row, core::NewTextCell(0, 0, text));
}

AdjustOutcome AdjustReferences(int column, int row, ShiftKind kind, int k) {
    const CellRecord* record = sheet.cells[column][row];
    if (record == nullptr || core::RecordKind(record) != core::FormulaCell)
        return AdjustOutcome::Unchanged;
    const std::uint8_t* bytes = core::RecordBytes(record);
    const std::string_view formula(reinterpret_cast<const char*>(bytes + 13), bytes[12]);
    // The rewritten text is a copy of its own: the record may move from here on.
    const RewrittenFormula rewritten = MoveReferences(formula, ShiftMove(kind, k));
    if (rewritten.overflowed)
        return ReplaceByTextCell(column, row, rewritten.text.View()) ? AdjustOutcome::BecameText
                                                                     : AdjustOutcome::OutOfMemory;
    if (!rewritten.changed) return AdjustOutcome::Unchanged;
    return ReplaceFormulaText(column, row, rewritten.text.View()) ? AdjustOutcome::Rewritten
                                                                  : AdjustOutcome::OutOfMemory;
}

}  // namespace formula
