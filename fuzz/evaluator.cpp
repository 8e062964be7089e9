// Random formula texts over a random sheet: EvaluateFormula, ParseCellRef and a recalculation
// pass must never crash, and never yield an infinity, a NaN or an impossible code.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/sheet.h"
#include "formula/cell_store.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Values that make interesting neighbours for formulas.
constexpr Real80 kValues[] = {0, 1, -1, 2, 0.5L, 1E9L, 1E2466L, -1E2466L, 1E4000L, 1E-4000L, 11356,
                              LDBL_MAX, -LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN};

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    console::InitConsole(memory_console::Install());
    // An error message waits for a key: there is always one.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueKey(13); };
    InitCellStore();
    ResetSheet();
    InitFormulaEngine();
}

void CheckResult(const Evaluation& e) {
    Check(e.code == 0 || e.code == 1 || e.code == 2 || e.code == 5 || e.code == 6);
    Check(std::isfinite(e.value));
    if (e.code == 0 || e.code >= 4) Check(e.value == 0);
}

// A found reference must read back as its column name and row digits.
void CheckReferences(const std::string& text) {
    for (int p = 0; p <= static_cast<int>(text.size()) + 1; ++p) {
        CellRefMatch m = ParseCellRef(text, p);
        if (!m.found) continue;
        Check(p >= 1 && m.column >= 1 && m.column <= kColumns && m.row >= 1 && m.row <= kRows);
        Check(m.length >= 2 && m.length <= 5 && p - 1 + m.length <= static_cast<int>(text.size()));
        std::string name = ColumnName(m.column);
        std::string found = UpperCaseText(text.substr(static_cast<std::size_t>(p - 1), name.size()));
        Check(found == name);
        Check(std::stoi(text.substr(static_cast<std::size_t>(p - 1) + name.size(),
                                    static_cast<std::size_t>(m.length) - name.size())) == m.row);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    FuzzedDataProvider input(data, size);
    std::vector<std::pair<int, int>> placed;
    int cells = input.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < cells; ++i) {
        int column = input.ConsumeIntegralInRange(1, 4);  // mostly near A1 where formulas look
        if (input.ConsumeBool()) column = input.ConsumeIntegralInRange(1, kColumns);
        int row = input.ConsumeIntegralInRange(1, 5);
        if (input.ConsumeBool()) row = input.ConsumeIntegralInRange(1, kRows);
        if (sheet.cells[column][row] != nullptr) continue;
        int kind = input.ConsumeIntegralInRange(0, 3);
        Real80 value = kValues[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kValues) - 1)];
        if (input.ConsumeBool()) {  // any ten bytes, as a damaged sheet file may hold
            std::uint8_t raw[10]{};
            std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(10);
            if (!bytes.empty()) std::memcpy(raw, bytes.data(), bytes.size());
            value = Real80FromBytes(raw);
        }
        bool created = false;
        if (kind == 0) created = NewTextCell(column, row, input.ConsumeRandomLengthString(20));
        if (kind == 1) created = NewNumberCell(column, row, value);
        if (kind >= 2) {
            std::string text = UpperCaseText(input.ConsumeRandomLengthString(kMaxTextLength));
            if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
            created = NewFormulaCell(column, row, text, value);
        }
        if (!created) continue;
        SetRecordStatus(sheet.cells[column][row], input.ConsumeBool() ? 1 : 0);
        placed.emplace_back(column, row);
        if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
        if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
    }

    std::string formula = input.ConsumeRemainingBytesAsString();
    Evaluation first = EvaluateFormula(formula);
    CheckResult(first);
    // Only the first 79 characters count, and the letter case does not.
    Evaluation again = EvaluateFormula(UpperCaseText(formula.substr(0, kMaxTextLength)));
    Check(again.code == first.code);
    Check(std::memcmp(&again.value, &first.value, 10) == 0);
    CheckReferences(formula);

    if (!placed.empty()) {
        RecalculateSheet();
        for (auto [column, row] : placed) {
            const CellRecord* record = sheet.cells[column][row];
            if (RecordKind(record) == FormulaCell) Check(std::isfinite(RecordValue(record)));
        }
    }

    for (auto [column, row] : placed) {
        ReleaseCellRecord(sheet.cells[column][row]);
        sheet.cells[column][row] = nullptr;
    }
    sheet.lastColumn = sheet.lastRow = 1;
    return 0;
}
