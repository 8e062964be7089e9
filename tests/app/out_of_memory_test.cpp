// Memory the system refuses outside the cell store: an action of the sheet is refused with the
// message and the program goes on with the sheet as it was; in the graph program it is the
// kit's error 8, which ends the program after the offer to save.
//
// This test program's allocation functions refuse, while a limit is set, every throwing
// allocation of at least that many bytes (the ones that ask for nothing back keep working: the
// kit's windows report their own failure): support/refused_memory.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "commands/sheet_file.h"
#include "core/cell_store.h"
#include "kit/kit_fixture.h"
#include "support/refused_memory.h"

namespace app {

namespace memory_console = console::memory_console;

using core::CellAt;
using core::sheet;

using refused_memory::refusedFrom;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimit = 16 * 1024;

class OutOfMemory : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        directory =
            fs::temp_directory_path() / ("tavlekalk_out_of_memory_" + std::to_string(::getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        previous = fs::current_path();
        fs::current_path(directory);
    }
    void TearDown() override {
        refusedFrom = 0;
        fs::current_path(previous);
        fs::remove_all(directory);
        CoreTest::TearDown();
    }
    // A sheet file of some 30,000 bytes: reading it in needs more than the limit. Its bytes.
    std::string WriteLargeSheet() {
        for (int r = 1; r <= 100; ++r)
            for (int c = 1; c <= 5; ++c) EXPECT_TRUE(core::NewTextCell(c, r, std::string(55, 'x')));
        sheet.lastColumn = 5;
        sheet.lastRow = 100;
        const std::string bytes = commands::sheet_file::EncodeSheet();
        std::ofstream("STOR.QRB", std::ios::binary) << bytes;
        EXPECT_GT(fs::file_size("STOR.QRB"), kLimit);
        DeleteAllCells();
        core::ResetSheet();
        screen::ResetScreen();
        return bytes;
    }
    static std::string FileBytes(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    fs::path directory, previous;
};

TEST_F(OutOfMemory, AnActionOfTheSheetIsRefusedAndTheProgramGoesOn) {
    WriteLargeSheet();

    memory_console::QueueText("7\r");
    RunQueuedKeys();
    refusedFrom = kLimit;
    std::vector<std::string> inputLines;
    memory_console::state.onEmptyQueue = [&] {
        inputLines.push_back(ScreenRow(25));
        if (inputLines.size() == 1) {
            memory_console::QueueText(" ");  // the message's key
            return;
        }
        quitRequested = true;
        memory_console::QueueKey(core::keys::kEsc);
    };
    memory_console::QueueKey(0, 59);  // F1, Ark, Hent, no save, the file's name
    memory_console::QueueText("ahnstor\r");
    RunMainLoop();
    refusedFrom = 0;
    ASSERT_FALSE(inputLines.empty());
    EXPECT_EQ(inputLines[0].rfind("Ikke nok hukommelse !", 0), 0u) << inputLines[0];
    EXPECT_EQ(core::RecordValue(CellAt(1, 1)), 7);
    EXPECT_EQ(CellAt(2, 1), nullptr);
    EXPECT_TRUE(sheet.modified);

    // The program goes on: the file loads once there is memory again.
    memory_console::state.onEmptyQueue = nullptr;
    memory_console::QueueKey(0, 59);
    memory_console::QueueText("ahnstor\r");
    RunQueuedKeys();
    EXPECT_EQ(core::RecordText(CellAt(5, 100)), std::string(55, 'x'));
}

TEST_F(OutOfMemory, TheSheetNamedAtTheStartIsRefusedAndTheProgramStartsEmpty) {
    const std::string bytes = WriteLargeSheet();
    std::vector<std::string> inputLines;
    memory_console::state.onEmptyQueue = [&] {
        inputLines.push_back(ScreenRow(25));
        memory_console::QueueText(" ");  // the message's key
    };
    refusedFrom = kLimit;
    EXPECT_TRUE(StartProgram("stor"));
    refusedFrom = 0;
    ASSERT_EQ(inputLines.size(), 1u);
    EXPECT_EQ(inputLines[0].rfind("Ikke nok hukommelse !", 0), 0u) << inputLines[0];
    EXPECT_EQ(ScreenRow(1).rfind("Fri hukommelse :", 0), 0u) << "the sheet screen is drawn";
    EXPECT_EQ(CellAt(1, 1), nullptr);
    EXPECT_FALSE(sheet.modified);
    EXPECT_EQ(FileBytes("STOR.QRB"), bytes);

    // The program goes on, and loads the file once there is memory again.
    memory_console::state.onEmptyQueue = nullptr;
    memory_console::QueueKey(0, 59);
    memory_console::QueueText("ahstor\r");
    RunQueuedKeys();
    EXPECT_EQ(core::RecordText(CellAt(5, 100)), std::string(55, 'x'));
}

// In a child, since a start cut short leaves the kit half set up: the program ends then.
TEST_F(OutOfMemory, WithNoMemoryAtAllTheStartFailsByResult) {
    const kit::ChildOutcome outcome = kit::RunInChild([] {
        refusedFrom = 1;
        const bool started = StartProgram("stor");
        refusedFrom = 0;
        std::printf("%s\n", started ? "started" : "not started");
        std::fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "not started\n");
}

TEST_F(OutOfMemory, InTheGraphProgramItIsTheKitsErrorAfterTheOfferToSave) {
    memory_console::QueueText("42\r");
    RunQueuedKeys();
    const kit::ChildOutcome outcome = kit::RunInChild([] {
        exit_guard::exitExpected = true;
        ::alarm(60);  // a program that neither ends nor asks fails instead of hanging
        std::size_t answered = 0;
        memory_console::state.onEmptyQueue = [&answered] {
            std::printf("%s\n", ScreenRow(screen::PromptLineRow()).c_str());
            const char* answers[] = {"j", "gemt\r"};
            if (answered == std::size(answers)) _exit(97);  // the program went on
            memory_console::QueueText(answers[answered++]);
        };
        refusedFrom = kLimit;
        memory_console::QueueKey(0, 59);  // F1 T: the graph screen
        memory_console::QueueText("t");
        RunMainLoop();
    });
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(
        outcome.output,
        "Gem regnearket?\n"
        "Angiv filnavn til regnearket:\n" +
            kit::KitErrorOutput("TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler"));
    EXPECT_TRUE(fs::is_regular_file(directory / "gemt.QRB"));
}

}  // namespace

}  // namespace app
