// The recalculation's phases one at a time, for counting their instructions under callgrind
// (bench/count_instructions.sh) and for quick times without it:
//   bench_pass_instructions [SHEET PHASE]
// SHEET: mixed, range_abs_sqrt, column_sums, simple_references; PHASE: first (one pass that
// compiles every formula), load (the file image read into an empty sheet, as at the program's
// start, and that first pass),
// steady (ten later passes, after a first one outside the count). Without arguments every
// phase of every sheet is timed, medians of 21 runs.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/sheet_file.h"
#include "formula/recalc.h"
#include "recalc_sheets.h"
#include "screen/grid_display.h"
#include "screen/screen_start.h"

namespace {

constexpr int kSteadyPasses = 10;

struct SheetKind {
    const char* name;
    bench_sheets::Maker maker;
    int firstFormulaColumn;
};

const SheetKind kSheets[] = {
    {"mixed", bench_sheets::MixedFormula, 1},
    {"range_abs_sqrt", bench_sheets::RangeAbsSqrtFormula, 1},
    {"column_sums", bench_formulas::ColumnSumFormula, 2},
    {"simple_references", bench_formulas::SimpleReferenceFormula, 2},
};

std::vector<std::uint8_t> image;

// The sheet made afresh from the fixed seed, so that every phase and every run sees the same
// formulas, and its file image; for the load, the sheet is emptied again afterwards.
void MakeSheet(const SheetKind& kind, bool report, bool empty = false) {
    bench_formulas::generator.seed(1);
    bench_sheets::FillSheet(kind.maker, kind.firstFormulaColumn, report);
    const std::string bytes = commands::sheet_file::EncodeSheet();
    image.assign(bytes.begin(), bytes.end());
    if (!empty) return;
    core::ReleaseAllCells();
    core::ResetSheet();
    formula::DropCompiledFormulas();
}

// The phases callgrind counts by name.
[[gnu::noinline]] void MeasuredFirstPass() {
    formula::RecalculateSheet();
}
[[gnu::noinline]] void MeasuredLoadAndFirstPass() {
    if (!commands::sheet_file::LoadSheetImage(image)) std::abort();
    formula::RecalculateSheet();
}
[[gnu::noinline]] void MeasuredSteadyPasses() {
    for (int pass = 0; pass < kSteadyPasses; ++pass) formula::RecalculateSheet();
}

void RunPhase(const SheetKind& kind, const std::string& phase, bool report) {
    MakeSheet(kind, report, phase == "load");
    if (phase == "first") {
        MeasuredFirstPass();
    } else if (phase == "load") {
        MeasuredLoadAndFirstPass();
    } else {
        formula::RecalculateSheet();
        MeasuredSteadyPasses();
    }
}

double CpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median CPU time of the phase alone over 21 runs, in ms (a steady figure is per pass).
double MedianTime(const SheetKind& kind, const std::string& phase) {
    std::vector<double> times;
    for (int run = 0; run < 21; ++run) {
        MakeSheet(kind, false, phase == "load");
        if (phase == "steady") formula::RecalculateSheet();
        const double start = CpuMilliseconds();
        if (phase == "first") MeasuredFirstPass();
        if (phase == "load") MeasuredLoadAndFirstPass();
        if (phase == "steady") MeasuredSteadyPasses();
        const double spent = CpuMilliseconds() - start;
        times.push_back(phase == "steady" ? spent / kSteadyPasses : spent);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench_sheets::Start();
    screen::InitScreenHelpers();
    screen::LayoutColumnsFromFirst();
    if (argc == 3) {
        for (const SheetKind& kind : kSheets)
            if (std::strcmp(kind.name, argv[1]) == 0) {
                RunPhase(kind, argv[2], true);
                return 0;
            }
        std::fprintf(stderr, "unknown sheet %s\n", argv[1]);
        return 2;
    }
    std::printf("%-18s %12s %12s %12s   (CPU ms, medians of 21)\n", "sheet", "first pass",
                "load+first", "later pass");
    for (const SheetKind& kind : kSheets)
        std::printf("%-18s %12.3f %12.3f %12.3f\n", kind.name, MedianTime(kind, "first"),
                    MedianTime(kind, "load"), MedianTime(kind, "steady"));
    return 0;
}
