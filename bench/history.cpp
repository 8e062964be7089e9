// The undo history on a full sheet of 5,000 random formulas of up to 79 characters: what one
// step of each kind costs in time (the operation with its recording) and in memory (the
// counter "bytes": what the history holds for it), and the undo of it.
#include "operations/history.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cell_store.h"
#include "core/sheet.h"
#include "operations/cell_operations.h"
#include "operations/copy_operation.h"
#include "operations/line_operations.h"
#include "operations/sheet_image.h"
#include "operations/sheet_operations.h"
#include "random_formulas.h"

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

using bench_formulas::SheetFormulas;

// The filled part is one column or row short for the inserts, which need a free line at the edge.
// The step is a plain function pointer, so the lambdas in the table can't capture anything.
struct Kind {
    const char* name;
    int columns, rows;  // the part of the sheet filled
    void (*step)();
};

// Built on the first call and kept until exit. Building it wipes the sheet and the history, so it
// has to be done before a benchmark fills the sheet; a first call from within the LoadSheet step
// would also be counted in that step's time.
const std::vector<std::uint8_t>& SheetImage() {
    static const std::vector<std::uint8_t> image = [] {
        const std::vector<std::string>& formulas = SheetFormulas();
        operations::StartAfresh();
        // The formulas are taken column by column: with 100 rows, cell (2, 1) gets index 100 and
        // cell (50, 100) index 4999.
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r)
                core::NewFormulaCell(
                    c, r, formulas[static_cast<std::size_t>((c - 1) * kRows + r - 1)], 0);
        sheet.lastColumn = kColumns;
        sheet.lastRow = kRows;
        const std::string bytes = operations::EncodeSheet();
        operations::StartAfresh();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

// The benchmarks pick entries by index, and BM_HundredLineSteps uses entry 7, InsertRow1,
// directly; an entry added or moved before it changes what that one runs on.
const Kind kKinds[] = {
    {"EnterNumber", kColumns, kRows,
     [] { operations::EnterCell(25, 50, "7", operations::Entry::kTyped, {}); }},
    {"DeleteCell", kColumns, kRows, [] { operations::DeleteCell(25, 50, {}); }},
    {"FormatAll", kColumns, kRows, [] { operations::FormatRange(1, 1, kColumns, kRows, 0x24); }},
    {"ColumnWidth", kColumns, kRows, [] { operations::SetColumnWidth(3, 20); }},
    {"CopyDown", kColumns, kRows,
     [] {
         // The complement of 0 sets every bit of the selection.
         operations::CopyFormula(2, 1, formula::CopyDirection::Down, kRows,
                                 ~formula::AdjustSelection{0}, {});
     }},
    {"InsertColumnA", kColumns - 1, kRows, [] { operations::InsertColumn(1, {}); }},
    {"DeleteColumnA", kColumns, kRows, [] { operations::DeleteColumn(1, {}); }},
    {"InsertRow1", kColumns, kRows - 1, [] { operations::InsertRow(1, {}); }},
    {"DeleteRow1", kColumns, kRows, [] { operations::DeleteRow(1, {}); }},
    {"ClearSheet", kColumns, kRows, [] { operations::ClearSheet(); }},
    {"LoadSheet", kColumns, kRows,
     [] { operations::LoadSheet(SheetImage(), operations::Loaded::kAsSaved); }},
};

// Fills through core and not through operations, so the filling itself adds no undo step. The
// index uses kRows even when fewer rows are filled, so a cell has the same formula for every kind.
// The values c + r differ from the zeros in SheetImage.
void PutFormulas(const Kind& kind) {
    const std::vector<std::string>& formulas = SheetFormulas();
    operations::StartAfresh();
    for (int c = 1; c <= kind.columns; ++c)
        for (int r = 1; r <= kind.rows; ++r)
            if (!core::NewFormulaCell(
                    c, r, formulas[static_cast<std::size_t>((c - 1) * kRows + r - 1)], c + r))
                std::abort();
    sheet.lastColumn = static_cast<std::uint16_t>(kind.columns);
    sheet.lastRow = static_cast<std::uint16_t>(kind.rows);
}

// One step of the kind: its time, and the bytes the history keeps for it.
void BM_Step(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    // Called only to have the image built before the first fill.
    SheetImage();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutFormulas(kind);
        state.ResumeTiming();
        kind.step();
        state.PauseTiming();
        bytes = operations::HistoryBytes();
        // Anything but one step would make the byte count that of something else than this kind,
        // so the run stops.
        if (operations::UndoSteps() != 1) std::abort();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    operations::StartAfresh();
}
// DenseRange includes its upper end, hence the size less one.
BENCHMARK(BM_Step)->DenseRange(0, std::size(kKinds) - 1)->Unit(benchmark::kMillisecond);

// Undoing that step.
void BM_Undo(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    SheetImage();
    for (auto _ : state) {
        state.PauseTiming();
        PutFormulas(kind);
        kind.step();
        state.ResumeTiming();
        // Only the undo is timed; the refill and the step before it run while the timer is paused.
        operations::Undo();
    }
    operations::StartAfresh();
}
BENCHMARK(BM_Undo)->DenseRange(0, std::size(kKinds) - 1)->Unit(benchmark::kMillisecond);

// A full history: 100 steps inserting and deleting row 1 in turn on the full sheet.
void BM_HundredLineSteps(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // This kind fills 99 rows, which leaves room for the insert.
        PutFormulas(kKinds[7]);
        state.ResumeTiming();
        // Fifty pairs make the 100 steps. Each delete takes away the blank row just inserted, so
        // every pair starts again from 99 filled rows and the insert always has room.
        for (int i = 0; i < 50; ++i) {
            operations::InsertRow(1, {});
            operations::DeleteRow(1, {});
        }
        bytes = operations::HistoryBytes();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    operations::StartAfresh();
}
// Fixed at one iteration, so the time reported is that of a single run of 100 steps.
BENCHMARK(BM_HundredLineSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
