#pragma once
// Test helpers for the formula engine: an empty sheet and cell store on the in-memory console,
// where every error message is answered with Enter, and every cell deleted again afterwards.

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/sheet.h"
#include "formula/cell_store.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) DeleteCell(c, r, false);
}

class FormulaSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console::InitConsole(memory_console::Install());
        memory_console::state.onEmptyQueue = [] { memory_console::QueueKey(13); };
        InitCellStore();
        ResetSheet();
    }
    void TearDown() override { DeleteAllCells(); }
};
