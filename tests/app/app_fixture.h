#pragma once
// Test helpers for the whole program on the in-memory console: started as the program starts,
// and driven by queued keys through the main loop.

#include "app/main_loop.h"
#include "kit/graphics_screen.h"
#include "support/exit_guard.h"
#include "support/screen_fixture.h"

namespace app {

// Runs the main loop until the queued keys are used up; then Esc ends it: the loop ignores
// it, and an editor or question left open by a faulty key is cancelled instead of waiting.
inline void RunQueuedKeys() {
    console::memory_console::state.onEmptyQueue = [] {
        quitRequested = true;
        console::memory_console::QueueKey(core::keys::kEsc);
    };
    RunMainLoop();
    console::memory_console::state.onEmptyQueue = nullptr;
}

// The program's start reads the kit's font file: the one the build made.
inline void UseBuiltFont() {
    kit::board = kit::BoardModel{};
    kit::board.fontPath = TAVLEKALK_TEST_FONT;
}

// A program started from scratch on a fresh in-memory console.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteAllCells();
        exit_guard::InstallExitGuard();
        StartMemoryConsole(options);
        UseBuiltFont();
        StartProgram("");
    }
    void TearDown() override {
        console::memory_console::state.onEmptyQueue = nullptr;
        DeleteAllCells();
    }
    console::memory_console::Options options;
};

}  // namespace app
