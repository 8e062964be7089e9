// The command menu and sheet files through the pseudo-terminal: the menu lines and their
// colours, quitting, and every message of loading and saving with the sheet it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/terminal_harness.h"

namespace {

namespace fs = std::filesystem;

// On a 25-row terminal the sheet shows 20 rows.
constexpr int kStatusRow = 23;
constexpr int kPromptRow = 24;
constexpr int kInputRow = 25;
constexpr int kMessageColor = 140;  // light red on black, blinking
constexpr int kBlank = 80;

const std::string kAnyKey = "  Tryk p\u00e5 en tast for at forts\u00e6tte.";
const std::string kSaveQuestion = "Gem regnearket?";

int Cells(const std::string& utf8) {
    int count = 0;
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Rows 1 to the status line, characters and colours: everything the sheet shows.
std::string SheetScreen(const e2e::Terminal& term) {
    std::string dump;
    for (int y = 1; y <= kStatusRow; ++y) {
        dump += term.RowText(y) + "\n";
        for (int x = 1; x <= 80; ++x) dump += std::to_string(term.Attribute(x, y)) + " ";
        dump += "\n";
    }
    return dump;
}

void Send(e2e::Terminal& term, const std::string& keys) {
    term.Type(keys);
    ASSERT_TRUE(term.Settle());
}

void ExpectBlankLine(const e2e::Terminal& term, int row) {
    EXPECT_EQ(term.RowText(row), std::string(kBlank, ' ')) << "row " << row;
}

// The message and the request for a key on the input line, blinking light red, with a beep.
void ExpectError(const e2e::Terminal& term, const std::string& message, int bellsBefore) {
    const std::string line = message + kAnyKey;
    EXPECT_EQ(term.RowText(kInputRow).substr(0, line.size()), line) << term.ScreenDump();
    for (int x = 1; x <= Cells(line); ++x)
        ASSERT_EQ(term.Attribute(x, kInputRow), kMessageColor) << "column " << x;
    EXPECT_GT(term.Bells(), bellsBefore);
}

// Text, number and formula cells: the sheet is modified afterwards.
void EnterCells(e2e::Terminal& term) {
    Send(term, "Salg\r12.5\ra2*2\r");
}

// Quits through the menu: asks the save question when it is expected, answers no.
void QuitExpectingQuestion(e2e::Terminal& term, bool question) {
    term.Press("F1");
    Send(term, "q");
    if (question) {
        EXPECT_EQ(term.RowText(kPromptRow).substr(0, kSaveQuestion.size()), kSaveQuestion);
        EXPECT_FALSE(term.Status().ended);
        Send(term, "n");
    }
    const e2e::ExitStatus status = term.WaitForExit();
    ASSERT_TRUE(status.ended) << term.ScreenDump();
    EXPECT_TRUE(status.exited && status.code == 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::set<std::string> DirectoryEntries(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// A sheet file written from the format tables: header, extent, 50 widths, cell records.
std::string SheetFile(int lastColumn, int lastRow, const std::string& records = "") {
    std::string bytes = "Tavlekalk Arkformat v1 Spreadsheet\x1a\x0a";
    for (int value : {lastColumn, lastRow, 50}) {
        bytes += static_cast<char>(value);
        bytes += '\0';
    }
    bytes += std::string(50, '\x0a');
    return bytes + records;
}

// The text "Hej" at A1: column 1, row 1, format 0x42, N = 6, status 0, kind 0, length 3.
const std::string kHejRecord = std::string("\x01\x00\x01\x00\x42\x06\x00\x00\x00\x03", 10) + "Hej";

// A parameterised case is named by its name field.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& given) {
    return given.param.name;
}

// ---- the menu lines

struct MenuCase {
    const char* name;
    std::string keys;  // after F1
    std::u32string line;
};

void PrintTo(const MenuCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuLine : public testing::TestWithParam<MenuCase> {};

// Capitals are the choosing letters, bright white on blue; the rest white on black. Esc leaves
// everything as it was, the sheet unmodified and the prompt line cleared.
TEST_P(MenuLine, ShowsItsLettersAndEscLeavesTheSheetAlone) {
    const MenuCase& menu = GetParam();
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    const std::string before = SheetScreen(term);
    term.Press("F1");
    Send(term, menu.keys);
    for (int x = 1; x <= static_cast<int>(menu.line.size()); ++x) {
        const char32_t c = menu.line[x - 1];
        ASSERT_EQ(term.CharAt(x, kPromptRow), c) << "column " << x << "\n" << term.ScreenDump();
        EXPECT_EQ(term.Attribute(x, kPromptRow), c >= U'A' && c <= U'Z' ? 31 : 15)
            << "column " << x;
    }
    EXPECT_EQ(term.Text(static_cast<int>(menu.line.size()) + 1, kPromptRow, 5), "     ");
    term.Press("Esc");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(SheetScreen(term), before);
    ExpectBlankLine(term, kPromptRow);
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, false);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuLine,
    testing::Values(
        MenuCase{"Main", "",
                 U"Ark, Format, Slet, Hop, Kolonne, R\u00e6kke, Edit, Diverse, Beregn, Tegn, "
                 U"Quit"},
        MenuCase{"Sheet", "a", U"Hent, Gem, Udskriv, Slet"},
        MenuCase{"Column", "k", U"Inds\u00e6t, Slet, Bredde, Kopier"},
        MenuCase{"Row", "r", U"Inds\u00e6t, Slet, Kopier"}),
    CaseName<MenuCase>);

// ---- quitting

TEST(Quit, AnUnmodifiedSheetEndsWithoutAQuestion) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    term.Press("F1");
    term.Type("q");
    QuitExpectingQuestion(term, false);
    EXPECT_EQ(term.Output().find(kSaveQuestion), std::string::npos);
}

struct QuitAnswer {
    const char* name;
    std::string keys;  // after the question
    bool saves;        // Quit.QRB exists afterwards
};

void PrintTo(const QuitAnswer& c, std::ostream* out) {
    *out << c.name;
}

class QuitModified : public testing::TestWithParam<QuitAnswer> {};

// The question comes, and whatever the answer the program ends with the terminal restored.
TEST_P(QuitModified, AsksAndEndsWhateverTheAnswer) {
    const QuitAnswer& answer = GetParam();
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    term.Press("F1");
    Send(term, "q");
    ASSERT_EQ(term.RowText(kPromptRow).substr(0, kSaveQuestion.size()), kSaveQuestion);
    ASSERT_FALSE(term.Status().ended);
    if (answer.keys == "\x1b")
        term.Press("Esc");
    else
        term.Type(answer.keys);
    const e2e::ExitStatus status = term.WaitForExit();
    ASSERT_TRUE(status.ended) << term.ScreenDump();
    EXPECT_TRUE(status.exited && status.code == 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
    EXPECT_EQ(fs::exists(term.WorkDirectory() + "/Quit.QRB"), answer.saves);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitModified,
                         testing::Values(QuitAnswer{"No", "n", false},
                                         QuitAnswer{"Esc", "\x1b", false},
                                         QuitAnswer{"YesThenEscAtTheName", "j\x1b", false},
                                         QuitAnswer{"YesAndSaved", "yQuit\r", true}),
                         CaseName<QuitAnswer>);

// A save on the way out that fails keeps the program and the sheet, so that nothing is lost.
TEST(Quit, AFailedSaveKeepsTheProgramRunning) {
    e2e::Terminal term;
    term.fileSizeLimit = 50;  // less than the file's header
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    const std::string before = SheetScreen(term);
    term.Press("F1");
    Send(term, "qjark\r");
    ExpectError(term, "Kan ikke skrive filen - intet er \u00e6ndret.", 0);
    Send(term, " ");
    EXPECT_FALSE(term.Status().ended);
    EXPECT_EQ(SheetScreen(term), before);
    EXPECT_FALSE(fs::exists(term.WorkDirectory() + "/ark.QRB"));
    QuitExpectingQuestion(term, true);
}

// ---- loading

enum class Put { Nothing, Bytes, Directory, UnreadableFile };

struct LoadFailure {
    const char* name;
    Put put;
    std::string fileName;  // in the working directory
    std::string bytes;
    std::string typed;  // the name typed at the prompt
    std::string message;
};

void PrintTo(const LoadFailure& c, std::ostream* out) {
    *out << c.name;
}

void PutInto(e2e::Terminal& term, const LoadFailure& failure) {
    const std::string path = term.WorkDirectory() + "/" + failure.fileName;
    switch (failure.put) {
        case Put::Nothing:
            break;
        case Put::Bytes:
            ASSERT_TRUE(term.PutFile(failure.fileName, failure.bytes));
            break;
        case Put::Directory:
            fs::create_directory(path);
            break;
        // A regular file that opens but whose reading fails at its first byte.
        case Put::UnreadableFile:
            fs::create_symlink("/proc/self/mem", path);
            break;
    }
}

class LoadFailures : public testing::TestWithParam<LoadFailure> {};

// The message shows, and after a key the sheet is exactly as it was, still modified.
TEST_P(LoadFailures, ShowTheirMessageAndKeepTheSheet) {
    const LoadFailure& failure = GetParam();
    e2e::Terminal term;
    PutInto(term, failure);
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    const std::string before = SheetScreen(term);
    term.Press("F1");
    Send(term, "ah");  // Ark, Hent
    ASSERT_EQ(term.RowText(kPromptRow).substr(0, kSaveQuestion.size()), kSaveQuestion);
    Send(term, "n");
    const int bells = term.Bells();
    Send(term, failure.typed + "\r");
    ExpectError(term, failure.message, bells);
    Send(term, " ");
    EXPECT_EQ(SheetScreen(term), before);
    ExpectBlankLine(term, kPromptRow);
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, true);
}

const std::string kNotASheet = "Det er ikke et Tavlekalk regneark.";
const std::string kDamaged = "Filen er beskadiget.";
const std::string kMissing = "Filen findes ikke.";
const std::string kCannotOpen = "Kan ikke \u00e5bne filen.";

std::string WithByte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailures,
    testing::Values(
        LoadFailure{"NoSuchFile", Put::Nothing, "", "", "findesikke", kMissing},
        // '?' is a character of the name: "a?" is not "ab".
        LoadFailure{"QuestionMark", Put::Bytes, "ab.QRB", SheetFile(1, 1, kHejRecord), "a?",
                    kMissing},
        LoadFailure{"Directory", Put::Directory, "mappe.QRB", "", "mappe", kMissing},
        LoadFailure{"CannotBeRead", Put::UnreadableFile, "ulaeselig.QRB", "", "ulaeselig",
                    kCannotOpen},
        LoadFailure{"OneHeaderLetterDiffers", Put::Bytes, "header.QRB",
                    WithByte(SheetFile(1, 1, kHejRecord), 9, 'X'), "header", kNotASheet},
        LoadFailure{"ShorterThanTheHeader", Put::Bytes, "kort.QRB", "Tavlekalk Ark", "kort",
                    kNotASheet},
        LoadFailure{"EmptyFile", Put::Bytes, "tom.QRB", "", "tom", kNotASheet},
        LoadFailure{"EndsInsideARecord", Put::Bytes, "afbrudt.QRB",
                    SheetFile(1, 1, kHejRecord.substr(0, 11)), "afbrudt", kDamaged},
        LoadFailure{"CellOutsideTheSheet", Put::Bytes, "udenfor.QRB",
                    SheetFile(1, 1, WithByte(kHejRecord, 0, '\x33')), "udenfor", kDamaged},
        LoadFailure{"NumberSizeSix", Put::Bytes, "tal.QRB",
                    WithByte(SheetFile(1, 1, kHejRecord), 35, '\x06'), "tal",
                    "De reelle tal er i forkert format."}),
    CaseName<LoadFailure>);

// The control for the cases above: the same keys with a good file replace the sheet.
TEST(Load, AGoodFileReplacesTheSheetAndClearsModified) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("god.QRB", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    term.Press("F1");
    Send(term, "ahngod\r");
    EXPECT_EQ(term.Text(4, 3, 10), "       Hej") << term.ScreenDump();
    EXPECT_EQ(term.Text(4, 4, 10), std::string(10, ' '));
    // The cursor is back at A1, whose contents show below its status.
    EXPECT_EQ(term.Text(1, kStatusRow, 8), "A1 Tekst");
    EXPECT_EQ(term.RowText(kPromptRow), "Hej" + std::string(kBlank - 3, ' '));
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, false);
}

// '?' and '*' stand for themselves in a name.
TEST(Load, ANameWithQuestionMarkAndStarOpensThatFile) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("a?*.QRB", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.Start());
    term.Press("F1");
    Send(term, "aha?*\r");
    EXPECT_EQ(term.Text(4, 3, 10), "       Hej") << term.ScreenDump();
    QuitExpectingQuestion(term, false);
}

// A file cut off while it was written into, with its backup beside it: J at the question loads
// the backup, which counts as changed; the question's line is cleared.
TEST(Load, ADamagedFileOnTheCommandLineOffersItsBackup) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("regn.QRB", SheetFile(1, 1, kHejRecord.substr(0, 11))));
    ASSERT_TRUE(term.PutFile("regn.QRB.bak", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.Start({"regn"}));
    const std::string question = "Filen er beskadiget. Hent sikkerhedskopien?";
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, question.size()), question) << term.ScreenDump();
    Send(term, "j");
    EXPECT_EQ(term.Text(4, 3, 10), "       Hej") << term.ScreenDump();
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, true);
}

// The temporary file of a save killed on this machine goes at the next start; the backup of
// a save into a file stays.
TEST(Load, AKilledSavesTemporaryFileGoesAtStart) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    if (std::string_view(host).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
                                                 "VWXYZ0123456789._-") != std::string_view::npos)
        GTEST_SKIP() << "a host name that temporary names encode";
    const std::string temporary =
        ".tavlekalk-" + std::string(host) + "-" + std::to_string(ended) + "-0.tmp";
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile(temporary, "half a sheet"));
    ASSERT_TRUE(term.PutFile("regn.QRB.bak", SheetFile(1, 1)));
    ASSERT_TRUE(term.Start());
    EXPECT_EQ(DirectoryEntries(term.WorkDirectory()), std::set<std::string>{"regn.QRB.bak"});
    QuitExpectingQuestion(term, false);
}

// "?" shows the sheet files in a blue window and asks for the name again; Esc there ends the
// load, and the sheet, drawn anew over the window, is as it was and still modified.
TEST(Load, TheOverviewAndEscAtTheNameLeaveTheSheet) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("budget.QRB", SheetFile(1, 1)));
    ASSERT_TRUE(term.PutFile("B\u00f8ger.qrb", SheetFile(1, 1)));
    ASSERT_TRUE(term.PutFile("noter.txt", ""));
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    const std::string before = SheetScreen(term);
    term.Press("F1");
    Send(term, "ahn?\r");
    // The window spans columns 20 to 60 and rows 6 to 18; names in fields of ten.
    const std::string first = term.Text(20, 6, 20);
    EXPECT_TRUE(first == "    budget     B\u00f8ger" || first == "     B\u00f8ger    budget")
        << term.ScreenDump();
    EXPECT_EQ(term.Text(40, 6, 21), std::string(21, ' '));
    EXPECT_EQ(term.Text(33, 18, 16), "Tryk p\u00e5 en tast.");
    for (int y = 6; y <= 18; ++y)
        for (int x = 20; x <= 60; ++x) ASSERT_EQ(term.Attribute(x, y), 31) << x << "," << y;
    EXPECT_EQ(term.Attribute(19, 6), 7);  // the empty grid on both sides
    EXPECT_EQ(term.Attribute(61, 6), 7);
    Send(term, " ");
    const std::string prompt = "Angiv filnavn til regnearket: ? giver en filoversigt.";
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, prompt.size()), prompt);
    term.Press("Esc");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(SheetScreen(term), before);
    ExpectBlankLine(term, kPromptRow);
    QuitExpectingQuestion(term, true);
}

// Named on the command line: the message comes before the first key, then an empty sheet.
TEST(Load, ADamagedFileOnTheCommandLineLeavesAnEmptySheet) {
    std::string empty;
    {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start());
        empty = SheetScreen(term);
    }
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("skadet.QRB", WithByte(SheetFile(1, 1, kHejRecord), 0, 't')));
    ASSERT_TRUE(term.Start({"skadet"}));
    ExpectError(term, kNotASheet, 0);
    Send(term, " ");
    EXPECT_EQ(SheetScreen(term), empty);
    QuitExpectingQuestion(term, false);
}

// What saving never writes but the format holds: column A 2 wide (shown 3 wide), A1 with
// status 2 (an error), B1 in 15 decimals, and the extent 0 x 0.
TEST(Load, AHandMadeFileLoadsBroughtIntoRange) {
    std::string file = SheetFile(0, 0);
    file[42] = 2;
    file[43] = 20;
    file += std::string("\x01\x00\x01\x00\x42\x06\x00\x02\x00\x03", 10) + "Hej";
    file += std::string("\x02\x00\x01\x00\x4f\x0c\x00\x00\x01", 9) +
            std::string("\x00\x00\x00\x00\x00\x00\x00\x80\xf5\x3f", 10);
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("haand.QRB", file));
    ASSERT_TRUE(term.Start({"haand"}));
    EXPECT_EQ(term.Text(4, 3, 23), "FEJ   0.000976562500000") << term.ScreenDump();
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, false);
}

// A name on the command line that code page 865 cannot hold opens the file of exactly that
// name; the file whose name it would shrink to stays away.
TEST(Load, ACommandLineNameOutsideTheCodePageOpensThatFile) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("pris\u20ac.QRB", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.PutFile("pris.QRB", SheetFile(1, 1)));
    ASSERT_TRUE(term.PutFile("pris?.QRB", SheetFile(1, 1)));
    ASSERT_TRUE(term.Start({"pris\u20ac"}));
    EXPECT_EQ(term.Text(4, 3, 10), "       Hej") << term.ScreenDump();
    ExpectBlankLine(term, kInputRow);
    QuitExpectingQuestion(term, false);
}

// A name beginning with '-' is given after "--", which ends the options.
TEST(Load, ANameBeginningWithADashFollowsTheEndOfTheOptions) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("-h.QRB", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.Start({"--", "-h"}));
    EXPECT_EQ(term.Text(4, 3, 10), "       Hej") << term.ScreenDump();
    QuitExpectingQuestion(term, false);
}

// Such a name without its file is missing, like any other.
TEST(Load, AMissingCommandLineNameOutsideTheCodePageIsReported) {
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("pris.QRB", SheetFile(1, 1, kHejRecord)));
    ASSERT_TRUE(term.Start({"pris\u20ac"}));
    ExpectError(term, kMissing, 0);
    Send(term, " ");
    EXPECT_EQ(term.Text(4, 3, 10), std::string(10, ' '));
    QuitExpectingQuestion(term, false);
}

// ---- saving

// The question on an existing file: N and Esc keep the file and the sheet modified; yes
// writes it and clears modified.
TEST(Save, OverwritingAsksFirst) {
    e2e::Terminal term;
    const std::string old = "not overwritten";
    ASSERT_TRUE(term.PutFile("gammel.QRB", old));
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    const std::string question = "Filen findes allerede - \u00f8nskes overskrevet? ";
    for (const char* answer : {"n", "\x1b", "j"}) {
        term.Press("F1");
        Send(term, "aggammel\r");
        EXPECT_EQ(term.RowText(kPromptRow).substr(0, question.size()), question) << answer;
        for (int x = 1; x < Cells(question); ++x)
            ASSERT_EQ(term.Attribute(x, kPromptRow), 14) << "column " << x;
        if (answer[0] == '\x1b')
            term.Press("Esc");
        else
            term.Type(answer);
        ASSERT_TRUE(term.Settle());
        const std::string now = ReadFile(term.WorkDirectory() + "/gammel.QRB");
        if (answer[0] == 'j')
            EXPECT_EQ(now.substr(0, 34), "Tavlekalk Arkformat v1 Spreadsheet");
        else
            EXPECT_EQ(now, old) << answer;
        ExpectBlankLine(term, kPromptRow);
        ExpectBlankLine(term, kInputRow);
    }
    QuitExpectingQuestion(term, false);
}

// A name that is empty, also once the characters outside the code page are gone, saves
// nothing, as Esc does.
TEST(Save, AnEmptyNameSavesNothing) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    EnterCells(term);
    for (const char* typed : {"", "\u20ac\u2192"}) {
        term.Press("F1");
        Send(term, "ag" + std::string(typed) + "\r");
        ExpectBlankLine(term, kInputRow);
        EXPECT_EQ(term.Bells(), 0);
    }
    EXPECT_TRUE(DirectoryEntries(term.WorkDirectory()).empty());
    QuitExpectingQuestion(term, true);
}

struct SaveFailure {
    const char* name;
    std::string typed;
    long long fileSizeLimit;
    std::string message;
};

void PrintTo(const SaveFailure& c, std::ostream* out) {
    *out << c.name;
}

class SaveFailures : public testing::TestWithParam<SaveFailure> {};

// The message shows, the sheet stays as it was and modified, and the directory holds just
// what it held before: the old file byte for byte, no temporary file.
TEST_P(SaveFailures, ShowTheirMessageAndChangeNothing) {
    const SaveFailure& failure = GetParam();
    e2e::Terminal term;
    const std::string old = SheetFile(1, 1, kHejRecord);
    ASSERT_TRUE(term.PutFile("gammel.QRB", old));
    fs::create_directory(term.WorkDirectory() + "/mappe.QRB");
    term.fileSizeLimit = failure.fileSizeLimit;
    ASSERT_TRUE(term.Start());
    const std::set<std::string> entries = DirectoryEntries(term.WorkDirectory());
    EnterCells(term);
    const std::string before = SheetScreen(term);
    term.Press("F1");
    Send(term, "ag" + failure.typed + "\r");
    if (term.RowText(kPromptRow).starts_with("Filen findes allerede")) Send(term, "j");
    ExpectError(term, failure.message, 0);
    Send(term, " ");
    EXPECT_EQ(SheetScreen(term), before);
    ExpectBlankLine(term, kInputRow);
    EXPECT_EQ(DirectoryEntries(term.WorkDirectory()), entries);
    EXPECT_EQ(ReadFile(term.WorkDirectory() + "/gammel.QRB"), old);
    EXPECT_TRUE(fs::is_directory(term.WorkDirectory() + "/mappe.QRB"));
    QuitExpectingQuestion(term, true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailures,
    testing::Values(SaveFailure{"ADirectoryHasTheName", "mappe", -1, kCannotOpen},
                    SaveFailure{"NoSuchDirectory", "findesikke/ark", -1, kCannotOpen},
                    SaveFailure{"NoFileName", "mappe.QRB/", -1, kCannotOpen},
                    // The file system takes only 50 bytes of the file: less than its header.
                    SaveFailure{"WriteFailsOverAnOldFile", "gammel", 50,
                                "Kan ikke skrive filen - intet er \u00e6ndret."},
                    SaveFailure{"WriteFailsOnANewFile", "ny", 50,
                                "Kan ikke skrive filen - intet er \u00e6ndret."}),
    CaseName<SaveFailure>);

}  // namespace
