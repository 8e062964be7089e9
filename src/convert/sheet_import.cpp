// Cells from the fields of delimited text.
#include "sheet_import.h"

#include "console/cp865.h"
#include "convert/csv_reader.h"
#include "convert/number_text.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/recalc.h"
#include "operations/cell_operations.h"
#include "operations/history.h"
#include "operations/step_recording.h"

namespace convert {

using core::sheet;

namespace {

std::string CellName(int column, int row) {
    return core::ColumnName(column) + std::to_string(row);
}

// The field in code page 865; characters the code page lacks (and malformed UTF-8) become '?'.
std::string ToCodePage(std::string_view field, bool& replaced) {
    // The loop has no step of its own: DecodeUtf8 moves i past what it read, and a round that left
    // i in place would never end.
    std::string text;
    std::size_t i = 0;
    while (i < field.size()) {
        const int code = console::cp865::FromUnicode(console::cp865::DecodeUtf8(field, i));
        // Once set, the flag stays set for the rest of the field; the caller starts it at false.
        replaced = replaced || code < 0;
        text += code < 0 ? '?' : static_cast<char>(code);
    }
    return text;
}

// Turns non-empty fields into cells through Put and gathers the warnings. Finish comes after the
// last Put, because the warning about replaced characters is held back until then. The options and
// the result are references and must outlive the importer.
class Importer {
  public:
    explicit Importer(const ImportOptions& options, ImportResult& result)
        : options_(options), result_(result) {}

    // False when the store could not take the cell.
    bool Put(int column, int row, std::string_view field) {
        // The number test comes first, on the field's own bytes and also when formulas are wanted:
        // with decimalComma "1,5" becomes the number 1.5.
        core::Real80 value = 0;
        if (ReadPlainNumber(field, options_.decimalComma, value)) {
            if (!core::NewNumberCell(column, row, value)) return false;
            operations::SettleNewCell(column, row);
            return true;
        }
        bool replaced = false;
        std::string text = ToCodePage(field, replaced);
        // The first cell alone is remembered, so a table full of foreign characters gives one
        // message instead of thousands.
        if (replaced && firstReplaced_.empty()) firstReplaced_ = CellName(column, row);
        // Measured after the conversion, when a character is one byte: "æ" counts once here though
        // it takes two bytes in UTF-8.
        if (text.size() > static_cast<std::size_t>(core::kMaxTextLength)) {
            text.resize(core::kMaxTextLength);
            result_.messages.push_back(CellName(column, row) + ": teksten er afkortet til " +
                                       std::to_string(core::kMaxTextLength) + " tegn");
        }
        // Without formulas the field is stored as text whatever it looks like. With them EnterCell
        // decides, and running out of memory is what stops the import.
        if (options_.formulas)
            return !operations::EnterCell(column, row, text, operations::Entry::kTyped, {})
                        .outOfMemory;
        if (!core::NewTextCell(column, row, text)) return false;
        operations::SettleNewCell(column, row);
        return true;
    }

    void Finish() {
        if (!firstReplaced_.empty())
            result_.messages.push_back(firstReplaced_ +
                                       ": tegn uden for tegnsættet er erstattet med ?");
    }

  private:
    const ImportOptions& options_;
    ImportResult& result_;
    std::string firstReplaced_;  // the first cell where a character became '?'
};

// A count with its noun in the singular or the plural: "1 række", "101 rækker".
std::string Counted(std::size_t count, const char* one, const char* many) {
    // Zero takes the plural: "0 rækker".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ImportResult ImportDelimited(std::string_view bytes, const ImportOptions& options) {
    ImportResult result;
    // Cleared before anything is read, so that the refusals below leave an empty sheet.
    operations::StartAfresh();
    const DelimitedTable table =
        ReadDelimited(bytes, options.delimiter, core::kRows, core::kColumns);
    // Tested before the size, since an open quote swallows the delimiters and line ends after it
    // and makes the counts meaningless. Zero means that no record has one.
    if (table.unterminatedQuoteRecord != 0) {
        result.messages.push_back("anførselstegnet i post " +
                                  std::to_string(table.unterminatedQuoteRecord) +
                                  " afsluttes aldrig");
        return result;
    }
    // A table of exactly kRows by kColumns still fits; one count too many in either direction
    // refuses it.
    if (table.recordCount > core::kRows || table.fieldCount > core::kColumns) {
        result.messages.push_back(Counted(table.fieldCount, "kolonne", "kolonner") + " og " +
                                  Counted(table.recordCount, "række", "rækker") +
                                  " er for stort til regnearket (højst " +
                                  std::to_string(core::kColumns) + " kolonner og " +
                                  std::to_string(core::kRows) + " rækker)");
        return result;
    }
    // Formulas are entered without recalculating each time; one pass follows at the end. The
    // whole import is one step, so that no cell's entry takes a step of its own.
    sheet.autoRecalc = false;
    Importer importer(options, result);
    bool stored = true;
    {
        // The recording ends with this block, before the sheet is cleared or recalculated below.
        const operations::StepRecording importing("import");
        for (std::size_t r = 0; r < table.records.size() && stored; ++r) {
            const std::vector<std::string>& record = table.records[r];
            // An empty field makes no cell and counts as stored. Indexes start at 0 and cells at
            // 1, so records[0][2] goes to column 3 of row 1.
            for (std::size_t c = 0; c < record.size() && stored; ++c)
                stored = record[c].empty() ||
                         importer.Put(static_cast<int>(c) + 1, static_cast<int>(r) + 1, record[c]);
        }
    }
    // The first failed cell ended both loops; the cells already made are dropped, so that no
    // partial table passes for the whole.
    if (!stored) {
        operations::StartAfresh();
        result.messages.push_back("Ikke nok hukommelse til hele regnearket.");
        return result;
    }
    importer.Finish();
    // Without formulas Put has made just numbers and texts, which need no calculation.
    if (options.formulas) formula::RecalculateSheet();
    sheet.autoRecalc = true;
    result.succeeded = true;
    return result;
}

}  // namespace convert
