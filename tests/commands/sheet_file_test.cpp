// Saving and loading through the prompts, on a real directory: names, the overwrite question,
// failed writes, the case-blind lookup, every load message and the file overview.
#include "commands/sheet_file.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "command_test_support.h"
#include "console/cp865.h"
#include "console/signal_cleanup.h"
#include "support/real80_literal.h"

namespace commands {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using core::CellAt;
using core::RecordText;
using core::sheet;

namespace {

namespace fs = std::filesystem;
using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
constexpr std::string_view kCannotWrite = "Kan ikke skrive filen - intet er ændret."_cp;
constexpr std::string_view kIncomplete = "Filen blev kun delvis skrevet."_cp;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::span<const std::uint8_t> AsBytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::set<std::string> DirectoryEntries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
}

void BuildSheet() {
    PutNumber(1, 1, 1.0_r80);
    PutFormula(3, 1, "A1+B1", 2.5_r80, 1);
    PutText(2, 3, "ABC");
    sheet.columnWidths[2] = 12;
    sheet.modified = true;
}

// A file saved from the sheet above, for the load tests.
std::string SavedSheet() {
    BuildSheet();
    std::string bytes = sheet_file::EncodeSheet();
    ClearSheet();
    return bytes;
}

class SheetFile : public CommandTest {
  protected:
    // Saves over "regn", answering yes; true when the save cleared modified.
    bool SaveOverRegn() {
        sheet.modified = true;
        memory_console::QueueText("regn\r");
        replies = {"j"};
        SaveSheet();
        return !sheet.modified;
    }
};

ino_t Inode(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_ino : 0;
}

TEST_F(SheetFile, SaveWritesTheTypedNameWithTheExtension) {
    fs::create_directory("sub");
    struct Case {
        std::string typed;  // code page 865
        std::string file;   // UTF-8
    } cases[] = {
        {"regn", "regn.QRB"},
        {std::string("bøger"_cp), "bøger.QRB"},
        {"a?b*", "a?b*.QRB"},
        {"sub/ark", "sub/ark.QRB"},
    };
    BuildSheet();
    std::string expected = sheet_file::EncodeSheet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sheet.modified = true;
        memory_console::QueueText(c.typed + "\r");
        SaveSheet();
        EXPECT_EQ(ReadFile(c.file), expected);
        EXPECT_FALSE(sheet.modified);
    }
    // Nothing but the saved files is left behind.
    EXPECT_EQ(DirectoryEntries(),
              (std::set<std::string>{"regn.QRB", "bøger.QRB", "a?b*.QRB", "sub"}));
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
}

// An empty name saves nothing, as Esc; a name that leaves no name for the file is refused.
TEST_F(SheetFile, NamesThatLeaveNoFileNameSaveNothing) {
    fs::create_directory("sub");
    BuildSheet();
    struct Case {
        std::string typed;
        SaveOutcome outcome;
        bool refused;
    } cases[] = {{"", SaveOutcome::Cancelled, false},
                 {"sub/", SaveOutcome::Failed, true},
                 {"/", SaveOutcome::Failed, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        waits.clear();
        memory_console::QueueText(c.typed + "\r");
        EXPECT_EQ(SaveSheet(), c.outcome);
        EXPECT_EQ(InputLineShowed(kCannotOpen), c.refused);
        EXPECT_TRUE(sheet.modified);
    }
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"sub"});
    EXPECT_TRUE(fs::is_empty("sub"));
}

// '?' and '*' stand for themselves: the file of exactly that name exists, is asked about
// before it is overwritten, and is the one loaded.
TEST_F(SheetFile, QuestionMarkAndStarAreOrdinaryCharactersOfAName) {
    const std::string wanted = SavedSheet();
    PutText(1, 1, "other");
    const std::string other = sheet_file::EncodeSheet();
    ClearSheet();
    WriteFile("a?b.QRB", wanted);
    WriteFile("axb.QRB", other);
    WriteFile("c*.QRB", "old");

    EXPECT_TRUE(SheetFileExists("a?b.QRB"));
    EXPECT_TRUE(SheetFileExists("c*.QRB"));
    EXPECT_FALSE(SheetFileExists("a?.QRB"));
    EXPECT_FALSE(SheetFileExists("*.QRB"));

    LoadSheet("a?b");
    EXPECT_EQ(sheet_file::EncodeSheet(), wanted);

    sheet.modified = true;
    memory_console::QueueText("c*\r");
    replies = {"n"};
    EXPECT_EQ(SaveSheet(), SaveOutcome::Cancelled);
    EXPECT_TRUE(PromptLineShowed("Filen findes allerede - ønskes overskrevet?"_cp));
    EXPECT_EQ(ReadFile("c*.QRB"), "old");
}

TEST_F(SheetFile, SaveClearAndLoadGiveBackTheSheetUnrecalculated) {
    BuildSheet();  // C1 holds A1+B1 with the stale value 2.5
    std::string before = sheet_file::EncodeSheet();
    memory_console::QueueText("ark\r");
    SaveSheet();
    ClearSheet();
    LoadSheet("ark");
    EXPECT_EQ(sheet_file::EncodeSheet(), before);
    EXPECT_EQ(core::RecordValue(CellAt(3, 1)), 2.5_r80);
    EXPECT_EQ(core::RecordStatus(CellAt(3, 1)), 1);
    EXPECT_FALSE(sheet.modified);
    EXPECT_TRUE(waits.empty());
}

TEST_F(SheetFile, EscAtTheNamePromptSavesNothing) {
    BuildSheet();
    memory_console::QueueText("regn\x1b");
    SaveSheet();
    EXPECT_TRUE(DirectoryEntries().empty());
    EXPECT_TRUE(sheet.modified);
}

TEST_F(SheetFile, AnExistingFileIsOverwrittenOnlyOnYesAndKeepsItsPermissions) {
    const std::string old(500, 'o');
    WriteFile("regn.QRB", old);
    fs::permissions("regn.QRB",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    BuildSheet();

    for (const char* no : {"n", "\x1b"}) {
        memory_console::QueueText("regn\r");
        replies = {no};
        SaveSheet();
        EXPECT_EQ(ReadFile("regn.QRB"), old);
        EXPECT_TRUE(sheet.modified);
    }
    EXPECT_TRUE(PromptLineShowed("Filen findes allerede - ønskes overskrevet?"_cp));

    memory_console::QueueText("regn\r");
    replies = {"j"};
    SaveSheet();
    EXPECT_EQ(ReadFile("regn.QRB"), sheet_file::EncodeSheet());
    EXPECT_FALSE(sheet.modified);
    EXPECT_EQ(fs::status("regn.QRB").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
}

// The link stays, and the file it leads to is written as under its own name: asked about when
// it exists, created when it does not (also at the end of a chain of links).
TEST_F(SheetFile, SavingThroughALinkWritesTheFileItPointsTo) {
    fs::create_directory("data");
    WriteFile("data/real.QRB", "old");
    fs::create_symlink("data/real.QRB", "link.QRB");
    fs::create_symlink("new.QRB", "data/dangling.QRB");
    fs::create_symlink("data/dangling.QRB", "chain.QRB");
    BuildSheet();
    struct Case {
        const char* typed;
        const char* file;
        bool asked;
    } cases[] = {{"link", "data/real.QRB", true}, {"chain", "data/new.QRB", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        waits.clear();
        sheet.modified = true;
        memory_console::QueueText(std::string(c.typed) + "\r");
        replies = {"j"};
        EXPECT_EQ(SaveSheet(), SaveOutcome::Saved);
        EXPECT_EQ(PromptLineShowed("Filen findes allerede"), c.asked);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
        EXPECT_EQ(ReadFile(c.file), sheet_file::EncodeSheet());
    }
    EXPECT_TRUE(fs::is_symlink("link.QRB") && fs::is_symlink("chain.QRB"));
    EXPECT_TRUE(fs::is_symlink("data/dangling.QRB"));
    EXPECT_EQ(DirectoryEntries(), (std::set<std::string>{"data", "link.QRB", "chain.QRB"}));

    // Links that lead round in a circle lead to no file.
    fs::create_symlink("loop.QRB", "loop.QRB");
    waits.clear();
    memory_console::QueueText("loop\r");
    EXPECT_EQ(SaveSheet(), SaveOutcome::Failed);
    EXPECT_TRUE(InputLineShowed(kCannotOpen));
    EXPECT_TRUE(fs::is_symlink("loop.QRB"));
}

// Injected write calls: how far a save gets before the device gives up.
int writesLeft = 0;
long FailingWrite(int fd, const void* data, std::size_t size) {
    if (writesLeft-- > 0) return ::write(fd, data, std::min<std::size_t>(size, 40));
    errno = ENOSPC;
    return -1;
}
long WriteNothing(int, const void*, std::size_t) {
    return 0;
}

// The input line, its colour at column 1 and the console cursor while the file is written,
// and the input line as the user sees it then.
struct WriteTimeScreen {
    std::string inputLine;
    int colour = 0, cursorX = 0, cursorY = 0;
    std::string presentedInputLine;
} writeTimeScreen;
long RecordingWrite(int fd, const void* data, std::size_t size) {
    writeTimeScreen = {memory_console::RowText(25), memory_console::ColorAt(1, 25),
                       console::WhereX(), console::WhereY(),
                       memory_console::PresentedRowText(25)};
    return ::write(fd, data, size);
}

TEST_F(SheetFile, SavingShowsGemmerInYellowWhileWritingAndClearsItAfterwards) {
    BuildSheet();
    sheet_file::SetWriteFunction(RecordingWrite);
    memory_console::QueueText("regn\r");
    SaveSheet();
    sheet_file::SetWriteFunction(nullptr);
    EXPECT_EQ(writeTimeScreen.inputLine, "Gemmer..." + std::string(71, ' '));
    EXPECT_EQ(writeTimeScreen.presentedInputLine, writeTimeScreen.inputLine);
    EXPECT_EQ(writeTimeScreen.colour, 14);
    EXPECT_EQ(writeTimeScreen.cursorX, 10);
    EXPECT_EQ(writeTimeScreen.cursorY, 25);
    EXPECT_EQ(memory_console::RowText(25), std::string(80, ' '));
    EXPECT_FALSE(sheet.modified);
}

TEST_F(SheetFile, AFailedWriteLeavesTheOldFileAndTheSheetModified) {
    const std::string old = "the previous contents";
    struct Case {
        const char* name;
        int goodWrites;
        sheet_file::WriteFunction write;
    } cases[] = {
        {"first write fails", 0, FailingWrite},
        {"disk fills midway", 2, FailingWrite},
        {"device takes nothing", 0, WriteNothing},
    };
    BuildSheet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("regn.QRB", old);
        waits.clear();
        writesLeft = c.goodWrites;
        sheet_file::SetWriteFunction(c.write);
        memory_console::QueueText("regn\r");
        replies = {"j"};
        SaveSheet();
        sheet_file::SetWriteFunction(nullptr);
        EXPECT_EQ(ReadFile("regn.QRB"), old);
        EXPECT_TRUE(sheet.modified);
        EXPECT_TRUE(InputLineShowed(kCannotWrite));
        EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
    }
}

TEST_F(SheetFile, AFileSizeLimitActsLikeAFullDisk) {
    const std::string old = "short old file";
    WriteFile("regn.QRB", old);
    BuildSheet();
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 100;  // less than the sheet's 149 bytes
    // The signal a write past the limit raises (by default the end of the program) is the
    // save's to ignore.
    auto previousHandler = signal(SIGXFSZ, SIG_DFL);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    memory_console::QueueText("regn\r");
    replies = {"y"};
    SaveSheet();

    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(ReadFile("regn.QRB"), old);
    EXPECT_TRUE(sheet.modified);
    EXPECT_TRUE(InputLineShowed(kCannotWrite));
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
}

TEST_F(SheetFile, NamesThatCannotBeOpenedForWritingAreReported) {
    fs::create_directory("dir.QRB");
    BuildSheet();
    for (std::string typed : {"nosuchdir/regn", "a\x7f", "dir"}) {
        SCOPED_TRACE(typed);
        waits.clear();
        memory_console::QueueText(typed + "\r");
        SaveSheet();
        EXPECT_TRUE(InputLineShowed("Kan ikke åbne filen."_cp));
        EXPECT_TRUE(sheet.modified);
    }
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"dir.QRB"});
}

// Runs the body as the unprivileged user "nobody" in a child process when the tests run as
// root (who may read and write any file), else here. The test directory is opened to
// everyone for it; the child's failures are its exit code.
constexpr uid_t kNobody = 65534;
constexpr int kCannotDropPrivileges = 77;

bool RunsAsRoot() {
    return ::geteuid() == 0;
}

template <class Body>
void AsUnprivilegedUser(Body body) {
    if (!RunsAsRoot()) {
        body();
        return;
    }
    ASSERT_EQ(::chmod(".", 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kCannotDropPrivileges);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotDropPrivileges) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged child failed";
}

TEST_F(SheetFile, AWriteProtectedFileIsNotReplaced) {
    // Whoever runs the program, root too, and by the permissions of an ordinary user.
    auto refuses = [this] {
        WriteFile("regn.QRB", "old");
        fs::permissions("regn.QRB", fs::perms::owner_read | fs::perms::group_read);
        BuildSheet();
        waits.clear();
        EXPECT_FALSE(SaveOverRegn());
        EXPECT_TRUE(InputLineShowed(kCannotOpen));
        EXPECT_EQ(ReadFile("regn.QRB"), "old");
        fs::remove("regn.QRB");
    };
    refuses();
    if (RunsAsRoot()) AsUnprivilegedUser(refuses);
}

// A read-only directory takes no new file, nor a backup: an existing writable file there is
// overwritten in place only when the user agrees to do without one; a new name there cannot
// be opened.
TEST_F(SheetFile, SavingInAReadOnlyDirectoryAsksBeforeWritingWithoutABackup) {
    AsUnprivilegedUser([this] {
        fs::create_directory("fast");
        const std::string old(500, 'o');
        WriteFile("fast/regn.QRB", old);
        ASSERT_EQ(::chmod("fast", 0555), 0);
        BuildSheet();
        const std::string saved = sheet_file::EncodeSheet();
        struct Case {
            const char* typed;
            std::deque<std::string> replies;
            SaveOutcome outcome;
            std::string_view message;
        } cases[] = {{"fast/regn\r", {"j", "n"}, SaveOutcome::Failed, {}},
                     {"fast/regn\r", {"j", "\x1b"}, SaveOutcome::Failed, {}},
                     {"fast/ny\r", {}, SaveOutcome::Failed, kCannotOpen},
                     {"fast/regn\r", {"j", "j"}, SaveOutcome::Saved, {}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(&c - cases);
            sheet.modified = true;
            waits.clear();
            memory_console::QueueText(c.typed);
            replies = c.replies;
            EXPECT_EQ(SaveSheet(), c.outcome);
            EXPECT_EQ(PromptLineShowed("Kan ikke lave en sikkerhedskopi - gem alligevel?"),
                      c.message.empty());
            if (!c.message.empty()) {
                EXPECT_TRUE(InputLineShowed(c.message));
            }
            EXPECT_EQ(sheet.modified, c.outcome != SaveOutcome::Saved);
            EXPECT_EQ(ReadFile("fast/regn.QRB"), c.outcome == SaveOutcome::Saved ? saved : old);
        }
        ::chmod("fast", 0755);
        std::set<std::string> entries;
        for (const auto& entry : fs::directory_iterator("fast"))
            entries.insert(entry.path().filename());
        EXPECT_EQ(entries, std::set<std::string>{"regn.QRB"});
    });
}

// The file's other names (hard links) go on showing it: it is written in place.
TEST_F(SheetFile, AFileWithOtherHardLinksIsWrittenInPlace) {
    WriteFile("regn.QRB", std::string(500, 'o'));
    fs::create_directory("andet");
    fs::create_hard_link("regn.QRB", "andet/kopi.QRB");
    const ino_t inode = Inode("regn.QRB");
    BuildSheet();
    EXPECT_TRUE(SaveOverRegn());
    EXPECT_EQ(ReadFile("regn.QRB"), sheet_file::EncodeSheet());
    EXPECT_EQ(ReadFile("andet/kopi.QRB"), sheet_file::EncodeSheet());
    struct stat info {};
    ASSERT_EQ(::stat("regn.QRB", &info), 0);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(DirectoryEntries(), (std::set<std::string>{"regn.QRB", "andet"}));
}

// Replacing the file keeps its owner and group where the program may set them (as root);
// where it may not, it writes into the file, which stays the owner's.
TEST_F(SheetFile, SavingKeepsTheFilesOwner) {
    if (!RunsAsRoot()) GTEST_SKIP() << "needs a file of another user";
    WriteFile("regn.QRB", "old");
    ASSERT_EQ(::chown("regn.QRB", kNobody, kNobody), 0);
    ASSERT_EQ(::chmod("regn.QRB", 0640), 0);
    BuildSheet();
    EXPECT_TRUE(SaveOverRegn());
    struct stat info {};
    ASSERT_EQ(::stat("regn.QRB", &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile("regn.QRB"), sheet_file::EncodeSheet());

    // root's file, writable by everyone, saved by nobody.
    WriteFile("alles.QRB", "old");
    ASSERT_EQ(::chmod("alles.QRB", 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat("alles.QRB", &before), 0);
    AsUnprivilegedUser([this] {
        sheet.modified = true;
        memory_console::QueueText("alles\r");
        replies = {"j"};
        SaveSheet();
        EXPECT_FALSE(sheet.modified);
    });
    struct stat after {};
    ASSERT_EQ(::stat("alles.QRB", &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile("alles.QRB"), sheet_file::EncodeSheet());
    EXPECT_FALSE(fs::exists("alles.QRB.bak"));
}

// ---- a save that is killed

// A sheet of some 95 kilobytes: a number in every position.
void BuildLargeSheet() {
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) PutNumber(c, r, c * 1000 + r);
}

// The write call of a save that is killed once the chosen byte of the file is reached.
std::size_t killAtByte = 0;
int killSignal = SIGKILL;
std::size_t bytesWritten = 0;
long KillingWrite(int fd, const void* data, std::size_t size) {
    size = std::min<std::size_t>(size, 4096);
    if (bytesWritten + size >= killAtByte) {
        if (killAtByte > bytesWritten) {
            [[maybe_unused]] auto n = ::write(fd, data, killAtByte - bytesWritten);
        }
        ::raise(killSignal);
    }
    const long written = ::write(fd, data, size);
    if (written > 0) bytesWritten += static_cast<std::size_t>(written);
    return written;
}

// Saves over regn.QRB in a child process that is killed at the byte; how the child ended.
int SaveKilledAt(std::size_t byte, int signal, bool unnamedFiles) {
    const pid_t child = ::fork();
    if (child == 0) {
        killAtByte = byte;
        killSignal = signal;
        bytesWritten = 0;
        sheet_file::AllowUnnamedFiles(unnamedFiles);
        sheet_file::SetWriteFunction(KillingWrite);
        memory_console::QueueText("regn\r");
        memory_console::state.onEmptyQueue = [] { memory_console::QueueText("j"); };
        SaveSheet();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(SheetFile, AKilledSaveLeavesTheOldFileAndNothingElse) {
    BuildLargeSheet();
    const std::string saved = sheet_file::EncodeSheet();
    ASSERT_GT(saved.size(), 90000u);
    // Under a new name: nothing at all.
    const int killedNew = SaveKilledAt(saved.size() / 2, SIGKILL, true);
    ASSERT_TRUE(WIFSIGNALED(killedNew) && WTERMSIG(killedNew) == SIGKILL) << killedNew;
    EXPECT_TRUE(DirectoryEntries().empty());

    const std::string old = "the previous contents";
    WriteFile("regn.QRB", old);
    for (std::size_t byte : {std::size_t{0}, std::size_t{1}, std::size_t{92}, std::size_t{4096},
                             saved.size() / 2, saved.size() - 1, saved.size()}) {
        SCOPED_TRACE(byte);
        const int status = SaveKilledAt(byte, SIGKILL, true);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
        EXPECT_EQ(ReadFile("regn.QRB"), old);
    }
    // The same save, not killed, gives the new file alone.
    EXPECT_TRUE(SaveOverRegn());
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
    EXPECT_EQ(ReadFile("regn.QRB"), saved);
}

// Where the file system has no unnamed files the save writes under a temporary name: a kill
// that can be caught removes it; after one that cannot, the next save removes it.
TEST_F(SheetFile, WithoutUnnamedFilesAKilledSaveLeavesNothingAfterTheNextSave) {
    const std::string old = "the previous contents";
    WriteFile("regn.QRB", old);
    BuildLargeSheet();

    // The terminal's handlers of terminating signals run the cleanup step first.
    struct sigaction terminate {};
    terminate.sa_handler = [](int) {
        console::RunSignalCleanup();
        ::_exit(4);
    };
    sigemptyset(&terminate.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGTERM, &terminate, &previous), 0);
    const int caught = SaveKilledAt(5000, SIGTERM, false);
    ::sigaction(SIGTERM, &previous, nullptr);
    ASSERT_TRUE(WIFEXITED(caught) && WEXITSTATUS(caught) == 4) << caught;
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});

    const int killed = SaveKilledAt(5000, SIGKILL, false);
    ASSERT_TRUE(WIFSIGNALED(killed));
    std::set<std::string> left = DirectoryEntries();
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(ReadFile("regn.QRB"), old);

    sheet_file::AllowUnnamedFiles(false);
    EXPECT_TRUE(SaveOverRegn());
    sheet_file::AllowUnnamedFiles(true);
    EXPECT_EQ(DirectoryEntries(), std::set<std::string>{"regn.QRB"});
    EXPECT_EQ(ReadFile("regn.QRB"), sheet_file::EncodeSheet());
}

// ---- saves into the file itself, cut off at any of their calls

// The calls a save changes files through, counted; the chosen one fails, or the process is
// killed there.
enum class Call { Write, Truncate, Sync, Rename };
struct CallPlan {
    int failAt = -1;
    bool kill = false;
    int count = 0;
    std::set<Call> seen;
} plan;

bool PlannedToFail(Call call) {
    plan.seen.insert(call);
    if (plan.count++ != plan.failAt) return false;
    if (plan.kill) ::raise(SIGKILL);
    errno = EIO;
    return true;
}
long PlannedWrite(int fd, const void* data, std::size_t size) {
    return PlannedToFail(Call::Write) ? -1 : ::write(fd, data, size);
}
int PlannedTruncate(int fd, off_t length) {
    return PlannedToFail(Call::Truncate) ? -1 : ::ftruncate(fd, length);
}
int PlannedSync(int fd) {
    return PlannedToFail(Call::Sync) ? -1 : ::fsync(fd);
}
int PlannedRename(const char* from, const char* to) {
    return PlannedToFail(Call::Rename) ? -1 : ::rename(from, to);
}
constexpr sheet_file::WriteCalls kPlannedCalls = {PlannedWrite, PlannedTruncate, PlannedSync,
                                                  PlannedRename};

// A formula of 78 characters in every position, or of 77 in four positions out of five: files
// of 490,092 and 486,092 bytes.
void BuildFormulaSheet(bool shorter) {
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) {
            const std::size_t length = shorter && (c + r) % 5 != 0 ? 77 : 78;
            PutFormula(c, r, std::string(length, "ABCDEFG"[(c + r) % 7]), c * r);
        }
}

// The file has other links, so the save writes into it. Wherever it is cut off, the file holds
// the old content or the new, or else fails its checks while the backup holds the old content
// (and loading offers it); the temporary files of a killed save go at the next start.
TEST_F(SheetFile, AnInPlaceSaveCutOffAnywhereLeavesTheOldContentOrTheNew) {
    BuildFormulaSheet(false);
    const std::string old = sheet_file::EncodeSheet();
    ClearSheet();
    BuildFormulaSheet(true);
    const std::string saved = sheet_file::EncodeSheet();
    ASSERT_EQ(old.size(), 490092u);
    ASSERT_EQ(saved.size(), 486092u);
    WriteFile("regn.QRB", old);
    fs::create_hard_link("regn.QRB", "kopi.QRB");
    sheet_file::SetWriteCalls(kPlannedCalls);

    // The calls of a save that goes through.
    plan = {};
    EXPECT_TRUE(SaveOverRegn());
    const int calls = plan.count;
    EXPECT_EQ(plan.seen.size(), 4u);
    EXPECT_EQ(ReadFile("kopi.QRB"), saved);
    EXPECT_EQ(DirectoryEntries(), (std::set<std::string>{"regn.QRB", "kopi.QRB"}));

    for (int at = 0; at < calls; ++at) {
        for (bool kill : {false, true}) {
            SCOPED_TRACE("call " + std::to_string(at) + (kill ? ", killed" : ", failed"));
            WriteFile("regn.QRB", old);  // into the same file: the link stays
            fs::remove("regn.QRB.bak");
            ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(saved)));
            waits.clear();
            plan = {at, kill, 0, {}};
            if (kill) {
                const pid_t child = ::fork();
                if (child == 0) {
                    SaveOverRegn();
                    ::_exit(3);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
                RemoveLeftoverTemporaryFiles("");
            } else {
                SaveOverRegn();
            }
            const bool savedNow = !kill && !sheet.modified;
            std::set<std::string> entries = DirectoryEntries();
            const bool backup = entries.erase("regn.QRB.bak") == 1;
            EXPECT_EQ(entries, (std::set<std::string>{"regn.QRB", "kopi.QRB"}));
            const std::string file = ReadFile("kopi.QRB");
            EXPECT_TRUE(!backup || ReadFile("regn.QRB.bak") == old);
            // A save that went through, or failed without changing the file, keeps no backup.
            EXPECT_TRUE(!savedNow || file == saved);
            EXPECT_FALSE((savedNow || (!kill && file == old)) && backup);
            if (file == old || file == saved) continue;
            EXPECT_NE(sheet_file::CheckSheetFile(AsBytes(file)), sheet_file::FileCheck::Valid);
            ASSERT_TRUE(backup);
            EXPECT_TRUE(kill || InputLineShowed(kIncomplete));
            sheet_file::SetWriteCalls({});
            ClearSheet();
            replies = {"j"};
            LoadSheet("regn");
            EXPECT_EQ(sheet_file::EncodeSheet(), old);
            EXPECT_TRUE(sheet.modified);
            sheet_file::SetWriteCalls(kPlannedCalls);
        }
    }
    sheet_file::SetWriteCalls({});
}

// A save into a file that already fails its checks keeps the sound backup beside it until the
// file is sound again: it, not the damaged file, holds the content to go back to.
TEST_F(SheetFile, AnInPlaceSaveOverADamagedFileKeepsItsBackup) {
    const std::string good = SavedSheet();
    WriteFile("regn.QRB", good.substr(0, 100));
    WriteFile("regn.QRB.bak", good);
    fs::create_hard_link("regn.QRB", "kopi.QRB");
    PutText(1, 1, "new");
    // Cut off at the first truncation: every byte but the first is written by then.
    sheet_file::SetWriteCalls({nullptr, [](int, off_t) {
                                   errno = EIO;
                                   return -1;
                               }});
    EXPECT_FALSE(SaveOverRegn());
    EXPECT_EQ(ReadFile("regn.QRB.bak"), good);
    sheet_file::SetWriteCalls({});
    EXPECT_TRUE(SaveOverRegn());
    EXPECT_EQ(ReadFile("kopi.QRB"), sheet_file::EncodeSheet());
    EXPECT_FALSE(fs::exists("regn.QRB.bak"));
}

// The device gives up once the file itself has taken this many bytes.
ino_t cutFile = 0;
std::size_t bytesLeft = 0;
long WriteUntilCut(int fd, const void* data, std::size_t size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_ino != cutFile) return ::write(fd, data, size);
    if (bytesLeft == 0) {
        errno = EIO;
        return -1;
    }
    const long written = ::write(fd, data, std::min(size, bytesLeft));
    if (written > 0) bytesLeft -= static_cast<std::size_t>(written);
    return written;
}

// Cut off where its first record ends, a file written in place would be a sound sheet file of
// that one cell; it is kept from passing the checks until the save is complete.
TEST_F(SheetFile, AnInPlaceSaveCutOffAtTheEndOfARecordLeavesAFileTheLoaderRefuses) {
    const std::string empty = sheet_file::EncodeSheet();
    WriteFile("regn.QRB", empty);
    fs::create_hard_link("regn.QRB", "kopi.QRB");
    BuildSheet();  // its first record, C1's formula A1+B1, takes 7 + 18 bytes
    cutFile = Inode("regn.QRB");
    bytesLeft = sheet_file::kFixedPartSize + 25;
    sheet_file::SetWriteFunction(WriteUntilCut);
    EXPECT_FALSE(SaveOverRegn());
    sheet_file::SetWriteFunction(nullptr);
    EXPECT_TRUE(InputLineShowed(kIncomplete));
    const std::string file = ReadFile("kopi.QRB");
    EXPECT_EQ(file.size(), sheet_file::kFixedPartSize + 25);
    EXPECT_NE(sheet_file::CheckSheetFile(AsBytes(file)), sheet_file::FileCheck::Valid);
    EXPECT_EQ(ReadFile("regn.QRB.bak"), empty);
}

// Loading a file that fails its checks while a sound backup lies beside it (beside the file a
// link leads to) asks whether to load the backup: J loads it as a changed sheet, N and Esc
// give the file's message and keep the sheet.
TEST_F(SheetFile, LoadingADamagedFileOffersItsBackup) {
    const std::string good = SavedSheet();
    std::string unfinished = good;
    unfinished[0] = '\0';
    fs::create_directory("data");
    WriteFile("regn.QRB", unfinished);
    WriteFile("kort.QRB", good.substr(0, 100));
    WriteFile("data/fjern.QRB", unfinished);
    fs::create_symlink("data/fjern.QRB", "link.QRB");
    for (const char* name : {"regn.QRB.bak", "kort.QRB.bak", "data/fjern.QRB.bak"})
        WriteFile(name, good);
    const std::string question = "Filen er beskadiget. Hent sikkerhedskopien?";
    struct Case {
        const char* name;
        const char* reply;
        std::string message;  // empty: the backup is loaded
    } cases[] = {{"regn", "j", ""},
                 {"kort", "J", ""},
                 {"link", "j", ""},
                 {"regn", "n", "Det er ikke et Tavlekalk regneark."},
                 {"kort", "\x1b", "Filen er beskadiget.  Tryk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.reply);
        ClearSheet();
        PutText(5, 5, "stays");
        sheet.modified = false;
        waits.clear();
        replies = {c.reply};
        LoadSheet(c.name);
        EXPECT_TRUE(PromptLineShowed(question));
        if (c.message.empty()) {
            EXPECT_EQ(sheet_file::EncodeSheet(), good);
            EXPECT_TRUE(sheet.modified);
            EXPECT_EQ(waits.size(), 1u);
        } else {
            EXPECT_TRUE(InputLineShowed(c.message));
            EXPECT_EQ(RecordText(CellAt(5, 5)), "stays");
            EXPECT_FALSE(sheet.modified);
        }
        EXPECT_EQ(memory_console::RowText(24), std::string(80, ' '));
    }

    // A backup that fails the checks itself is not offered; a sound file is loaded as it is.
    WriteFile("regn.QRB.bak", good.substr(0, 100));
    WriteFile("kort.QRB", good);
    WriteFile("kort.QRB.bak", unfinished);
    waits.clear();
    LoadSheet("regn");
    EXPECT_TRUE(InputLineShowed("Det er ikke et Tavlekalk regneark."));
    LoadSheet("kort");
    EXPECT_FALSE(PromptLineShowed(question));
    EXPECT_EQ(sheet_file::EncodeSheet(), good);
    EXPECT_FALSE(sheet.modified);
}

// A process id that no longer runs: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

std::string HostName() {
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? host : "";
}

// The temporary files of this program's saves on this machine whose process has ended go, at
// start in the current directory and in the named sheet's, and before a save in its
// directory; nothing else does.
TEST_F(SheetFile, OnlyTheTemporaryFilesOfEndedLocalSavesAreRemoved) {
    const std::string host = HostName();
    if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                               "0123456789._-") != std::string::npos)
        GTEST_SKIP() << "a host name that temporary names encode";
    const std::string dead = std::to_string(EndedProcess());
    const std::string own = std::to_string(::getpid());
    const std::string local = ".tavlekalk-" + host + "-";
    const std::set<std::string> stale = {local + dead + "-0.tmp", local + own + "-17.tmp"};
    // A process that runs (init), another machine's files, names without a host, other names,
    // and what is not a regular file.
    const std::set<std::string> kept = {local + "1-0.tmp",
                                        ".tavlekalk-" + host + "x-" + dead + "-0.tmp",
                                        ".tavlekalk-" + host + "-1-" + dead + "-0.tmp",
                                        ".tavlekalk-other-" + dead + "-0.tmp",
                                        ".tavlekalk-" + dead + "-0.tmp",
                                        local + dead + "-0.tmpx",
                                        "tavlekalk-" + host + "-" + dead + "-0.tmp",
                                        local + dead + "-.tmp",
                                        local + dead + "x-0.tmp",
                                        local + dead + "-0x.tmp",
                                        local + dead + "-1.tmp",
                                        local + dead + "-2.tmp"};
    struct Place {
        std::string directory;
        std::function<void()> clean;
    } places[] = {
        {".", [] { RemoveLeftoverTemporaryFiles(""); }},
        {"sheets", [] { RemoveLeftoverTemporaryFiles("sheets/ark"); }},
        // The directory a link named on the command line leads to.
        {"target", [] { RemoveLeftoverTemporaryFiles("link"); }},
        {"saved", [] {
             memory_console::QueueText("saved/regn\r");
             SaveSheet();
         }},
    };
    BuildSheet();
    fs::create_symlink("target/ark.QRB", "link.QRB");
    for (const Place& place : places) {
        SCOPED_TRACE(place.directory);
        const fs::path in = place.directory;
        fs::create_directories(in);
        for (const std::string& name : stale) WriteFile(in / name, "left over");
        for (const std::string& name : kept) WriteFile(in / name, "someone's");
        fs::remove(in / (local + dead + "-1.tmp"));
        fs::create_directory(in / (local + dead + "-1.tmp"));
        fs::remove(in / (local + dead + "-2.tmp"));
        fs::create_symlink("elsewhere", in / (local + dead + "-2.tmp"));
        place.clean();
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(in))
            if (entry.path().filename().string().find("tavlekalk") != std::string::npos)
                left.insert(entry.path().filename());
        EXPECT_EQ(left, kept);
        for (const std::string& name : kept) fs::remove(in / name);
    }
}

TEST_F(SheetFile, LoadFindsTheNameExactlyOrElseTheOneFileDifferingInCase) {
    const std::string file = SavedSheet();
    WriteFile("BUDGET.qrb", file);
    LoadSheet("budget");
    EXPECT_EQ(RecordText(CellAt(2, 3)), "ABC");

    WriteFile("bøger.QRB", file);
    ClearSheet();
    LoadSheet("BØGER"_cp);
    EXPECT_EQ(RecordText(CellAt(2, 3)), "ABC");

    // With an exact match the other spellings do not matter; with two others it is unclear.
    ClearSheet();
    WriteFile("Budget.QRB", "not a sheet");
    LoadSheet("BUDGET");
    EXPECT_EQ(CellAt(2, 3), nullptr);
    EXPECT_TRUE(InputLineShowed("Filen findes ikke."));
    waits.clear();
    WriteFile("budget.QRB", file);
    LoadSheet("budget");
    EXPECT_EQ(RecordText(CellAt(2, 3)), "ABC");
    EXPECT_TRUE(waits.empty());
}

TEST_F(SheetFile, EveryLoadFailureIsReportedAndTheSheetStays) {
    std::string good = SavedSheet();
    std::string badHeader = good;
    badHeader[0] = 't';
    std::string badNumbers = good;
    badNumbers[35] = 6;
    WriteFile("badheader.QRB", badHeader);
    WriteFile("badnumbers.QRB", badNumbers);
    WriteFile("short.QRB", good.substr(0, 100));
    fs::create_directory("folder.QRB");

    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"missing", "Filen findes ikke."},
        {"folder", "Filen findes ikke."},
        {"a\x7f", std::string("Kan ikke åbne filen."_cp)},
        {"badheader", "Det er ikke et Tavlekalk regneark."},
        {"short", "Filen er beskadiget."},
        {"badnumbers", "De reelle tal er i forkert format."},
    };
    PutText(5, 5, "stays");
    sheet.modified = true;
    sheet.autoRecalc = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waits.clear();
        LoadSheet(c.name);
        EXPECT_TRUE(InputLineShowed(c.message));
        EXPECT_EQ(RecordText(CellAt(5, 5)), "stays");
        EXPECT_TRUE(sheet.modified);
        EXPECT_FALSE(sheet.autoRecalc);
    }
}

TEST_F(SheetFile, AnUnreadableFileCannotBeOpened) {
    const std::string file = SavedSheet();
    AsUnprivilegedUser([this, &file] {
        WriteFile("secret.QRB", file);
        fs::permissions("secret.QRB", fs::perms::none);
        PutText(5, 5, "stays");
        LoadSheet("secret");
        EXPECT_TRUE(InputLineShowed(kCannotOpen));
        EXPECT_EQ(RecordText(CellAt(5, 5)), "stays");
    });
}

TEST_F(SheetFile, ThePromptAsksAgainForAnEmptyNameAndShowsTheOverviewForQuestionMark) {
    WriteFile("ark.QRB", SavedSheet());
    memory_console::QueueText("\r?\r");
    replies = {" ", "ark\r"};
    LoadSheet("");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[0].Row(6).find("       ark"), std::string::npos);
    EXPECT_NE(waits[0].Row(18).find("Tryk på en tast."_cp), std::string::npos);
    EXPECT_NE(waits[1].Prompt().find("Angiv filnavn til regnearket: ? giver en filoversigt."),
              std::string::npos);
    EXPECT_EQ(RecordText(CellAt(2, 3)), "ABC");
    EXPECT_FALSE(sheet.modified);

    // Esc leaves the sheet as it is.
    PutText(5, 5, "stays");
    memory_console::QueueText("ark\x1b");
    LoadSheet("");
    EXPECT_EQ(RecordText(CellAt(5, 5)), "stays");
}

// The names the overview shows in its window (screen columns 20 to 60, rows 6 to 18).
std::multiset<std::string> ListedNames(const command_test::Wait& wait) {
    std::multiset<std::string> names;
    for (int row = 6; row <= 17; ++row) {
        std::istringstream words(wait.Row(row).substr(19, 41));
        for (std::string word; words >> word;) names.insert(word);
    }
    return names;
}

TEST_F(SheetFile, TheOverviewListsVisibleSheetFilesOfAnyCase) {
    for (const char* name :
         {"a.QRB", "b.qrb", "c.Qrb", ".hidden.QRB", "notes.txt", "bøger.QRB", "QRB", "d.QRBX",
          "a.QRB.bak"})
        WriteFile(name, "x");
    fs::create_directory("folder.QRB");
    ListSheetFiles();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(ListedNames(waits[0]),
              (std::multiset<std::string>{"a", "b", "c", "folder", std::string("bøger"_cp)}));
    // Right-aligned in fields of ten, four to a line.
    const std::string first = waits[0].Row(6).substr(19, 41);
    const std::string second = waits[0].Row(7).substr(19, 41);
    for (int field = 0; field < 4; ++field) EXPECT_NE(first[10 * field + 9], ' ') << field;
    EXPECT_EQ(first[40], ' ');
    EXPECT_NE(second[9], ' ');
    EXPECT_EQ(second.substr(10), std::string(31, ' '));
    EXPECT_NE(waits[0].Row(18).find("Tryk på en tast."_cp), std::string::npos);
    EXPECT_EQ(memory_console::ColorAt(20, 6), 31);
    // Afterwards the whole screen is the window again.
    console::PlaceCursor(1, 25);
    EXPECT_EQ(console::WhereY(), 25);
}

TEST_F(SheetFile, TheOverviewCutsLongNamesToTheirFields) {
    std::multiset<std::string> expected;
    for (char letter = 'a'; letter <= 'e'; ++letter) {
        WriteFile(std::string(11 + letter - 'a', letter) + ".QRB", "x");
        expected.insert(std::string(10, letter));
    }
    ListSheetFiles();
    ASSERT_EQ(waits.size(), 1u);
    // Four fields of ten on the first line, one on the second, the rest blank.
    std::multiset<std::string> fields;
    for (int field = 0; field < 4; ++field)
        fields.insert(waits[0].Row(6).substr(19 + 10 * field, 10));
    fields.insert(waits[0].Row(7).substr(19, 10));
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(waits[0].Row(6)[59], ' ');
    EXPECT_EQ(waits[0].Row(7).substr(29, 31), std::string(31, ' '));
    EXPECT_EQ(waits[0].Row(8).substr(19, 41), std::string(41, ' '));
}

TEST_F(SheetFile, TheOverviewPausesAfterEveryFortyNames) {
    for (int i = 0; i < 85; ++i) WriteFile("f" + std::to_string(100 + i) + ".QRB", "x");
    const std::string pause("<ESC> afbryder, <SPACE> fortsætter"_cp);

    // Space: the next page; another key: no further pause; Esc: the end at once, on a line
    // that holds nothing of the request.
    struct Case {
        std::vector<std::string> keys;
        std::size_t pauses;
        bool endsOnClearLine;
    } cases[] = {{{" ", " ", " "}, 2, false}, {{"x", " "}, 1, false}, {{"\x1b", " "}, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys[0]);
        waits.clear();
        replies.assign(c.keys.begin(), c.keys.end());
        ListSheetFiles();
        ASSERT_EQ(waits.size(), c.pauses + 1);
        for (std::size_t i = 0; i < c.pauses; ++i) {
            EXPECT_EQ(waits[i].Row(18).substr(22, pause.size()), pause);
            EXPECT_EQ(ListedNames(waits[i]).size(), 40u);
        }
        const std::string lastLine = waits.back().Row(18).substr(19, 41);
        EXPECT_EQ(lastLine.substr(13, 16), "Tryk på en tast."_cp);
        if (c.endsOnClearLine) {
            EXPECT_EQ(lastLine, std::string(13, ' ') + std::string("Tryk på en tast."_cp) +
                                    std::string(12, ' '));
        }
    }
}

}  // namespace

}  // namespace commands
