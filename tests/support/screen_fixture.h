#pragma once
// Test helpers for the sheet screen: the program's start-up steps up to the drawn sheet screen
// on the in-memory console, queued keys, and screen images compared cell by cell.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/key_codes.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"
#include "support/memory_screen.h"
#include "support/sheet_cells.h"

// Queues key codes as the keyboard delivers them: extended keys (128 + scan code) in two steps.
inline void Press(std::initializer_list<core::KeyCode> codes) {
    for (core::KeyCode code : codes) {
        if (code >= 128)
            console::memory_console::QueueExtended(static_cast<std::uint8_t>(code - 128));
        else
            console::memory_console::QueueKey(code);
    }
}

inline void PressRepeated(core::KeyCode code, int times) {
    for (int i = 0; i < times; ++i) Press({code});
}

struct ScreenImage {
    console::ScreenCells cells;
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

// An expected screen, painted from the layout's description.
struct Painter {
    ScreenImage image{};
    void Paint(int x, int y, std::string_view text, std::uint8_t color) {
        for (char c : text) {
            image.cells[y - 1][x - 1] = {static_cast<std::uint8_t>(c), color};
            ++x;
        }
    }
    void Fill(int x1, int x2, int y, std::uint8_t color) {
        Paint(x1, y, std::string(static_cast<std::size_t>(x2 - x1 + 1), ' '), color);
    }
};

// Draws the window the sheet holds from scratch over a screen full of junk, and highlights the
// cursor as the main loop does.
inline ScreenImage FreshRedraw() {
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {'?', 0x5C};
    screen::DrawColumnHeaders();
    screen::DrawRowHeaders();
    screen::DrawGrid(false);
    screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
    return TakeScreen();
}

// The sheet screen started from scratch on a fresh in-memory console, as the program starts it.
inline void StartSheetScreen() {
    core::InitCellStore();
    screen::InitScreenHelpers();
    formula::InitFormulaEngine();
    console::state.breakCheck = false;
    screen::SetColor(15);
    console::ClearConsoleWindow();
    core::ResetSheet();
    core::sheet.modified = false;
    screen::ResetScreen();
    screen::ClearInputLine();
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        StartMemoryConsole(options);
        StartSheetScreen();
    }
    void TearDown() override {
        console::memory_console::state.onEmptyQueue = nullptr;
        DeleteAllCells();
    }
    console::memory_console::Options options;
};
