// Time of CellDisplayText for typical and extreme cell contents.
#include "formula/cell_format.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "console/cp865.h"
#include "core/cell_store.h"
#include "support/real80_literal.h"

using console::operator""_cp;

using formula::CellDisplayText;
using formula::DisplayMode;

using core::DeleteCell;
using core::InitCellStore;
using core::kColumns;
using core::kRows;
using core::NewNumberCell;
using core::NewTextCell;
using core::ReleaseCellRecord;
using core::ResetSheet;
using core::sheet;

namespace {

// The format goes into sheet.formats and not into the record, since NewNumberCell takes only a
// position and a value. Both follow ResetSheet, so that nothing set here is cleared again.
void PrepareNumber(core::Real80 value, core::CellFormat cellFormat) {
    InitCellStore();
    ResetSheet();
    sheet.formats[1][1] = cellFormat;
    NewNumberCell(1, 1, value);
}

// Set-up and deletion stay outside the loop, so only the rendering is timed. The library may call
// a benchmark several times while it looks for an iteration count, so the body has to work from
// the start each time.
void RenderNumber(benchmark::State& state, core::Real80 value, core::CellFormat cellFormat,
                  DisplayMode mode) {
    PrepareNumber(value, cellFormat);
    // The text is otherwise unused; DoNotOptimize keeps the compiler from dropping the work that
    // makes it.
    for (auto _ : state) benchmark::DoNotOptimize(CellDisplayText(1, 1, mode));
    DeleteCell(1, 1, false);
}

// The baseline: the cases that share format 0x42 and Grid mode differ from it only in their value.
void BM_Typical(benchmark::State& state) {
    RenderNumber(state, 3.14159_r80, 0x42, DisplayMode::Grid);
}
void BM_Integer(benchmark::State& state) {
    RenderNumber(state, 1234, 0x40, DisplayMode::Grid);
}
void BM_Thousands(benchmark::State& state) {
    RenderNumber(state, 1234567.891_r80, 0x62, DisplayMode::Grid);
}
void BM_Exponent(benchmark::State& state) {
    RenderNumber(state, 0.00042_r80, 0x52, DisplayMode::Grid);
}
// The left operand is already a Real80, so the division is done in that type. Two thirds has no
// finite binary form, so the value uses the full precision.
void BM_StatusMode(benchmark::State& state) {
    RenderNumber(state, 2.0_r80 / 3, 0x42, DisplayMode::Status);
}
// The value lies between 2^63 (about 9.22e18) and 2^64 (about 1.84e19) and is odd, so it needs all
// 64 bits of the significand; a double with its 53 would round it.
void BM_Full64BitInteger(benchmark::State& state) {
    RenderNumber(state, 12345678901234567891.0_r80, 0x40, DisplayMode::Grid);
}
void BM_Just1E36(benchmark::State& state) {
    RenderNumber(state, 1e36_r80, 0x42, DisplayMode::Grid);
}
void BM_Largest(benchmark::State& state) {
    RenderNumber(state, -core::kReal80Max, 0x42, DisplayMode::Grid);
}
void BM_SmallestSubnormal(benchmark::State& state) {
    RenderNumber(state, core::kReal80TrueMin, 0x52, DisplayMode::Grid);
}
void BM_TinyFixed(benchmark::State& state) {
    RenderNumber(state, 1e-300_r80, 0x42, DisplayMode::Grid);
}

void BM_Text(benchmark::State& state) {
    InitCellStore();
    ResetSheet();
    NewTextCell(1, 1, "Omsætning i alt"_cp);
    for (auto _ : state) benchmark::DoNotOptimize(CellDisplayText(1, 1, DisplayMode::Grid));
    DeleteCell(1, 1, false);
}

// The text is stored in column 1, but the position rendered is column 3 of the same row, where no
// record was made. MarkSpill comes after NewTextCell because it works on the cell just stored.
void BM_SpilledText(benchmark::State& state) {
    InitCellStore();
    ResetSheet();
    NewTextCell(1, 1, "En tekst der er meget længere end sin kolonne"_cp);
    core::MarkSpill(1, 1, false);
    for (auto _ : state) benchmark::DoNotOptimize(CellDisplayText(3, 1, DisplayMode::Grid));
    DeleteCell(1, 1, false);
}

void BM_Empty(benchmark::State& state) {
    InitCellStore();
    ResetSheet();
    for (auto _ : state) benchmark::DoNotOptimize(CellDisplayText(5, 5, DisplayMode::Grid));
}

// The slots are cleared by hand because ReleaseCellRecord is given the pointer, not the position;
// a slot left set would be released a second time later. After BM_StoreCompaction half the slots
// are already null, so this relies on a null record being accepted.
void EmptyStore() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            ReleaseCellRecord(sheet.cells[c][r]);
            sheet.cells[c][r] = nullptr;
        }
}

// The cell store: a full sheet of the largest records created and released.
void BM_StoreFillEmpty(benchmark::State& state) {
    InitCellStore();
    ResetSheet();
    // Built once outside the loop, so that making the string is not part of the time.
    const std::string text(79, 'x');
    for (auto _ : state) {
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r) core::NewFormulaCell(c, r, text, 1);
        EmptyStore();
    }
}

// The cell store: a full sheet of mixed records created, then every second one replaced by a
// number (first fit into the gaps), then all released.
void BM_StoreFillReplaceEmpty(benchmark::State& state) {
    InitCellStore();
    ResetSheet();
    const std::string text(40, 'x');
    for (auto _ : state) {
        // The text lengths vary from 0 to 40: substr stops at the end of the 40 characters. Cell
        // (3, 5) gets 15, cell (7, 11) asks for 77 and gets 40, and cell (1, 80) gets an empty
        // text.
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r)
                core::NewFormulaCell(c, r, text.substr(0, (c * r) % 80), 1);
        // The first row alternates with the column: column 1 replaces rows 2, 4, 6 and column 2
        // rows 1, 3, 5, which gives a checkerboard.
        for (int c = 1; c <= kColumns; ++c)
            for (int r = c % 2 + 1; r <= kRows; r += 2) {
                // Released before the number is made, so that its gap is there to be reused.
                ReleaseCellRecord(sheet.cells[c][r]);
                NewNumberCell(c, r, 2);
            }
        EmptyStore();
    }
}

// The cell store: a full sheet of numbers in a store with no other room, every second one
// deleted, then one record larger than every hole: all 2,500 remaining records move together.
void BM_StoreCompaction(benchmark::State& state) {
    ResetSheet();
    for (auto _ : state) {
        state.PauseTiming();
        // Twelve for each of 5,000 numbers, 60,000 in all, which the fill uses up. EmptyStore
        // ended the previous pass, so no slot still points to a record when the store is set up
        // again.
        InitCellStore(5000 * 12);
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r) NewNumberCell(c, r, r);
        // Odd rows go and even rows stay. Each column ends on a kept row, 100, so the hole at row
        // 1 of the next column does not join another. Cell (1, 1) is among those emptied and takes
        // the text below.
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; r += 2) {
                ReleaseCellRecord(sheet.cells[c][r]);
                sheet.cells[c][r] = nullptr;
            }
        state.ResumeTiming();
        // The only timed call. A false result means that the store made no room, and the run is
        // then reported as an error instead of as a time.
        if (!NewTextCell(1, 1, std::string(20, 'x'))) state.SkipWithError("no compaction");
        state.PauseTiming();
        EmptyStore();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_StoreFillEmpty);
BENCHMARK(BM_StoreFillReplaceEmpty);
BENCHMARK(BM_Typical);
BENCHMARK(BM_Integer);
BENCHMARK(BM_Thousands);
BENCHMARK(BM_Exponent);
BENCHMARK(BM_StatusMode);
BENCHMARK(BM_Full64BitInteger);
BENCHMARK(BM_Just1E36);
BENCHMARK(BM_Largest);
BENCHMARK(BM_SmallestSubnormal);
BENCHMARK(BM_TinyFixed);
BENCHMARK(BM_Text);
BENCHMARK(BM_SpilledText);
BENCHMARK(BM_Empty);
BENCHMARK(BM_StoreCompaction);
BENCHMARK_MAIN();
