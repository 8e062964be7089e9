// Printing: printouts of prepared sheets into a print file, compared with the bytes the layout
// rules give (strips, pages of 66 lines, the frame, form feeds, both printer models), the
// prompts and their Esc, and the failures.
#include "commands/printing.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "command_test_support.h"
#include "commands/settings_menu.h"
#include "console/cp865.h"
#include "support/child_processes.h"

namespace commands {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using core::CellAt;
using core::kColumns;
using core::kRows;
using core::RecordValue;
using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

const std::string kCrLf = "\r\n";
const std::string kFormFeed = "\f";
const std::string kTopMargin = "\r\n\r\n\r\n\r\n\r\n";  // before the first page of a strip
const std::string kMp140End = "\x1bN\r\n";
const std::string kBlanks10(10, ' ');
const std::string kCannotOpen("Kan ikke åbne filen."_cp);
const std::string kNotCompleted("Udskriften blev ikke fuldført."_cp);

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A one-letter column's header in a column of width 10: 4 blanks, the letter, 5 blanks.
std::string Header(char letter) {
    return "    " + std::string(1, letter) + "     ";
}
std::string Headers(char first, char last) {
    std::string line;
    for (char c = first; c <= last; ++c) line += Header(c);
    return line;
}
// A whole number in the default format (right-justified, 2 decimals) in width 10.
std::string Number(int value) {
    std::string text = std::to_string(value) + ".00";
    return std::string(10 - text.size(), ' ') + text;
}
std::string Numbers(int first, int last) {
    std::string line;
    for (int v = first; v <= last; ++v) line += Number(v);
    return line;
}
// The row-number column of the frame: the number left-aligned in 3 characters.
std::string RowNumber(int row) {
    std::string text = std::to_string(row);
    return text + std::string(3 - text.size(), ' ');
}

class Printing : public CommandTest {
  protected:
    void TearDown() override {
        ResetPrinterSettings();
        CommandTest::TearDown();
    }

    // Prints into a new out.prn with the answers to the two questions ('j'/'n'); its bytes.
    std::string PrintToFile(const char* wide, const char* frame) {
        std::filesystem::remove("out.prn");
        replies = {"out.prn\r", wide, frame};
        PrintSheet();
        EXPECT_TRUE(replies.empty());
        return ReadFile("out.prn");
    }

    // Row 1 of columns A..P holds the numbers 1..16.
    void SixteenColumns() {
        for (int c = 1; c <= 16; ++c) PutNumber(c, 1, static_cast<core::Real80>(c));
    }
    // Every column 77 wide and a cell at AX100: a printout of 385,000 bytes or so.
    static void LargeSheet() {
        for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = 77;
        PutNumber(kColumns, kRows, 1);
    }
};

TEST_F(Printing, AnEmptySheetPrintsOneRowOfItsFirstColumn) {
    EXPECT_EQ(PrintToFile("n", "n"), kTopMargin + kBlanks10 + kCrLf + kFormFeed + kMp140End);
    EXPECT_EQ(PrintToFile("n", "j"), kTopMargin + "   " + Header('A') + kCrLf + "1  " + kBlanks10 +
                                         kCrLf + kFormFeed + kMp140End);
    EXPECT_FALSE(sheet.modified);
}

TEST_F(Printing, StripsOf80CharactersWithAndWithoutTheFrame) {
    SixteenColumns();
    // With the frame the first strip has 3 + 7 x 10 characters, the next 8 x 10 and no numbers.
    EXPECT_EQ(PrintToFile("n", "j"), kTopMargin + "   " + Headers('A', 'G') + kCrLf + "1  " +
                                         Numbers(1, 7) + kCrLf + kFormFeed + kTopMargin +
                                         Headers('H', 'O') + kCrLf + Numbers(8, 15) + kCrLf +
                                         kFormFeed + kTopMargin + Header('P') + kCrLf + Number(16) +
                                         kCrLf + kFormFeed + kMp140End);
    EXPECT_EQ(PrintToFile("n", "n"), kTopMargin + Numbers(1, 8) + kCrLf + kFormFeed + kTopMargin +
                                         Numbers(9, 16) + kCrLf + kFormFeed + kMp140End);
}

TEST_F(Printing, StripsOf132CharactersSendEachModelsSequences) {
    SixteenColumns();
    struct Case {
        PrinterModel model;
        std::string wide, end;
    } cases[] = {{PrinterModel::MP140, "\x1bQ", "\x1bN"}, {PrinterModel::MP180, "\x1d", "\x1e"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide);
        if (printerSettings.printerModel != c.model) {
            replies = {"j"};
            SwitchPrinterModel();
        }
        // 3 + 12 x 10 with the frame, 13 x 10 without.
        EXPECT_EQ(PrintToFile("j", "j"), c.wide + kTopMargin + "   " + Headers('A', 'L') + kCrLf +
                                             "1  " + Numbers(1, 12) + kCrLf + kFormFeed +
                                             kTopMargin + Headers('M', 'P') + kCrLf +
                                             Numbers(13, 16) + kCrLf + kFormFeed + c.end + kCrLf);
        EXPECT_EQ(PrintToFile("j", "n"), c.wide + kTopMargin + Numbers(1, 13) + kCrLf + kFormFeed +
                                             kTopMargin + Numbers(14, 16) + kCrLf + kFormFeed +
                                             c.end + kCrLf);
        // With 80 characters only the end sequence is sent.
        const std::string narrow = PrintToFile("n", "n");
        EXPECT_EQ(narrow.substr(0, kTopMargin.size()), kTopMargin);
        EXPECT_EQ(narrow.substr(narrow.size() - c.end.size() - 3), kFormFeed + c.end + kCrLf);
    }
}

// The page breaks show only where a page is shorter than 66 lines: it ends with a form feed.
// With the frame the first page holds 5 empty lines, the header and rows 1 to 60, without it
// 5 empty lines and rows 1 to 61; the rest of the rows make the second page.
TEST_F(Printing, PagesOf66LinesAndAFormFeedAfterAShorterOne) {
    struct Case {
        int rows;
        bool frame;
        bool formFeed;  // after the last row
    } cases[] = {{61, true, true},
                 {61, false, false},
                 {62, false, true},
                 {100, true, true},
                 {100, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.frame ? " framed" : ""));
        for (int r = 1; r <= kRows; ++r) core::DeleteCell(1, r, false);
        for (int r = 1; r <= c.rows; ++r) PutNumber(1, r, static_cast<core::Real80>(r));
        std::string expected = kTopMargin + (c.frame ? "   " + Header('A') + kCrLf : "");
        for (int r = 1; r <= c.rows; ++r)
            expected += (c.frame ? RowNumber(r) : "") + Number(r) + kCrLf;
        expected += (c.formFeed ? kFormFeed : "") + kMp140End;
        EXPECT_EQ(PrintToFile("n", c.frame ? "j" : "n"), expected);
    }
}

TEST_F(Printing, TextSpillingPastTheLastUsedColumnPrintsInFull) {
    PutNumber(1, 1, 1);
    PutText(3, 1, "abcdefghijklmnopqrstuvwxy");  // 25 characters: into D1 and half of E1
    ASSERT_EQ(sheet.lastColumn, 3);
    EXPECT_EQ(PrintToFile("n", "n"), kTopMargin + Number(1) + kBlanks10 + "abcdefghij" +
                                         "klmnopqrst" + "uvwxy     " + kCrLf + kFormFeed +
                                         kMp140End);
    EXPECT_EQ(sheet.lastColumn, 3);
}

TEST_F(Printing, CellsPrintAsTheGridShowsThemAlsoInTheFormulaView) {
    PutFormula(1, 1, "B1*2", 8);
    PutNumber(2, 1, 4);
    PutFormula(3, 1, "1/0", 0, 1);  // in error
    sheet.columnWidths[2] = 5;
    const std::string values =
        kTopMargin + Number(8) + " 4.00" + "FEJL!     " + kCrLf + kFormFeed + kMp140End;
    EXPECT_EQ(PrintToFile("n", "n"), values);
    sheet.formulaView = true;
    EXPECT_EQ(PrintToFile("n", "n"),
              kTopMargin + "      B1*2" + " 4.00" + "FEJL!     " + kCrLf + kFormFeed + kMp140End);
}

TEST_F(Printing, EscLeavesThePrintFileAsFarAsItGot) {
    PutNumber(1, 1, 1);
    struct Case {
        std::vector<std::string> keys;
        bool created;
        std::string contents;
    } cases[] = {
        {{"\x1b"}, false, ""},
        {{"esc.prn\r", "\x1b"}, true, ""},
        {{"esc.prn\r", "n", "\x1b"}, true, ""},
        {{"esc.prn\r", "j", "\x1b"}, true, "\x1bQ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        std::filesystem::remove("esc.prn");
        waits.clear();
        replies.assign(c.keys.begin(), c.keys.end());
        PrintSheet();
        EXPECT_EQ(waits.size(), c.keys.size());
        EXPECT_EQ(std::filesystem::exists("esc.prn"), c.created);
        EXPECT_EQ(ReadFile("esc.prn"), c.contents);
    }
    EXPECT_TRUE(
        PromptLineShowed("Angiv et filnavn eller tryk <retur> for udskrift på printer."_cp));
    EXPECT_TRUE(PromptLineShowed("Ønskes udskrift med 132 tegn pr. linie?"_cp));
    EXPECT_TRUE(PromptLineShowed("Udskriv rammen?"));
}

// An existing file (the loaded sheet's, say) is replaced only after a yes; a device is written
// without a question.
TEST_F(Printing, AnExistingFileIsReplacedOnlyAfterAYesAndANameIsAPathInUtf8) {
    const std::string old(5000, 'x');
    {
        std::ofstream file("blå.prn", std::ios::binary);
        file << old;
    }
    const std::string name("blå.prn\r"_cp);
    for (const char* answer : {"n", "\x1b"}) {
        replies = {name, answer};
        PrintSheet();
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(ReadFile("blå.prn"), old) << answer;
    }
    EXPECT_TRUE(PromptLineShowed("Filen findes allerede - ønskes overskrevet?"_cp));
    EXPECT_FALSE(PromptLineShowed("Ønskes udskrift"_cp));
    replies = {name, "j", "n", "n"};
    PrintSheet();
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(ReadFile("blå.prn"), kTopMargin + kBlanks10 + kCrLf + kFormFeed + kMp140End);

    waits.clear();
    std::filesystem::create_directory("sub");
    for (const char* fresh : {"sub/x.prn\r", "/dev/null\r"}) {
        replies = {fresh, "n", "n"};
        PrintSheet();
        EXPECT_TRUE(replies.empty()) << fresh;
    }
    EXPECT_EQ(ReadFile("sub/x.prn").size(), kTopMargin.size() + 12 + 1 + 4);
    EXPECT_FALSE(PromptLineShowed("Filen findes"));
}

TEST_F(Printing, FailuresAreReportedAndTheSheetStays) {
    PutNumber(1, 1, 7);
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    struct Case {
        std::vector<std::string> keys;  // the last is the key for the message
        std::string message;
    } cases[] = {
        {{"missing/out.prn\r", " "}, kCannotOpen},
        {{".\r", " "}, kCannotOpen},                      // a directory
        {{"fifo\r", " "}, kCannotOpen},                   // a FIFO that no one reads
        {{"/dev/full\r", "n", "j", " "}, kNotCompleted},  // no room left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        waits.clear();
        replies.assign(c.keys.begin(), c.keys.end());
        PrintSheet();
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(InputLineShowed(c.message));
        EXPECT_EQ(RecordValue(CellAt(1, 1)), 7);
        EXPECT_FALSE(sheet.modified);
    }
}

// At the file size limit the write fails and the printout is reported unfinished; the limit's
// signal does not end the program.
TEST_F(Printing, AFileSizeLimitLeavesThePrintoutUnfinishedAndTheProgramRunning) {
    LargeSheet();
    struct sigaction byDefault {
    }, saved{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGXFSZ, &byDefault, &saved);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit found = limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    replies = {"big.prn\r", "n", "n", " "};
    PrintSheet();
    ::setrlimit(RLIMIT_FSIZE, &found);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(InputLineShowed(kNotCompleted));
    EXPECT_EQ(std::filesystem::file_size("big.prn"), 4096u);
}

// The printer is a stand-in spooler first on the search path: it notes its arguments and what
// it read in files beside itself.
class PrintingToThePrinter : public Printing {
  protected:
    void SetUp() override {
        Printing::SetUp();
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        std::filesystem::create_directory("bin");
        setenv("PATH",
               (std::filesystem::current_path() / "bin")
                   .string()
                   .append(":")
                   .append(savedPath)
                   .c_str(),
               1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        Printing::TearDown();
    }
    static void PutSpooler(const std::string& script) {
        {
            std::ofstream file("bin/lp", std::ios::binary);
            file << "#!/bin/sh\n" << script;
        }
        ::chmod("bin/lp", 0755);
    }
    static void PutRecordingSpooler() {
        PutSpooler(
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
            "exec cat > \"$0.stdin\"\n");
    }
    std::string savedPath;
};

TEST_F(PrintingToThePrinter, TheSpoolerReceivesExactlyThePrintoutInRawMode) {
    PutNumber(1, 1, 1);
    replies = {"j"};
    SwitchPrinterModel();  // MP180
    PutRecordingSpooler();
    replies = {"\r", "j", "j"};
    PrintSheet();
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(ReadFile("bin/lp.args"), "-o\nraw\n");
    EXPECT_EQ(ReadFile("bin/lp.stdin"), "\x1d" + kTopMargin + "   " + Header('A') + kCrLf + "1  " +
                                            Number(1) + kCrLf + kFormFeed + "\x1e" + kCrLf);
    EXPECT_FALSE(InputLineShowed("Udskriften"));
}

TEST_F(PrintingToThePrinter, EscAtAQuestionSendsNoJob) {
    PutRecordingSpooler();
    for (const char* answer : {"\x1b", "j"}) {
        replies = {"\r", answer, "\x1b"};
        PrintSheet();
        EXPECT_FALSE(std::filesystem::exists("bin/lp.args")) << answer;
    }
}

TEST_F(PrintingToThePrinter, WithoutASpoolerTheOutputCannotBeOpened) {
    setenv("PATH", (std::filesystem::current_path() / "bin").c_str(), 1);  // empty
    replies = {"\r", " "};
    PrintSheet();
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(InputLineShowed(kCannotOpen));
    EXPECT_FALSE(PromptLineShowed("Ønskes udskrift"_cp));
}

// A spooler that takes nothing: the keys typed meanwhile are dropped and Esc ends the spooler's
// process group; the printout is reported unfinished.
TEST_F(PrintingToThePrinter, EscCancelsAJobTheSpoolerDoesNotTake) {
    LargeSheet();
    PutSpooler("exec sleep 100000\n");
    replies = {"\r", "n", "jabc\x1b", " "};
    PrintSheet();
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
    EXPECT_TRUE(InputLineShowed(kNotCompleted));
    EXPECT_EQ(RecordValue(CellAt(kColumns, kRows)), 1);
    for (pid_t spooler : child_processes::Children())
        EXPECT_TRUE(child_processes::EndsSoon(spooler));
}

// A spooler that has had every byte and does not end gets 30 seconds on the console's clock;
// then the printout is reported unfinished and the spooler is left to end on its own.
TEST_F(PrintingToThePrinter, ASpoolerThatDoesNotEndIsGivenUpAfter30Seconds) {
    PutNumber(1, 1, 1);
    PutSpooler("cat > \"$0.stdin\"\nexec sleep 100000\n");
    memory_console::state.virtualWaits = true;
    const long long start = memory_console::state.clockMs;
    replies = {"\r", "n", "n", " "};
    PrintSheet();
    EXPECT_TRUE(InputLineShowed(kNotCompleted));
    EXPECT_GE(memory_console::state.clockMs - start, 30000);
    const std::vector<pid_t> spoolers = child_processes::Children();
    ASSERT_EQ(spoolers.size(), 1u);
    EXPECT_TRUE(child_processes::Running(spoolers[0]));
    child_processes::EndGroup(spoolers[0]);
}

TEST_F(PrintingToThePrinter, ASpoolerEndingWithAnErrorIsReported) {
    // One that reads everything and fails, and one that fails before reading the large job, so
    // that writing to it breaks off: the program goes on.
    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = 77;
    PutNumber(kColumns, kRows, 1);
    for (const char* script : {"cat > /dev/null\nexit 1\n", "exit 1\n"}) {
        SCOPED_TRACE(script);
        PutSpooler(script);
        waits.clear();
        replies = {"\r", "n", "j", " "};
        PrintSheet();
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(InputLineShowed(kNotCompleted));
        EXPECT_EQ(RecordValue(CellAt(kColumns, kRows)), 1);
        struct sigaction action {};
        ::sigaction(SIGPIPE, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL);
    }
}

}  // namespace

}  // namespace commands
