// Feeds arbitrary bytes to the delimited-text reader and to the import into the sheet: the
// first byte chooses the delimiter and the options. Checks that what the reader keeps fits the
// sheet, that writing its records out and reading them again gives the same records, and that
// an import leaves a sheet whose cells keep every rule of the sheet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/csv_reader.h"
#include "convert/csv_writer.h"
#include "convert/sheet_import.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr char kDelimiters[] = {',', ';', '\t', '|'};

void CheckReader(std::string_view bytes, char delimiter) {
    const convert::DelimitedTable table = convert::ReadDelimited(bytes, delimiter, kRows, kColumns);
    Check(table.records.size() <= static_cast<std::size_t>(kRows));
    Check(static_cast<int>(table.records.size()) <= table.recordCount);
    if (table.unterminatedQuoteRecord != 0) {  // the reading stopped inside its last record
        Check(table.unterminatedQuoteRecord == table.recordCount);
        return;
    }
    for (const auto& record : table.records) {
        Check(!record.empty() && record.size() <= static_cast<std::size_t>(kColumns));
        Check(static_cast<int>(record.size()) <= table.fieldCount);
    }
    if (table.recordCount > kRows || table.fieldCount > kColumns) return;
    // A byte order mark at the start of the first field would be skipped when read again.
    if (!table.records.empty() && table.records[0][0].starts_with("\xEF\xBB\xBF")) return;
    std::string written;
    for (const auto& record : table.records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0) written += delimiter;
            convert::AppendField(written, record[i], delimiter);
        }
        written += '\n';
    }
    const convert::DelimitedTable again = convert::ReadDelimited(written, delimiter, kRows, kColumns);
    Check(again.records == table.records);
}

void CheckSheet() {
    Check(sheet.lastColumn >= 1 && sheet.lastColumn <= kColumns);
    Check(sheet.lastRow >= 1 && sheet.lastRow <= kRows);
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            const core::CellRecord* cell = core::CellAt(c, r);
            if (cell == nullptr) continue;
            Check(c <= sheet.lastColumn && r <= sheet.lastRow);
            Check(core::RecordKind(cell) <= core::FormulaCell);
            if (core::RecordKind(cell) != core::NumberCell)
                Check(core::RecordText(cell).size() <= static_cast<std::size_t>(core::kMaxTextLength));
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        formula::InitFormulaEngine();
        return true;
    }();
    (void)started;
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const char delimiter = kDelimiters[choice & 3];
    CheckReader(bytes, delimiter);
    convert::ImportOptions options;
    options.delimiter = delimiter;
    options.decimalComma = (choice & 4) != 0 && delimiter != ',';
    options.formulas = (choice & 8) != 0;
    const convert::ImportResult result = convert::ImportDelimited(bytes, options);
    CheckSheet();
    if (result.succeeded) Check(sheet.autoRecalc);
    return 0;
}
