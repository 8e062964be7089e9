#pragma once
// Test helpers for the input code: a fresh console and sheet, key sequences with extended keys,
// and steps that run whenever the key queue runs dry (to look at the screen mid-dialogue).

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>

#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"
#include "support/memory_screen.h"
#include "support/sheet_cells.h"

namespace input {

// Extended keys in a key list: Ext(scanCode).
constexpr int Ext(int scanCode) {
    return 1000 + scanCode;
}
inline constexpr int kHome = Ext(71), kUp = Ext(72), kLeft = Ext(75), kRight = Ext(77),
                     kEnd = Ext(79), kDown = Ext(80), kIns = Ext(82), kDel = Ext(83), kF1 = Ext(59);

inline void QueueKeys(std::initializer_list<int> keys) {
    for (const int k : keys) {
        if (k >= 1000)
            console::memory_console::QueueExtended(static_cast<std::uint8_t>(k - 1000));
        else
            console::memory_console::QueueKey(static_cast<std::uint8_t>(k));
    }
}

// Steps run one by one, each when the queue is empty; a step looks at the screen and queues
// the next keys.
inline std::deque<std::function<void()>> pendingSteps;

inline void WhenIdle(std::function<void()> step) {
    pendingSteps.push_back(std::move(step));
}

inline void StartInputTest(std::size_t storeCapacity = core::DefaultCellStoreCapacity()) {
    StartMemoryConsole();
    pendingSteps.clear();
    console::memory_console::state.onEmptyQueue = [] {
        if (pendingSteps.empty()) return;
        auto step = std::move(pendingSteps.front());
        pendingSteps.pop_front();
        step();
    };
    screen::InitScreenHelpers();
    DeleteAllCells();
    core::InitCellStore(storeCapacity);
    core::ResetSheet();
    screen::ResetViewPlace();
}

inline std::string InputLine() {
    return ScreenRow(screen::InputLineRow());
}
inline std::string PromptLine() {
    return ScreenRow(screen::PromptLineRow());
}

}  // namespace input
