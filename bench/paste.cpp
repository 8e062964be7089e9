// Pasting: the decoding of a paste of 1 MiB as the terminal sends it in pieces of 4 KiB, and a
// paste of a whole sheet (50 x 100 fields, numbers and formulas referring to the row above)
// with its recalculation and its undo step (the counter "bytes": what the history holds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/terminal_keys.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "operations/history.h"
#include "operations/paste_operation.h"

namespace {

using core::kColumns;
using core::kRows;

// A new decoder and key list each round keep one round's paste from piling up on the last. A line
// is 272 bytes in UTF-8, so the 4096-byte cuts fall at shifting places in it: the seventh cut
// lands between the two bytes of an "å".
void DecodePaste(benchmark::State& state) {
    std::string line;
    for (int c = 0; c < 10; ++c) line += "12345.678\tTekst med æøå\t";
    line += "\r\n";
    // The size tested includes this opening mark, and only whole lines are added, so the loop can
    // overshoot the limit by less than one line.
    std::string bytes = "\x1b[200~";
    while (bytes.size() < console::terminal_console::kMaxPasteBytes) bytes += line;
    bytes += "\x1b[201~";
    for (auto _ : state) {
        console::terminal_console::KeyDecoder decoder;
        std::vector<console::RawKey> keys;
        // substr shortens the last piece to what is left, so the closing mark needs no case of its
        // own.
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            console::terminal_console::DecodeKeys(decoder, std::string_view(bytes).substr(at, 4096),
                                                  keys);
        // front() needs an event to be there, so this relies on the closing mark having completed
        // the paste.
        benchmark::DoNotOptimize(decoder.events.front().paste.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodePaste)->Unit(benchmark::kMillisecond);

void PasteWholeSheet(benchmark::State& state) {
    std::string text;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            if (c > 1) text += '\t';
            // Row 1 holds the column numbers and ends each chain of references: C4 gets "C3+1",
            // which comes to 6 by way of C3 = 5, C2 = 4 and C1 = 3.
            text += r == 1 ? std::to_string(c) : core::ColumnName(c) + std::to_string(r - 1) + "+1";
        }
        text += '\n';
    }
    // Split once before the loop, so the timed part starts from ready fields.
    const operations::PasteBlock block = operations::SplitPaste(text);
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        operations::StartAfresh();
        state.ResumeTiming();
        operations::PasteCells(1, 1, block, {});
        state.PauseTiming();
        // Read while the timer is stopped and before the next round's StartAfresh, so the figure
        // belongs to the paste just made.
        bytes = operations::HistoryBytes();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    operations::StartAfresh();
}
BENCHMARK(PasteWholeSheet)->Unit(benchmark::kMillisecond);

// The fields are plain numbers (row 3, column 4 holds 12). Each Undo needs a paste to take back,
// so that paste is made anew while the timer is stopped.
void UndoWholeSheetPaste(benchmark::State& state) {
    std::string text;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) text += (c > 1 ? "\t" : "") + std::to_string(r * c);
        text += '\n';
    }
    const operations::PasteBlock block = operations::SplitPaste(text);
    for (auto _ : state) {
        state.PauseTiming();
        operations::StartAfresh();
        operations::PasteCells(1, 1, block, {});
        state.ResumeTiming();
        operations::Undo();
    }
    operations::StartAfresh();
}
BENCHMARK(UndoWholeSheetPaste)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
