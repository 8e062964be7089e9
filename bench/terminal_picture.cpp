// One full-screen update of the 720 x 344 board picture in the terminal: sixel, kitty and
// braille, for windows that take it at 1:1, at 2:3, and (braille) at full resolution or
// reduced to 80 x 25. Two pictures take turns so that every update has changes. The bytes a
// terminal gets per update are reported as the counter "bytes".
#include "console/terminal_picture.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "terminal_file.h"

namespace terminal_graphics = console::terminal_graphics;

namespace {

using terminal_graphics::PictureKind;

// A chart-like picture: a frame, axes, a circle and a sine-like polyline, shifted by offset.
std::vector<std::uint8_t> Board(int offset) {
    std::vector<std::uint8_t> rows(90 * 344, 0);
    auto set = [&](int x, int y) {
        if (x >= 0 && x < 720 && y >= 0 && y < 344) rows[y * 90 + x / 8] |= 0x80 >> (x % 8);
    };
    for (int x = 0; x < 720; ++x) {
        set(x, 0);
        set(x, 343);
        set(x, 300);
        set(x, 172 + ((x + offset) % 120 < 60 ? (x + offset) % 60 : 60 - (x + offset) % 60));
    }
    for (int y = 0; y < 344; ++y) {
        set(0, y);
        set(719, y);
        set(40, y);
    }
    for (int a = 0; a < 3600; ++a) {
        const int dx = (a * 7 + offset) % 200 - 100;
        const int dy2 = 100 * 100 - dx * dx;
        int dy = 0;
        while ((dy + 1) * (dy + 1) <= dy2) ++dy;
        set(360 + dx, 172 + dy * 10 / 13);
        set(360 + dx, 172 - dy * 10 / 13);
    }
    return rows;
}

const std::vector<std::uint8_t>& Picture(int which) {
    static const std::vector<std::uint8_t> pictures[2] = {Board(0), Board(17)};
    return pictures[which & 1];
}

// The worst case: every pixel at random.
const std::vector<std::uint8_t>& Noise(int which) {
    static const std::vector<std::vector<std::uint8_t>> pictures = [] {
        std::vector<std::vector<std::uint8_t>> made(2, std::vector<std::uint8_t>(90 * 344));
        std::uint32_t seed = 1;
        for (auto& picture : made)
            for (auto& byte : picture) {
                seed = seed * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t>(seed >> 24);
            }
        return made;
    }();
    return pictures[which & 1];
}

// Lays out (encodes) the picture for the window, as the back-end does for each new picture.
void MeasureLayout(benchmark::State& state, PictureKind kind, terminal_graphics::TerminalRoom room,
                   const std::vector<std::uint8_t>& (*picture)(int) = Picture) {
    long long bytes = 0;
    int which = 0;
    for (auto _ : state) {
        const terminal_graphics::PictureScreen screen =
            terminal_graphics::LayOutPicture({picture(which++).data(), 720, 344}, kind, room);
        if (kind == PictureKind::kBraille) {
            // The characters as UTF-8, as they would go out.
            std::string text;
            text.reserve(static_cast<std::size_t>(screen.braille.columnCount) *
                         screen.braille.rowCount * 3);
            for (std::uint8_t mask : screen.braille.masks)
                terminal_graphics::AppendBrailleUtf8(mask, text);
            bytes += static_cast<long long>(text.size());
            benchmark::DoNotOptimize(text.data());
        } else {
            const std::string out = terminal_graphics::ImageBytes(screen);
            bytes += static_cast<long long>(out.size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Cells of 10 x 20 pixels: 80 x 25 takes the board at 1:1, 160 x 60 at 2:3.
void BM_Sixel1x1(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kSixel, {80, 25, 10, 20});
}
BENCHMARK(BM_Sixel1x1);
void BM_Sixel2x3(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kSixel, {160, 60, 10, 20});
}
BENCHMARK(BM_Sixel2x3);
void BM_Kitty1x1(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kKitty, {80, 25, 10, 20});
}
BENCHMARK(BM_Kitty1x1);
void BM_Kitty2x3(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kKitty, {160, 60, 10, 20});
}
BENCHMARK(BM_Kitty2x3);
void BM_Sixel1x1Noise(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kSixel, {80, 25, 10, 20}, Noise);
}
BENCHMARK(BM_Sixel1x1Noise);
void BM_Kitty1x1Noise(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kKitty, {80, 25, 10, 20}, Noise);
}
BENCHMARK(BM_Kitty1x1Noise);
void BM_BrailleFull(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kBraille, {360, 87, 0, 0});
}
BENCHMARK(BM_BrailleFull);
void BM_BrailleReduced80x25(benchmark::State& state) {
    MeasureLayout(state, PictureKind::kBraille, {80, 25, 0, 0});
}
BENCHMARK(BM_BrailleReduced80x25);

// A key typed in a dialog field: the board with a field's text that takes one more character
// each time (its glyph cell changes, and the text cell of a reduced picture), laid out as the
// back-end does and only the changed parts of the image encoded.
void MeasureKeyInAField(benchmark::State& state, PictureKind kind,
                        terminal_graphics::TerminalRoom room) {
    std::vector<std::uint8_t> pictures[2] = {Board(0), Board(0)};
    for (int y = 160; y < 168; ++y) pictures[1][y * 90 + 45] = 0x7E;  // the typed glyph's cell
    std::vector<console::PictureText> texts[2];
    for (int i = 0; i < 2; ++i) {
        console::PictureText field;
        field.x = 328;
        field.y = 160;
        field.text = i == 0 ? "A" : "A4";
        field.looks.assign(field.text.size(), console::kTextInverted);
        field.flows = true;
        texts[i] = {field};
    }
    terminal_graphics::PictureScreen shown =
        terminal_graphics::LayOutPicture({pictures[0].data(), 720, 344}, kind, room, texts[0]);
    long long bytes = 0;
    int which = 1;
    for (auto _ : state) {
        terminal_graphics::PictureScreen next = terminal_graphics::LayOutPicture(
            {pictures[which].data(), 720, 344}, kind, room, texts[which]);
        std::string out;
        for (const terminal_graphics::CellArea& area :
             terminal_graphics::AreasOf(terminal_graphics::ChangedCells(
                 shown.pixels, next.pixels, next.cellWidth, next.cellHeight)))
            out += terminal_graphics::PartBytes(next, area);
        bytes += static_cast<long long>(out.size());
        benchmark::DoNotOptimize(out.data());
        shown = std::move(next);
        which ^= 1;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Cells of 6 x 13 (xterm's default font): 80 x 25 reduces the board; 10 x 20 takes it at 1:1.
void BM_SixelKeyInAFieldReduced(benchmark::State& state) {
    MeasureKeyInAField(state, PictureKind::kSixel, {80, 25, 6, 13});
}
BENCHMARK(BM_SixelKeyInAFieldReduced);
void BM_SixelKeyInAField1x1(benchmark::State& state) {
    MeasureKeyInAField(state, PictureKind::kSixel, {80, 25, 10, 20});
}
BENCHMARK(BM_SixelKeyInAField1x1);
void BM_KittyKeyInAFieldReduced(benchmark::State& state) {
    MeasureKeyInAField(state, PictureKind::kKitty, {80, 25, 6, 13});
}
BENCHMARK(BM_KittyKeyInAFieldReduced);
void BM_KittyKeyInAField1x1(benchmark::State& state) {
    MeasureKeyInAField(state, PictureKind::kKitty, {80, 25, 10, 20});
}
BENCHMARK(BM_KittyKeyInAField1x1);

// Braille through the terminal back-end (ncurses) into a file: 360 x 87 characters, full
// resolution, only the changed characters sent.
void BM_BrailleThroughTheBackend(benchmark::State& state) {
    int outputFd = -1;
    if (!bench::StartTerminalOnFile(87, 360, outputFd)) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    const console::ConsoleBackend* backend = console::state.backend;
    long long bytes = 0;
    std::uint64_t generation = 0;
    for (auto _ : state) {
        bench::ForgetOutput(outputFd);
        ++generation;
        backend->presentPicture(
            {Picture(static_cast<int>(generation)).data(), 720, 344, generation});
        bytes += ::lseek(outputFd, 0, SEEK_CUR);
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    console::CloseConsole();
    ::close(outputFd);
}
BENCHMARK(BM_BrailleThroughTheBackend);

}  // namespace

BENCHMARK_MAIN();
