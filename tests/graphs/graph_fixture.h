#pragma once
// Test helpers for the graph module: an empty sheet and default graph settings on a started
// kit in graphics mode, with the chart window open over the whole screen but the menu bar.

#include <gtest/gtest.h>

#include "core/cell_store.h"
#include "graphs/graph_menu.h"
#include "graphs/graph_settings.h"
#include "kit/kit_fixture.h"
#include "support/exit_guard.h"
#include "support/sheet_cells.h"

namespace graphs {

class GraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        exit_guard::InstallExitGuard();
        DeleteAllCells();
        kit::StartGraphics();
        core::InitCellStore();
        core::ResetSheet();
        ResetGraphSettings();
        kit::DefinePixelWindow(chartWindow, 0, kit::display.screenMaxX, 0,
                               kit::display.screenMaxY - 24);
        kit::SetWorldCoordinates(chartWindow, graphSettings.xAxisMin, graphSettings.xAxisMax,
                                 graphSettings.yAxisMin, graphSettings.yAxisMax);
        kit::OpenWindow(chartWindow);
    }
    void TearDown() override {
        kit::CloseWindow(chartWindow);
        DeleteAllCells();
    }
    static void Number(int column, int row, core::Real80 value) {
        core::DeleteCell(column, row, false);
        ASSERT_TRUE(core::NewNumberCell(column, row, value));
    }
    static void Text(int column, int row, const char* text) {
        core::DeleteCell(column, row, false);
        ASSERT_TRUE(core::NewTextCell(column, row, text));
    }
};

// The graph module started as the program starts it (the kit with the build's font file, the
// menu tree, the default settings), on an empty sheet and a fresh console, in text mode.
inline void StartGraphModule() {
    exit_guard::InstallExitGuard();
    DeleteAllCells();
    StartMemoryConsole();
    kit::board = kit::BoardModel{};
    kit::board.fontPath = TAVLEKALK_TEST_FONT;
    InitGraphModule();
    core::InitCellStore();
    core::ResetSheet();
}

// And what a test of it leaves: the chart window closed, text mode, no cells.
inline void StopGraphModule() {
    kit::CloseWindow(chartWindow);
    kit::LeaveGraphics();
    DeleteAllCells();
}

}  // namespace graphs
