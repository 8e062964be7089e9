// One recalculation pass: every formula cell is evaluated once, column by column and top to
// bottom, so a formula sees the new values of those before it and the old values of those
// after it.
#include "formula/recalc.h"

#include <string_view>

#include "console/console.h"
#include "core/grid_display.h"
#include "core/screen_helpers.h"
#include "core/sheet.h"
#include "formula/evaluator.h"

void RecalculateSheet() {
    const int inputRow = InputLineRow();
    SetColor(140);
    console::PlaceCursor(10, inputRow);
    console::ClearToLineEnd();
    console::WriteText("Regner ...");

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
            SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
        }
    }

    console::PlaceCursor(10, inputRow);
    console::ClearToLineEnd();
    DrawGrid(true);
}
