// One recalculation pass: every formula cell is evaluated once, column by column and top to
// bottom, so a formula sees the new values of those before it and the old values of those
// after it.
#include "formula/recalc.h"

#include <string_view>

#include "core/sheet.h"
#include "formula/evaluator.h"

void RecalculateSheet(void (*onStackOverflow)()) {
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    for (int column = 1; column <= lastColumn; ++column) {
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || RecordKind(record) != FormulaCell) continue;
            // The formula text is read in place: a length byte at offset 12, then the text.
            const std::uint8_t* bytes = RecordBytes(record);
            std::string_view formula(reinterpret_cast<const char*>(bytes + 13), bytes[12]);
            Evaluation result = EvaluateFormula(formula);
            if (result.stackOverflow && onStackOverflow != nullptr) onStackOverflow();
            SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
        }
    }
}
