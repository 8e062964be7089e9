/*
 * Turns pasted text into rows of fields and enters them in the sheet as one step. SplitPaste
 * settles on one separator for the whole text and cuts the lines into a block. PasteRunsPast
 * measures that block against the sheet's edges, and PasteCells clips it there, stores or deletes
 * cell by cell and recalculates once afterwards if that is automatic.
 */
#include "operations/paste_operation.h"

#include <algorithm>

#include "console/cp865.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "operations/cell_operations.h"
#include "operations/sheet_changes.h"
#include "operations/step_recording.h"

namespace operations {

using console::operator""_cp;
using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

// The parts are views into the caller's text, which must outlive them. A separator at the end
// gives a last empty part.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The separator every line that is not empty holds equally often, at least once; 0 for none.
char CommonSeparator(const std::vector<std::string_view>& lines) {
    // The semicolon is tried first, so "1,5;2,5" becomes the two fields 1,5 and 2,5 and keeps its
    // commas.
    for (const char separator : {';', ','}) {
        long count = -1;
        bool same = true;
        for (std::string_view line : lines) {
            if (line.empty()) continue;
            const long here = std::count(line.begin(), line.end(), separator);
            if (count < 0) count = here;
            if (here != count) same = false;
        }
        // The count is still -1 when all lines are empty and 0 when the separator does not occur;
        // neither is a match.
        if (same && count > 0) return separator;
    }
    return 0;
}

std::size_t BlockWidth(const PasteBlock& block) {
    std::size_t width = 0;
    for (const auto& fields : block) width = std::max(width, fields.size());
    return width;
}

}  // namespace

PasteBlock SplitPaste(std::string_view text) {
    // Just one line end goes: "a\n\n" still gives a second row with one empty field, which deletes
    // the cell it lands on.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    PasteBlock block;
    if (text.empty()) return block;
    const std::vector<std::string_view> lines = SplitAt(text, '\n');
    char separator = '\t';
    if (text.find('\t') == std::string_view::npos) separator = CommonSeparator(lines);
    // One row and one field past the sheet's edges are kept, enough to tell that it runs past:
    // a paste of a million short lines takes no more memory than the sheet's size.
    for (std::string_view line : lines) {
        if (block.size() > static_cast<std::size_t>(kRows)) break;
        std::vector<std::string>& fields = block.emplace_back();
        if (separator == 0) {
            fields.emplace_back(line);
            continue;
        }
        for (std::string_view field : SplitAt(line, separator)) {
            if (fields.size() > static_cast<std::size_t>(kColumns)) break;
            fields.emplace_back(field);
        }
    }
    return block;
}

bool PasteRunsPast(const PasteBlock& block, int column, int row) {
    // From column 49, two fields end at 49 - 1 + 2 = 50 and fit; a third would make 51.
    return column - 1 + static_cast<long>(BlockWidth(block)) > kColumns ||
           row - 1 + static_cast<long>(block.size()) > kRows;
}

Outcome PasteCells(int column, int row, const PasteBlock& block, const Feedback& feedback) {
    Outcome outcome;
    if (block.empty()) return outcome;
    const auto lastRow =
        static_cast<int>(std::min<long>(kRows, row - 1 + static_cast<long>(block.size())));
    const auto lastColumn = static_cast<int>(
        std::min<long>(kColumns, column - 1 + static_cast<long>(BlockWidth(block))));
    // Lives until the return, so it spans the cell changes and the recalculation.
    const StepRecording step(std::string("sæt ind "_cp) + CellName(column, row) + ":" +
                             CellName(lastColumn, lastRow));
    const NotingSpills noting(outcome.change);
    std::string firstCut;
    bool stored = true;
    for (int r = row; r <= lastRow && stored; ++r) {
        const std::vector<std::string>& fields = block[static_cast<std::size_t>(r - row)];
        for (int c = column; c <= lastColumn && stored; ++c) {
            const auto at = static_cast<std::size_t>(c - column);
            // A row shorter than the widest leaves the cells to its right untouched, whereas an
            // empty field deletes.
            if (at >= fields.size()) break;
            const std::string& field = fields[at];
            if (field.empty()) {
                // A position already empty is neither noted for drawing nor counted as a
                // modification.
                if (core::CellAt(c, r) == nullptr) continue;
                core::DeleteCell(c, r, true);
                outcome.change.Cell(c, r);
                MarkModified();
                continue;
            }
            if (field.size() > static_cast<std::size_t>(core::kMaxTextLength) && firstCut.empty())
                firstCut = CellName(c, r);
            // A false result ends both loops, but the recalculation and the note on cut texts
            // still follow for what was stored.
            stored = StoreEntry(c, r, field, outcome);
        }
    }
    if (sheet.autoRecalc) Recalculate(feedback, outcome.change);
    if (!firstCut.empty())
        outcome.AddNote(std::string("Tekster over 79 tegn er afkortet, første i "_cp) + firstCut + ".");
    return outcome;
}

}  // namespace operations
