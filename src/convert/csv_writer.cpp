// The delimited-text writer.
#include "convert/csv_writer.h"

#include "console/cp865.h"
#include "convert/number_text.h"
#include "core/sheet.h"
#include "formula/cell_format.h"

namespace convert {

using core::sheet;

namespace {

constexpr std::string_view kErrorMark = "FEJL!";

// The field of one cell, in UTF-8.
std::string CellField(int column, int row, const DelimitedOptions& options) {
    const core::CellRecord* record = core::CellAt(column, row);
    if (record == nullptr) return {};
    const core::CellKind kind = core::RecordKind(record);
    if (kind == core::TextCell) return console::cp865::ToUtf8(core::RecordText(record));
    // Tested before the status, so with options.formulas set a formula cell in error still gives
    // its formula text, not the error mark.
    if (kind == core::FormulaCell && options.formulas)
        return console::cp865::ToUtf8(core::RecordText(record));
    if (core::RecordStatus(record) != 0) return std::string(kErrorMark);
    const core::Real80 value = core::RecordValue(record);
    if (options.raw) return ShortestNumberText(value, options.decimalComma);
    std::string text = formula::NumberText(value, column, sheet.formats[column][row]);
    // Raw numbers have already returned with their mark set by ShortestNumberText, so only
    // formatted text changes here: 1.5 becomes 1,5, which AppendField then quotes if the delimiter
    // is a comma.
    if (options.decimalComma)
        for (char& c : text)
            if (c == '.') c = ',';
    return text;
}

}  // namespace

void AppendField(std::string& line, std::string_view field, char delimiter) {
    if (field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        // Doubling lets ReadDelimited tell a quote inside the field from the closing one: a"b is
        // written as "a""b".
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

std::string WriteDelimited(const DelimitedOptions& options) {
    std::string text;
    for (int row = 1; row <= sheet.lastRow; ++row) {
        for (int column = 1; column <= sheet.lastColumn; ++column) {
            // Empty cells keep their delimiter, so each line has lastColumn fields: with three
            // columns and only a 7 in the first, a comma-delimited line is 7,,
            if (column > 1) text += options.delimiter;
            AppendField(text, CellField(column, row, options), options.delimiter);
        }
        text += '\n';
    }
    return text;
}

}  // namespace convert
