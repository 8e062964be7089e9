// One recalculation pass: every formula cell is evaluated once, column by column and top to
// bottom, so a formula sees the new values of those before it and the old values of those
// after it.
//
// Each formula is compiled once and the compiled form kept by the cell's position. The sheet
// tells of every position whose record is put, removed, moved or has its text changed (a new
// entry, a rewritten reference, a cell moved in from elsewhere, an undo), and the form there is
// dropped then, so a kept form always belongs to the text the cell holds and a pass compares
// nothing. The forms live outside the cell store and do not count in its figure; without
// memory for one, the text is evaluated directly.
#include "formula/recalc.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/sheet.h"
#include "formula/evaluator.h"

namespace formula {

using core::CellRecord;
using core::kColumns;
using core::kRows;
using core::SetRecordStatus;
using core::sheet;

namespace {

// Kept in place by position, their lists in one store in the order they were made (column by
// column, as a pass runs them). A dropped form's lists stay in the store until it is compacted.
CompiledFormula compiled[kColumns + 1][kRows + 1];
bool kept[kColumns + 1][kRows + 1];
constexpr std::size_t kStoreBlock = 64 * 1024;
FormulaStore store(kStoreBlock);
std::size_t droppedBytes = 0;  // of the store's, those of forms dropped since it was compacted
// The values references read during a pass: taken from the sheet at its start and kept up to
// date with every result the pass writes.
CellValues passValues;

void Forget(int column, int row) {
    if (!kept[column][row]) return;
    kept[column][row] = false;
    droppedBytes += PlacedBytes(compiled[column][row]);
}

// Drops what is kept about the formula at the position, or at every position (column -1).
void DropCompiledFormula(int column, int row) {
    if (column < 0) {
        DropCompiledFormulas();
        return;
    }
    Forget(column, row);
}

// Once the dropped forms hold more of the store than the kept ones (and a good deal of it),
// the kept forms' lists are copied into a store of their own. Without memory for that, every
// form is dropped, to be made again.
void CompactStore() {
    constexpr std::size_t kCompactFrom = 4 * kStoreBlock;
    if (droppedBytes < kCompactFrom || droppedBytes < store.Used() - droppedBytes) return;
    FormulaStore compacted(kStoreBlock);
    for (int column = 0; column <= kColumns; ++column)
        for (int row = 0; row <= kRows; ++row) {
            if (!kept[column][row]) continue;
            CompiledFormula& program = compiled[column][row];
            if (!PlaceLists(compacted, program.constants.data(), program.constants.size(),
                            program.ops.data(), program.ops.size(), program)) {
                DropCompiledFormulas();
                return;
            }
        }
    store.Swap(compacted);
    droppedBytes = 0;
}

// Compiles the formula at the position, whose form is not kept; false when there is no memory
// for it.
bool Compile(int column, int row, std::string_view formula) {
    return kept[column][row] = CompileFormula(formula, compiled[column][row], store);
}

}  // namespace

void RecalculateSheet(void (*onStackOverflow)()) {
    // Installed before the first form is made, so that every kept form hears of its changes.
    core::cellContentChanged = DropCompiledFormula;
    CompactStore();
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    LoadCellValues(passValues);
    for (int column = 1; column <= lastColumn; ++column) {
        CellRecord* const* const records = sheet.cells[column];
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = records[row];
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            const CompiledFormula& program = compiled[column][row];
            if (!kept[column][row]) [[unlikely]] {
                // The formula text is read in place: a length byte at offset 12, then the text.
                const std::uint8_t* bytes = core::RecordBytes(record);
                std::string_view formula(reinterpret_cast<const char*>(bytes + 13), bytes[12]);
                if (!Compile(column, row, formula)) {
                    const Evaluation result = EvaluateFormula(formula);
                    if (result.stackOverflow && onStackOverflow != nullptr) onStackOverflow();
                    core::SetRecordValue(record, result.value);
                    SetRecordStatus(record, result.code >= 4 ? 1 : 0);
                    StoreCellValue(passValues, column, row, result);
                    continue;
                }
            }
            const EvalCode code = RunCompiledCell(program, passValues, column, row, record);
            if (code == 0 && program.stackOverflow && onStackOverflow != nullptr) [[unlikely]]
                onStackOverflow();
        }
    }
}

void RecalculateSheetFromTexts() {
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    for (int column = 1; column <= lastColumn; ++column)
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            const Evaluation result = EvaluateFormula(core::RecordText(record));
            core::SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
        }
}

void DropCompiledFormulas() {
    std::memset(kept, 0, sizeof kept);
    store.Clear();
    droppedBytes = 0;
}

}  // namespace formula
