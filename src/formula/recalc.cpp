// One recalculation pass: every formula cell is evaluated once, column by column and top to
// bottom, so a formula sees the new values of those before it and the old values of those
// after it.
//
// Each formula is compiled once and the compiled form kept by the cell's position, beside the
// text it was made from: a position whose text differs (a new entry, a rewritten reference, a
// cell moved in from elsewhere) is compiled anew, so the form always belongs to the text the
// cell holds. The forms live outside the cell store and do not count in its figure; without
// memory for one, the text is evaluated directly.
#include "formula/recalc.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/sheet.h"
#include "formula/evaluator.h"

namespace {

std::unique_ptr<CompiledFormula> compiled[kColumns + 1][kRows + 1];
// The values references read during a pass: taken from the sheet at its start and kept up to
// date with every result the pass writes.
CellValues passValues;

bool SameText(const std::string& kept, std::string_view formula) {
    const std::size_t n = formula.size();
    if (kept.size() != n) return false;
    const char* a = kept.data();
    const char* b = formula.data();
    if (n > 16) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i)  // short texts: cheaper than a call
        if (a[i] != b[i]) return false;
    return true;
}

Evaluation EvaluateCell(int column, int row, std::string_view formula) {
    std::unique_ptr<CompiledFormula>& slot = compiled[column][row];
    if (slot == nullptr || !SameText(slot->text, formula)) {
        if (slot == nullptr) slot.reset(new (std::nothrow) CompiledFormula);
        if (slot == nullptr || !CompileFormula(formula, *slot)) return EvaluateFormula(formula);
    }
    return EvaluateCompiled(*slot, passValues);
}

}  // namespace

void RecalculateSheet(void (*onStackOverflow)()) {
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    LoadCellValues(passValues);
    for (int column = 1; column <= lastColumn; ++column) {
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || RecordKind(record) != FormulaCell) continue;
            // The formula text is read in place: a length byte at offset 12, then the text.
            const std::uint8_t* bytes = RecordBytes(record);
            std::string_view formula(reinterpret_cast<const char*>(bytes + 13), bytes[12]);
            Evaluation result = EvaluateCell(column, row, formula);
            if (result.stackOverflow && onStackOverflow != nullptr) onStackOverflow();
            SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
            StoreCellValue(passValues, column, row, result);
        }
    }
}

void RecalculateSheetFromTexts() {
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    for (int column = 1; column <= lastColumn; ++column)
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || RecordKind(record) != FormulaCell) continue;
            const Evaluation result = EvaluateFormula(RecordText(record));
            SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
        }
}

void DropCompiledFormulas() {
    for (auto& column : compiled)
        for (auto& slot : column) slot.reset();
}
