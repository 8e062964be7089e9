// Entering and editing cell contents, and the prompts for a number and a cell address.
#include "input/cell_entry.h"

#include <optional>
#include <string>

#include "core/cell_store.h"
#include "core/key_codes.h"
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

// A whole number in Pascal's integer syntax: leading blanks, an optional + or - sign, decimal
// digits or "$" and hexadecimal digits, and nothing after them; the value must fit in 16 bits.
std::optional<int> ParseWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 32767) return std::nullopt;
    return static_cast<int>(value);
}

// Letters of an address: A..Z, a..z and the Danish letters.
bool IsAddressLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || keys::IsDanishLetter(c);
}

bool ParseAddress(std::string_view text, int& column, int& row) {
    if (text.empty() || !IsAddressLetter(static_cast<unsigned char>(text[0]))) return false;
    int c = LetterValue(static_cast<unsigned char>(text[0]));
    std::size_t rest = 1;
    if (text.size() > 1 && IsAddressLetter(static_cast<unsigned char>(text[1]))) {
        c = c * 26 + LetterValue(static_cast<unsigned char>(text[1]));
        rest = 2;
    }
    if (c > kColumns) return false;
    const std::optional<int> r = ParseWholeNumber(text.substr(rest));
    if (!r || *r < 1 || *r > kRows) return false;
    column = c;
    row = *r;
    return true;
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
        const std::optional<int> number = ParseWholeNumber(text);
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
        if (ParseAddress(text, column, row)) return true;
    }
}
