#pragma once
// Test helpers for the formula engine: an empty sheet and cell store on the in-memory console,
// where every error message is answered with Enter, and every cell deleted again afterwards.

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "support/sheet_cells.h"

namespace formula {

class FormulaSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console::InitConsole(console::memory_console::Install());
        console::memory_console::state.onEmptyQueue = [] { console::memory_console::QueueKey(13); };
        core::InitCellStore();
        core::ResetSheet();
    }
    void TearDown() override { DeleteAllCells(); }

    // Places cells the way cell entry does: the used extent grows to hold them.
    static void Grow(int column, int row) {
        if (column > core::sheet.lastColumn)
            core::sheet.lastColumn = static_cast<std::uint16_t>(column);
        if (row > core::sheet.lastRow) core::sheet.lastRow = static_cast<std::uint16_t>(row);
    }
    static void Number(int column, int row, core::Real80 value) {
        core::DeleteCell(column, row, false);
        ASSERT_TRUE(core::NewNumberCell(column, row, value));
        Grow(column, row);
    }
    static void Formula(int column, int row, const char* text, core::Real80 value = 0) {
        core::DeleteCell(column, row, false);
        ASSERT_TRUE(core::NewFormulaCell(column, row, text, value));
        Grow(column, row);
    }
    static void Text(int column, int row, const char* text) {
        core::DeleteCell(column, row, false);
        ASSERT_TRUE(core::NewTextCell(column, row, text));
        Grow(column, row);
    }
    static core::Real80 Value(int column, int row) {
        return core::RecordValue(core::CellAt(column, row));
    }
    static int Status(int column, int row) { return core::RecordStatus(core::CellAt(column, row)); }
};

}  // namespace formula
