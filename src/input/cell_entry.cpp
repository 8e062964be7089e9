// Entering and editing cell contents, and the prompts for a number and a cell address.
#include "input/cell_entry.h"

#include <optional>
#include <string>

#include "core/cell_address.h"
#include "core/cell_store.h"
#include "formula/cell_format.h"
#include "formula/evaluator.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/recalculation.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace {

// Opens the editor on text; a non-empty text ended with Enter goes into the cursor cell.
void EditAndEnter(std::string text) {
    if (EditLine(text, "", kMaxTextLength) && !text.empty() && EnterCell(text))
        sheet.modified = true;
}

}  // namespace

void StartTypedEntry(unsigned char key) {
    EditAndEnter(std::string(1, static_cast<char>(key)));
}

void EditCurrentCell(const CellRecord* cell) {
    if (cell == nullptr) return;
    switch (RecordKind(cell)) {
        case NumberCell:
            EditAndEnter(FixedNotation(RecordValue(cell), 8));
            break;
        case TextCell:
        case FormulaCell:
            EditAndEnter(RecordText(cell));
            break;
    }
}

namespace {

// A cell's contents, kept while the position is re-entered.
struct SavedCell {
    bool present = false;
    CellKind kind = TextCell;
    std::uint8_t status = 0;
    Real80 value = 0;
    std::string text;
};

SavedCell SaveCell(const CellRecord* record) {
    SavedCell saved;
    if (record == nullptr) return saved;
    saved.present = true;
    saved.kind = RecordKind(record);
    saved.status = RecordStatus(record);
    if (saved.kind != TextCell) saved.value = RecordValue(record);
    if (saved.kind != NumberCell) saved.text = RecordText(record);
    return saved;
}

bool CreateCell(int column, int row, CellKind kind, std::string_view text, Real80 value) {
    switch (kind) {
        case TextCell:
            return NewTextCell(column, row, text);
        case NumberCell:
            return NewNumberCell(column, row, value);
        default:
            return NewFormulaCell(column, row, text, value);
    }
}

}  // namespace

// The used extent first: drawing may run out of memory, the sheet must hold together by then.
void SettleNewCell(int column, int row) {
    if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
    sheet.formats[column][row] &= static_cast<CellFormat>(~format::kSpilled);
    if (column < kColumns) ClearSpill(column + 1, row, true);
    if (RecordKind(CellAt(column, row)) == TextCell) {
        DisplayCell(column, row, false);
        MarkSpill(column, row, true);
    }
}

bool EnterCell(std::string_view text) {
    // Cell texts hold at most 79 characters.
    text = text.substr(0, kMaxTextLength);
    const int column = sheet.cursorColumn;
    const int row = sheet.cursorRow;

    // The old cell is gone while the text is evaluated (a formula may refer to its own
    // position), but comes back when the new one cannot be stored. What needs memory outside
    // the store is made before it goes.
    const SavedCell old = SaveCell(CellAt(column, row));
    const std::string upperCase = UpperCaseText(text);
    const bool wasModified = sheet.modified;
    DeleteCell(column, row, true);
    const Evaluation result = EvaluateFormula(text);

    const auto kind = static_cast<CellKind>(result.code % 4 == 0   ? TextCell
                                            : result.code % 4 == 1 ? NumberCell
                                                                   : FormulaCell);
    const std::string_view stored = kind == FormulaCell ? std::string_view(upperCase) : text;
    const bool created = CreateCell(column, row, kind, stored, result.value);
    if (result.stackOverflow) ShowError("Parser stack overflow.");
    if (created) {
        SetRecordStatus(CellAt(column, row), result.code >= 4 ? 1 : 0);
        SettleNewCell(column, row);
        if (sheet.autoRecalc) RecalculateOnScreen();
    } else {
        // The old record's bytes were just given back, so it fits again.
        if (old.present && CreateCell(column, row, old.kind, old.text, old.value)) {
            SetRecordStatus(CellAt(column, row), old.status);
            SettleNewCell(column, row);
        }
        sheet.modified = wasModified;
        ShowError("Ikke nok hukommelse !");
    }
    ShowFreeMemory();
    return created;
}

bool AskNumber(int& result, int low, int high) {
    const std::string message =
        "Angiv et tal mellem " + std::to_string(low) + " og " + std::to_string(high) + ".";
    std::string text;
    for (;;) {
        if (!EditLine(text, "1234567890", 4)) return false;
        const std::optional<int> number = core::ParseWholeNumber(text);
        if (number && *number >= low && *number <= high) {
            result = *number;
            return true;
        }
        ShowError(message);
    }
}

bool AskCellAddress(int& column, int& row) {
    std::string text;
    for (bool firstPass = true;; firstPass = false) {
        if (!firstPass) ShowError("Ikke en lovlig celle.");
        // Column and row keep their values unless an address is accepted.
        if (!EditLine(text, "", 5)) return false;
        const core::CellAddress address = core::ReadCellAddress(text, core::kAddressAtPrompt);
        if (address.found) {
            column = address.column;
            row = address.row;
            return true;
        }
    }
}
