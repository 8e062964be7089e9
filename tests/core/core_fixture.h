#pragma once
// Test helpers for the sheet core: a started program on the in-memory console, cells put
// straight into the sheet, keys fed to the main loop, and whole-screen comparisons.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/grid_display.h"
#include "core/key_codes.h"
#include "core/main_loop.h"
#include "core/screen_helpers.h"
#include "core/sheet.h"
#include "formula/cell_store.h"
#include "support/memory_screen.h"
#include "support/sheet_cells.h"

// Raises the used extent the way cell entry does.
inline void Extend(int column, int row) {
    if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
}

// A new cell stops any text spilling through its position from the left.
inline void Occupy(int column, int row) {
    sheet.formats[column][row] &= static_cast<std::uint8_t>(~format::kSpilled);
    ClearSpill(column + 1, row, false);
    Extend(column, row);
}

inline void PutText(int column, int row, std::string_view text) {
    ASSERT_TRUE(NewTextCell(column, row, text));
    Occupy(column, row);
    MarkSpill(column, row, false);
}

inline void PutNumber(int column, int row, Real80 value) {
    ASSERT_TRUE(NewNumberCell(column, row, value));
    Occupy(column, row);
}

// Queues key codes as the keyboard delivers them: extended keys (128 + scan code) in two steps.
inline void Press(std::initializer_list<KeyCode> codes) {
    for (KeyCode code : codes) {
        if (code >= 128)
            memory_console::QueueExtended(static_cast<std::uint8_t>(code - 128));
        else
            memory_console::QueueKey(code);
    }
}

inline void PressRepeated(KeyCode code, int times) {
    for (int i = 0; i < times; ++i) Press({code});
}

// Runs the main loop until the queued keys are used up; then Esc ends it: the loop ignores
// it, and an editor or question left open by a faulty key is cancelled instead of waiting.
inline void RunQueuedKeys() {
    memory_console::state.onEmptyQueue = [] {
        quitRequested = true;
        memory_console::QueueKey(keys::kEsc);
    };
    RunMainLoop();
    memory_console::state.onEmptyQueue = nullptr;
}

// The top line's free-memory figure: the store's free bytes right-aligned in 6 characters.
inline std::string FreeFigure() {
    std::string figure = std::to_string(CellStoreFreeBytes());
    if (figure.size() < 6) figure.insert(0, 6 - figure.size(), ' ');
    return figure;
}

struct ScreenImage {
    console::ScreenCell cells[console::kScreenHeight][console::kScreenWidth];
};

inline ScreenImage TakeScreen() {
    ScreenImage image;
    std::memcpy(image.cells, console::state.screen, sizeof image.cells);
    return image;
}

// Compares screen rows first..last cell by cell; reports the first few differences.
inline ::testing::AssertionResult SameRows(const ScreenImage& expected, const ScreenImage& actual,
                                           int first, int last) {
    int differences = 0;
    std::string report;
    for (int y = first; y <= last; ++y) {
        for (int x = 1; x <= console::kScreenWidth; ++x) {
            const auto& e = expected.cells[y - 1][x - 1];
            const auto& a = actual.cells[y - 1][x - 1];
            if (e.character == a.character && e.attribute == a.attribute) continue;
            if (++differences <= 8)
                report += "\n  at (" + std::to_string(x) + "," + std::to_string(y) +
                          "): expected '" + std::string(1, static_cast<char>(e.character)) + "'/" +
                          std::to_string(e.attribute) + ", got '" +
                          std::string(1, static_cast<char>(a.character)) + "'/" +
                          std::to_string(a.attribute);
        }
    }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " cells differ:" << report;
}

// A program started from scratch on a fresh in-memory console.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        StartMemoryConsole(options);
        StartProgram("");
    }
    void TearDown() override {
        memory_console::state.onEmptyQueue = nullptr;
        DeleteAllCells();
    }
    memory_console::Options options;
};
