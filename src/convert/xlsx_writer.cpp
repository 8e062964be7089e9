// The XLSX workbook, made by libxlsxwriter in a private temporary directory and read back, so
// that the caller writes it under its name as it writes every output.
#include "convert/xlsx_writer.h"

#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "console/cp865.h"
#include "convert/formula_translation.h"
#include "convert/number_text.h"
#include "core/sheet.h"

namespace convert {

using core::sheet;

namespace {

// Written as a formula rather than as a string, so that the cell holds an error and not a text
// that looks like one.
constexpr const char* kError = "#NUM!";

// The number format of a cell format byte: its decimals or the exponent notation of its column
// (as many significant digits as the column shows), with or without thousands separators.
std::string NumberFormat(core::CellFormat cellFormat, int width) {
    if (cellFormat & core::format::kExponent) {
        // One digit stands before the point, the others after it: a width of 12 gives 4 digits and
        // "0.000E+0000", a width of 5 is raised to 2 digits and "0.0E+0000". The decimals and
        // thousands bits play no part here.
        const int digits = std::clamp(width - 8, 2, 18);
        return "0." + std::string(static_cast<std::size_t>(digits - 1), '0') + "E+0000";
    }
    // Two decimals with thousands give "#,##0.00"; no decimals leave out the point as well.
    const int decimals = cellFormat & core::format::kDecimalsMask;
    std::string format = cellFormat & core::format::kThousands ? "#,##0" : "0";
    if (decimals > 0) format += "." + std::string(static_cast<std::size_t>(decimals), '0');
    return format;
}

// Owns the library's workbook; the worksheet and the formats belong to that workbook and go with
// it. After Close nothing but destruction may follow, as the pointers kept here are then stale.
class Workbook {
  public:
    explicit Workbook(const std::string& path) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        // The library's working files go beside the workbook, into the directory that WriteXlsx
        // removes as a whole. The path must contain a slash.
        directory_ = path.substr(0, path.rfind('/'));
        options.tmpdir = directory_.data();
        book_ = workbook_new_opt(path.c_str(), &options);
        if (book_ != nullptr) sheet_ = workbook_add_worksheet(book_, nullptr);
    }
    // Reached with an open book when a cell or a width failed: closing is also what frees the
    // library's memory.
    ~Workbook() {
        if (book_ != nullptr) workbook_close(book_);
    }
    // A copy would close the same workbook a second time.
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Covers both steps of the constructor, since sheet_ stays null when the book could not be
    // made.
    bool Opened() const { return sheet_ != nullptr; }

    // Closes the workbook, writing its file; the library's reason when it fails.
    lxw_error Close() {
        // workbook_close frees the workbook even when it fails, so the pointer is dropped either
        // way to keep the destructor from closing it again.
        const lxw_error error = workbook_close(book_);
        book_ = nullptr;
        return error;
    }

    // A format for texts (alignment alone) or numbers of the position.
    lxw_format* FormatOf(int column, int row, bool number) {
        const core::CellFormat cellFormat = sheet.formats[column][row] & 0x7F;
        // The width matters to exponent notation alone. It is 0 otherwise, so that columns of
        // different widths share one format.
        const int width = number && (cellFormat & core::format::kExponent) ? core::ColumnWidth(column) : 0;
        // Texts are keyed by their alignment alone, so two text cells that differ in decimals get
        // the same format; the leading flag keeps them apart from numbers.
        const auto key = std::make_tuple(number, number ? cellFormat : cellFormat & core::format::kRightJustify, width);
        auto found = formats_.find(key);
        if (found != formats_.end()) return found->second;
        lxw_format* format = workbook_add_format(book_);
        format_set_align(format, cellFormat & core::format::kRightJustify ? LXW_ALIGN_RIGHT
                                                                          : LXW_ALIGN_LEFT);
        if (number) format_set_num_format(format, NumberFormat(cellFormat, width).c_str());
        formats_.emplace(key, format);
        return format;
    }

    // False means that the library refused the cell; an empty position counts as done. A formula
    // that cannot be translated falls through to the cases for plain values.
    bool Cell(int column, int row, FormulaTranslator& translator) {
        const core::CellRecord* record = core::CellAt(column, row);
        if (record == nullptr) return true;
        // The library counts rows and columns from 0, the sheet from 1.
        const auto r = static_cast<lxw_row_t>(row - 1);
        const auto c = static_cast<lxw_col_t>(column - 1);
        const core::CellKind kind = core::RecordKind(record);
        if (kind == core::TextCell) {
            const std::string text = console::cp865::ToUtf8(core::RecordText(record));
            return worksheet_write_string(sheet_, r, c, text.c_str(), FormatOf(column, row, false)) ==
                   LXW_NO_ERROR;
        }
        lxw_format* format = FormatOf(column, row, true);
        const bool error = core::RecordStatus(record) != 0;
        const core::Real80 value = core::RecordValue(record);
        std::string formula;
        // The result goes in beside the formula, so that a program that does not recalculate can
        // still show it. A cell in error has no number to give and caches 0.
        if (kind == core::FormulaCell && translator.Translate(core::RecordText(record), formula))
            return worksheet_write_formula_num(sheet_, r, c, formula.c_str(), format,
                                               error ? 0 : NearestDouble(value)) == LXW_NO_ERROR;
        // The value alone: no formula gives it.
        if (error) return worksheet_write_formula(sheet_, r, c, kError, format) == LXW_NO_ERROR;
        if (InDoubleRange(value))
            return worksheet_write_number(sheet_, r, c, NearestDouble(value), format) == LXW_NO_ERROR;
        // A value such as 1E+400 is beyond a double. Its shortest text keeps it exactly, at the
        // price of a text cell, which therefore takes the text format.
        const std::string text = ShortestNumberText(value, false);
        return worksheet_write_string(sheet_, r, c, text.c_str(), FormatOf(column, row, false)) ==
               LXW_NO_ERROR;
    }

    bool Widths() {
        // Covers the sheet's full width, beyond the last used column too.
        for (int column = 1; column <= core::kColumns; ++column)
            if (worksheet_set_column(sheet_, static_cast<lxw_col_t>(column - 1),
                                     static_cast<lxw_col_t>(column - 1),
                                     core::ColumnWidth(column), nullptr) != LXW_NO_ERROR)
                return false;
        return true;
    }

  private:
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::string directory_;
    std::map<std::tuple<bool, int, int>, lxw_format*> formats_;
};

// A file that cannot be opened gives an empty string, which WriteXlsx takes as failure.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace

bool WriteXlsx(std::string& bytes, std::vector<std::string>& messages) {
    bytes.clear();
    std::error_code ignored;
    std::string directory = (std::filesystem::temp_directory_path(ignored) / "tavlekalk-xlsx-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in place, so the directory string is right for
    // the path below only after this call. The new directory is open to the user alone.
    if (::mkdtemp(directory.data()) == nullptr) return false;
    const std::string path = directory + "/ark.xlsx";
    bool made = false;
    {
        Workbook book(path);
        // The order matters: Widths needs the worksheet that Opened has confirmed.
        made = book.Opened() && book.Widths();
        FormulaTranslator translator;
        for (int row = 1; made && row <= sheet.lastRow; ++row)
            for (int column = 1; made && column <= sheet.lastColumn; ++column)
                made = book.Cell(column, row, translator);
        if (made) {
            // Closed here and not left to the destructor, because the file is written on closing
            // and its error would otherwise be lost.
            const lxw_error error = book.Close();
            made = error == LXW_NO_ERROR;
            if (!made) messages.push_back(lxw_strerror(error));
        }
    }
    // Read after the block, when the book is closed in every case, and before the directory is
    // removed with the file in it.
    if (made) bytes = ReadFile(path);
    std::filesystem::remove_all(directory, ignored);
    return made && !bytes.empty();
}

}  // namespace convert
