// A kit error after start-up: with unsaved changes the program first offers to save, as at
// Quit, and then ends with the kit's two lines and exit status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kit/kit_fixture.h"

namespace app {

namespace memory_console = console::memory_console;

using kit::ChildOutcome;

using core::sheet;

namespace fs = std::filesystem;

namespace {

constexpr int kError = 7;
const std::string kTwoLines =
    kit::KitErrorOutput("TGK-graf: Vindueskoordinater er uden af justering");

class KitFailureTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        directory = fs::temp_directory_path() /
                    ("tavlekalk_kit_failure_" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override {
        fs::remove_all(directory);
        CoreTest::TearDown();
    }

    // Raises the kit error in a child process. At each key wanted, the child writes the top two
    // screen lines (first time only) and the prompt line to standard output, then answers with
    // the next of the given keys.
    ChildOutcome RaiseWithAnswers(std::vector<std::string> answers) {
        return kit::RunInChild([&] {
            exit_guard::exitExpected = true;
            if (chdir(directory.c_str()) != 0) _exit(98);
            std::size_t next = 0;
            memory_console::state.onEmptyQueue = [&] {
                if (next == 0) std::printf("%s\n%s\n", ScreenRow(1).c_str(), ScreenRow(2).c_str());
                std::printf("%s\n", ScreenRow(screen::PromptLineRow()).c_str());
                if (next < answers.size()) memory_console::QueueText(answers[next++]);
            };
            kit::RaiseKitError(kError);
        });
    }

    fs::path directory;
};

}  // namespace

TEST_F(KitFailureTest, UnsavedChangesAreOfferedForSavingFirst) {
    memory_console::QueueText("42\r");
    RunQueuedKeys();
    ASSERT_TRUE(sheet.modified);
    const ChildOutcome outcome = RaiseWithAnswers({"j", "gemt\r"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              "Fejl ved anvendelsen af TGK-graf :\n"
              "TGK-graf: Vindueskoordinater er uden af justering\n"
              "Gem regnearket?\n"
              "Angiv filnavn til regnearket:\n" +
                  kTwoLines);
    EXPECT_TRUE(fs::is_regular_file(directory / "gemt.QRB"));
}

TEST_F(KitFailureTest, ASaveThatFailsIsOfferedAgain) {
    memory_console::QueueText("42\r");
    RunQueuedKeys();
    const ChildOutcome outcome = RaiseWithAnswers({"j", "ingen/gemt\r", " ", "n"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              "Fejl ved anvendelsen af TGK-graf :\n"
              "TGK-graf: Vindueskoordinater er uden af justering\n"
              "Gem regnearket?\n"
              "Angiv filnavn til regnearket:\n"
              "Angiv filnavn til regnearket:\n"  // the failure's message waits for a key
              "Gem regnearket?\n" +
                  kTwoLines);
    EXPECT_TRUE(fs::is_empty(directory));
}

TEST_F(KitFailureTest, WithoutChangesNothingIsAsked) {
    const ChildOutcome outcome = RaiseWithAnswers({});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, kTwoLines);
}

}  // namespace app
