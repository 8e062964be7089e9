// Runs the whole program on the in-memory console with the input as the keys typed: every byte
// is a key, and a 0 byte makes the next byte the scan code of an extended key (F1 = 0 59,
// Up = 0 72, Del = 0 83 ...). When the keys run out the program is asked to quit and Esc and Q
// are pressed in turn until it does (the graph menu is left only by its Quit); a run that needs
// too many of those has hung. Sheets are saved and
// loaded in a private temporary directory that is emptied after every run. The extended key
// 0 254, which the program skips, switches failing writes on and off: a disk that is full.
// Afterwards every step the keys made is undone: the sheet must be the one the program started
// with, byte for byte, and the screen the one a full redraw shows; redone, the sheet must be the
// one the keys left, and the screen again a full redraw's.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "commands/history_commands.h"
#include "commands/sheet_file.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "fuzz_keys.h"
#include "core/cell_store.h"
#include "core/key_codes.h"
#include "core/sheet.h"
#include "kit/graphics_screen.h"
#include "operations/history.h"
#include "screen/change_display.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace memory_console = console::memory_console;

using app::quitRequested;

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

// Esc presses after the last key that a sound program needs to get back to the main loop and
// end: a few nested questions, each cancelled by one Esc.
constexpr int kMaxClosingKeys = 64;

int closingKeys = 0;

constexpr std::uint8_t kWriteFailureSwitch = 254;

// Saving writes through here: in short pieces, or not at all while an odd number of write
// failure switches has been read.
long FuzzWrite(int fd, const void* data, std::size_t size) {
    const auto& keys = memory_console::state.keys;
    bool failing = false;
    for (std::size_t i = 0; i < memory_console::state.nextKey && i < keys.size(); ++i)
        if (keys[i].character == 0 && keys[i].scanCode == kWriteFailureSwitch) failing = !failing;
    if (failing) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size < 100 ? size : 100);
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) core::DeleteCell(c, r, false);
}

// Removes every file a run saved, so that each run starts in an empty directory.
void EmptyDirectory() {
    DIR* listing = ::opendir(".");
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink(name.c_str());
    }
    ::closedir(listing);
}

void CheckSheet() {
    Check(sheet.lastColumn >= 1 && sheet.lastColumn <= kColumns);
    Check(sheet.lastRow >= 1 && sheet.lastRow <= kRows);
    Check(screen::view.cursorColumn >= 1 && screen::view.cursorColumn <= kColumns);
    Check(screen::view.cursorRow >= 1 && screen::view.cursorRow <= kRows);
    Check(screen::view.firstColumn <= screen::view.cursorColumn && screen::view.cursorColumn <= screen::view.lastVisibleColumn);
    Check(screen::view.firstRow <= screen::view.cursorRow && screen::view.cursorRow <= screen::view.lastVisibleRow);
    Check(screen::view.lastVisibleColumn <= kColumns && screen::view.lastVisibleRow <= kRows);
    // Every byte the store gave out belongs to a cell of the sheet.
    std::size_t used = 0;
    for (int c = 1; c <= kColumns; ++c) {
        Check(sheet.columnWidths[c] >= 3 && sheet.columnWidths[c] <= 77);
        for (int r = 1; r <= kRows; ++r) {
            const core::CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            Check(c <= sheet.lastColumn && r <= sheet.lastRow);
            used += static_cast<std::size_t>(core::RecordSize(record));
        }
    }
    Check(used + core::CellStoreFreeBytes() == core::DefaultCellStoreCapacity());
}

// Back in the main loop the frame of the sheet screen is in place: nothing has scrolled it.
void CheckScreen() {
    Check(memory_console::RowText(1).compare(0, 16, "Fri hukommelse :") == 0);
    for (int i = 0; i < screen::view.visibleRows; ++i) {
        std::string number = std::to_string(screen::view.firstRow + i);
        number.resize(3, ' ');
        Check(memory_console::RowText(i + 3).compare(0, 3, number) == 0);
    }
}

// Everything the sheet holds: the file image and the format byte of every position.
std::string SheetState() {
    std::string state = commands::sheet_file::EncodeSheet();
    state.append(reinterpret_cast<const char*>(sheet.formats), sizeof sheet.formats);
    return state;
}

// The screen as the main loop shows it before the next key is the one a full redraw of the
// sheet at the same place shows (the status line up to the cell's kind: a note may follow).
void CheckScreenIsARedraw() {
    screen::DrawChanges();
    screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
    screen::ShowCellStatus();
    console::ScreenCells shown;
    std::memcpy(shown, console::state.screen, sizeof shown);
    const int gridBottom = screen::view.visibleRows + 2;
    for (int row = 1; row < gridBottom; ++row)
        for (auto& cell : console::state.screen[row]) cell = {'?', 0x5C};
    screen::ShowFreeMemory();
    screen::ShowAutoIndicator(sheet.autoRecalc);
    screen::ShowFormulaIndicator(sheet.formulaView);
    screen::DrawColumnHeaders();
    screen::DrawRowHeaders();
    screen::DrawGrid(false);
    screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
    screen::ShowCellStatus();
    constexpr int kCellStatusWidth = 23;  // "AX100 Formel" and its blanks
    for (int row = 0; row <= gridBottom + 1; ++row)
        for (int column = 0; column < console::kScreenWidth; ++column) {
            if (row == gridBottom && column >= kCellStatusWidth) continue;
            const console::ScreenCell& a = shown[row][column];
            const console::ScreenCell& b = console::state.screen[row][column];
            Check(a.character == b.character && a.attribute == b.attribute);
        }
}

// Undoes every step the keys made and does them all again. Without a step the sheet is the
// one the program started with, and one redraw shows the screen is right.
void CheckUndoAndRedo(const std::string& started) {
    const std::size_t steps = operations::UndoSteps();
    if (steps >= operations::kHistorySteps) return;  // the first steps may be gone
    if (steps == 0) {
        CheckScreenIsARedraw();
        Check(SheetState() == started);
        return;
    }
    const std::string done = SheetState();
    for (std::size_t i = 0; i < steps; ++i) commands::UndoLastStep();
    CheckScreenIsARedraw();
    Check(operations::UndoSteps() == 0);
    Check(SheetState() == started);
    for (std::size_t i = 0; i < steps; ++i) commands::RedoUndoneStep();
    CheckScreenIsARedraw();
    Check(SheetState() == done);
}

// Paths on the command line are made absolute before the fuzzer reads them, since the runs
// take place in another directory; crash reports still go where the fuzzer was started.
void AbsolutePaths(int* argc, char*** argv, const std::string& start) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    const auto absolute = [&](const std::string& path) {
        return path.empty() || path[0] == '/' ? path : start + "/" + path;
    };
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && argument[0] != '-') {
            argument = absolute(argument);
        } else {
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
                const std::string name = flag;
                if (argument.compare(0, name.size(), name) != 0) continue;
                argument = name + absolute(argument.substr(name.size()));
                if (name == "-artifact_prefix=") artifactPrefix = true;
            }
        }
        arguments.push_back(argument);
    }
    if (!artifactPrefix) arguments.push_back("-artifact_prefix=" + start + "/");
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

char startDirectory[4096];
char runDirectory[64];

// In memory where possible, since saving flushes every file to the disk.
bool MakeRunDirectory() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
        std::snprintf(runDirectory, sizeof runDirectory, "%s/tavlekalk-keyfuzz-XXXXXX", parent);
        if (::mkdtemp(runDirectory) != nullptr) return true;
    }
    return false;
}

void RemoveRunDirectory() {
    EmptyDirectory();
    if (::chdir(startDirectory) == 0) ::rmdir(runDirectory);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (::getcwd(startDirectory, sizeof startDirectory) == nullptr || !MakeRunDirectory() ||
        ::chdir(runDirectory) != 0) {
        std::perror("key_sequence: temporary directory");
        std::abort();
    }
    std::atexit(RemoveRunDirectory);
    AbsolutePaths(argc, argv, startDirectory);
    // Nothing waits on the disk: a save's syncs do nothing (what they protect against is the
    // in-place save target's business).
    commands::sheet_file::SetWriteCalls({FuzzWrite, nullptr, [](int) { return 0; }, nullptr});
    // No printer: a printout to it cannot be opened, whatever spooler the machine has.
    ::setenv("PATH", "/nonexistent-tavlekalk-keyfuzz", 1);
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeleteAllCells();
    console::InitConsole(memory_console::Install());
    memory_console::state.virtualWaits = true;  // a wait with a time limit passes at once
    // No typed name can reach another directory.
    QueueFuzzKeys(data, size, [](std::uint8_t key) { return key != '/'; });
    closingKeys = 0;
    memory_console::state.onEmptyQueue = [] {
        // For looking into a single input: KEYFUZZ_SHOW=1 prints the screen the keys led to.
        if (closingKeys == 0 && std::getenv("KEYFUZZ_SHOW") != nullptr)
            for (int row = 1; row <= console::ScreenHeight(); ++row)
                std::printf("%s\n", memory_console::RowText(row).c_str());
        Check(++closingKeys <= kMaxClosingKeys);
        quitRequested = true;
        memory_console::QueueKey(closingKeys % 2 == 1 ? core::keys::kEsc : 'Q');
    };
    app::StartProgram("");
    const std::string started = SheetState();
    // The graphics screen becomes a picture only when the keys have run out: a user typing
    // ahead sees no picture between the keys either, and making one for every key took most
    // of a run.
    static void (*kitPresent)() = nullptr;
    kitPresent = console::state.presentHook;
    console::SetPresentHook([] {
        if (kitPresent != nullptr && memory_console::PendingKeys() == 0) kitPresent();
    });
    app::RunMainLoop();
    CheckSheet();
    CheckScreen();
    CheckUndoAndRedo(started);
    app::EndProgram();
    memory_console::state.onEmptyQueue = nullptr;
    DeleteAllCells();
    EmptyDirectory();
    return 0;
}
