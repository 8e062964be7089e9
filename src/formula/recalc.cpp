// One recalculation pass: every formula cell is evaluated once, column by column and top to
// bottom, so a formula sees the new values of those before it and the old values of those
// after it.
//
// Each formula is compiled once and the compiled form kept by the cell's position, beside the
// text it was made from: a position whose text differs (a new entry, a rewritten reference, a
// cell moved in from elsewhere) is compiled anew, so the form always belongs to the text the
// cell holds. The forms live outside the cell store and do not count in its figure; without
// memory for one, the text is evaluated directly.
#include "formula/recalc.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/sheet.h"
#include "formula/evaluator.h"

namespace formula {

using core::CellRecord;
using core::kColumns;
using core::kRows;
using core::SetRecordStatus;
using core::sheet;

namespace {

std::unique_ptr<CompiledFormula> compiled[kColumns + 1][kRows + 1];
// The values references read during a pass: taken from the sheet at its start and kept up to
// date with every result the pass writes.
CellValues passValues;

// Whether the kept text is the formula's, compared a word at a time (the last word
// overlapping the one before it), without a call.
bool SameText(const std::string& kept, std::string_view formula) {
    const std::size_t n = formula.size();
    if (kept.size() != n) return false;
    const char* a = kept.data();
    const char* b = formula.data();
    if (n < 4) {  // positions 0, n / 2 and n - 1 cover every byte
        if (n == 0) return true;
        return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
    }
    if (n < 8) {
        auto half = [](const char* p) {
            std::uint32_t w;
            std::memcpy(&w, p, 4);
            return w;
        };
        return ((half(a) ^ half(b)) | (half(a + n - 4) ^ half(b + n - 4))) == 0;
    }
    auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    std::uint64_t differ = word(a + n - 8) ^ word(b + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) differ |= word(a + i) ^ word(b + i);
    return differ == 0;
}

// The compiled form of the formula at the position, made anew when its text changed; null
// when there is no memory for it.
const CompiledFormula* CompiledFor(int column, int row, std::string_view formula) {
    std::unique_ptr<CompiledFormula>& slot = compiled[column][row];
    if (slot != nullptr && SameText(slot->text, formula)) return slot.get();
    if (slot == nullptr) slot.reset(new (std::nothrow) CompiledFormula);
    if (slot == nullptr || !CompileFormula(formula, *slot)) return nullptr;
    return slot.get();
}

void StoreInRecord(CellRecord* record, const core::Real80& value, EvalCode code) {
    core::SetRecordValue(record, value);
    SetRecordStatus(record, code >= 4 ? 1 : 0);
}

}  // namespace

void RecalculateSheet(void (*onStackOverflow)()) {
    constexpr int kAhead = 4;
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    LoadCellValues(passValues);
    // A compiled result is copied from the values into its record only at the next formula:
    // its bytes are read back well after the value was stored.
    CellRecord* pendingRecord = nullptr;
    const core::Real80* pendingValue = nullptr;
    EvalCode pendingCode = 0;
    auto flush = [&] {
        if (pendingRecord != nullptr) StoreInRecord(pendingRecord, *pendingValue, pendingCode);
        pendingRecord = nullptr;
    };
    for (int column = 1; column <= lastColumn; ++column) {
        for (int row = 1; row <= lastRow; ++row) {
            // The compiled forms a few rows on, and the steps of the one two rows on, are fetched
            // into the cache ahead of their turn.
            if (row + kAhead <= kRows) __builtin_prefetch(compiled[column][row + kAhead].get());
            if (row + 2 <= kRows && compiled[column][row + 2] != nullptr)
                __builtin_prefetch(compiled[column][row + 2]->ops.data());
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            // The formula text is read in place: a length byte at offset 12, then the text.
            const std::uint8_t* bytes = core::RecordBytes(record);
            std::string_view formula(reinterpret_cast<const char*>(bytes + 13), bytes[12]);
            const CompiledFormula* program = CompiledFor(column, row, formula);
            if (program == nullptr) {
                flush();
                const Evaluation result = EvaluateFormula(formula);
                if (result.stackOverflow && onStackOverflow != nullptr) onStackOverflow();
                core::SetRecordValue(record, result.value);
                SetRecordStatus(record, result.code >= 4 ? 1 : 0);
                StoreCellValue(passValues, column, row, result);
                continue;
            }
            const EvalCode code = RunCompiledCell(*program, passValues, column, row);
            flush();
            pendingRecord = record;
            pendingValue = &passValues.value[column][row];
            pendingCode = code;
            if (code == 0 && program->stackOverflow && onStackOverflow != nullptr) {
                flush();
                onStackOverflow();
            }
        }
    }
    flush();
}

void RecalculateSheetFromTexts() {
    const int lastColumn = sheet.lastColumn < kColumns ? sheet.lastColumn : kColumns;
    const int lastRow = sheet.lastRow < kRows ? sheet.lastRow : kRows;
    for (int column = 1; column <= lastColumn; ++column)
        for (int row = 1; row <= lastRow; ++row) {
            CellRecord* record = sheet.cells[column][row];
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            const Evaluation result = EvaluateFormula(core::RecordText(record));
            core::SetRecordValue(record, result.value);
            SetRecordStatus(record, result.code >= 4 ? 1 : 0);
        }
}

void DropCompiledFormulas() {
    for (auto& column : compiled)
        for (auto& slot : column) slot.reset();
}

}  // namespace formula
