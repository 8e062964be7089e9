#pragma once
// Shared set-up for the command tests: a fresh sheet and console, a private working directory,
// and a record of every screen state in which the program waited for a key.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_menu.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "screen/grid_display.h"
#include "screen/sheet_view.h"

namespace commands {

namespace command_test {

// What the screen showed while the program waited for a key.
struct Wait {
    std::vector<std::string> rows;  // rows[0] is screen row 1
    const std::string& Row(int row) const { return rows[static_cast<std::size_t>(row - 1)]; }
    const std::string& Prompt() const { return Row(24); }
    const std::string& Input() const { return Row(25); }
};

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavlekalk-commands-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(directory);

        console::InitConsole(console::memory_console::Install());
        console::memory_console::state.onEmptyQueue = [this] { OnEmptyQueue(); };
        for (int c = 1; c <= core::kColumns; ++c)
            for (int r = 1; r <= core::kRows; ++r) core::sheet.cells[c][r] = nullptr;
        core::InitCellStore();
        core::ResetSheet();
        screen::view.visibleRows = 20;
        screen::ResetScreen();
        core::sheet.modified = false;
    }

    void TearDown() override {
        console::memory_console::state.onEmptyQueue = nullptr;
        for (int c = 1; c <= core::kColumns; ++c)
            for (int r = 1; r <= core::kRows; ++r) core::DeleteCell(c, r, false);
        console::CloseConsole();
        std::filesystem::current_path(previousDirectory);
        std::filesystem::remove_all(directory);
    }

    // Every time the key queue runs dry the screen is noted and the next reply is queued;
    // without replies left, Esc is queued so that any open question ends.
    void OnEmptyQueue() {
        Wait wait;
        for (int row = 1; row <= 25; ++row)
            wait.rows.push_back(console::memory_console::RowText(row));
        waits.push_back(wait);
        if (waits.size() > 200) {
            ADD_FAILURE() << "the program keeps waiting for keys";
            std::abort();
        }
        if (replies.empty()) {
            console::memory_console::QueueText("\x1b");
            return;
        }
        console::memory_console::QueueText(replies.front());
        replies.pop_front();
    }

    // True when some wait showed the text on the input line (error messages stand there).
    bool InputLineShowed(std::string_view text) const {
        for (const Wait& wait : waits)
            if (wait.Input().find(text) != std::string::npos) return true;
        return false;
    }
    bool PromptLineShowed(std::string_view text) const {
        for (const Wait& wait : waits)
            if (wait.Prompt().find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path directory;
    std::filesystem::path previousDirectory;
    std::vector<Wait> waits;
    std::deque<std::string> replies;
};

// Cells made the way cell entry makes them: the record, its spill and the used extent.
inline void FinishCell(int column, int row, std::uint8_t status) {
    core::SetRecordStatus(core::sheet.cells[column][row], status);
    core::ClearSpill(column + 1, row, false);
    if (column > core::sheet.lastColumn)
        core::sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > core::sheet.lastRow) core::sheet.lastRow = static_cast<std::uint16_t>(row);
}

inline void PutText(int column, int row, std::string_view text, std::uint8_t status = 0) {
    ASSERT_TRUE(core::NewTextCell(column, row, text));
    FinishCell(column, row, status);
    core::MarkSpill(column, row, false);
}

inline void PutNumber(int column, int row, core::Real80 value, std::uint8_t status = 0) {
    ASSERT_TRUE(core::NewNumberCell(column, row, value));
    FinishCell(column, row, status);
}

inline void PutFormula(int column, int row, std::string_view formula, core::Real80 value,
                       std::uint8_t status = 0) {
    ASSERT_TRUE(core::NewFormulaCell(column, row, formula, value));
    FinishCell(column, row, status);
}

}  // namespace command_test

}  // namespace commands
