// Entering and editing cell contents, and the prompts for a number and a cell address.
#include "input/cell_entry.h"

#include <optional>
#include <string>

#include "core/key_codes.h"
#include "formula/cell_format.h"
#include "formula/evaluator.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "operations/cell_operations.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace {

// Opens the editor on text; a non-empty text ended with Enter goes into the cursor cell.
void EditAndEnter(std::string text, operations::Entry entry) {
    if (EditLine(text, "", kMaxTextLength) && !text.empty()) EnterCell(text, entry);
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
    EditAndEnter(std::string(1, static_cast<char>(key)), operations::Entry::kTyped);
}

void EditCurrentCell(const CellRecord* cell) {
    if (cell == nullptr) return;
    switch (RecordKind(cell)) {
        case NumberCell:
            EditAndEnter(FixedNotation(RecordValue(cell), 8), operations::Entry::kEdited);
            break;
        case TextCell:
        case FormulaCell:
            EditAndEnter(RecordText(cell), operations::Entry::kEdited);
            break;
    }
}

bool EnterCell(std::string_view text, operations::Entry entry) {
    const operations::Outcome outcome = operations::EnterCell(
        screen::view.cursorColumn, screen::view.cursorRow, text, entry, ScreenFeedback());
    HandOver(outcome);
    ShowFreeMemory();
    return !outcome.outOfMemory;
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
