// The conversions as the program's command line gives them: exit status 0, 1 for a failed
// conversion and 2 for a line not understood; messages on the standard error, the output on
// the standard output for "-".
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conversion_fixture.h"

namespace convert {

namespace {

using conversion_test::ConversionTest;
using conversion_test::ReadFile;

// Starts the built program as a child process and compares its exit status and both output streams
// with what each command line should give. A test first saves its sheet in the fixture's working
// directory, then hands RunProgram the words; the child inherits that directory, so plain file
// names mean the same to both. The streams travel through two files there, which RunProgram reads
// and removes before it returns. Sheets written by one run are checked by a further run that
// exports them.
struct ProgramRun {
    int status;
    std::string out, err;
};

// The program in the working directory with the words after its name.
ProgramRun RunProgram(std::vector<std::string> words) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The array holds bare pointers into the strings of words, which is a copy of the caller's
        // and must stay unchanged until execv has read it. The casts are there because execv takes
        // pointers to non-const characters.
        std::vector<char*> argv{const_cast<char*>(TAVLEKALK_BINARY)};
        for (std::string& word : words) argv.push_back(word.data());
        // execv finds the end of the words by this null pointer.
        argv.push_back(nullptr);
        ::execv(TAVLEKALK_BINARY, argv.data());
        ::_exit(127);
    }
    // Waiting for the child's end makes both files complete before they are read. A failed execv
    // shows up as status 127, which no test expects.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1.
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile("stdout.txt"),
            ReadFile("stderr.txt")};
    // Files() would otherwise list these two beside the files the program wrote.
    std::filesystem::remove("stdout.txt");
    std::filesystem::remove("stderr.txt");
    return run;
}

class CommandLine : public ConversionTest {};

TEST_F(CommandLine, UsageErrorsEndWithStatus2AndTheUsage) {
    PutNumber(1, 1, 1);
    SaveAs("ark");
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // The escape byte and the two-byte character C2 9B each become one question mark, hence "?[2J?
    // " with a single mark before the space. The letter C3 A6 is refused as a delimiter because it
    // lies outside ASCII.
    const Case cases[] = {
        {{"--export", "ud.csv"}, "--export mangler regnearkets navn"},
        {{"--export", "-", "ark"}, "- kræver --format csv, tsv eller txt"},
        {{"--export", "ud.doc", "ark"}, "ukendt filtype: ud.doc"},
        {{"--export", "-", "--format", "pdf", "ark"}, "ukendt format: pdf"},
        {{"--export", "-", "--format", "\x1b[2J\xc2\x9b", "ark"}, "ukendt format: ?[2J? "},
        {{"--export", "ud.csv", "--import", "ind.csv", "ark"}, "kan ikke bruges sammen"},
        {{"--import", "ind.txt", "ark"}, "--import læser kun csv og tsv"},
        {{"--export", "ud.csv", "--delimiter", ";;", "ark"}, "--delimiter skal være ét ASCII-tegn"},
        {{"--export", "ud.csv", "--delimiter", "\xc3\xa6", "ark"}, "--delimiter skal være ét ASCII-tegn"},
        {{"--import", "ind.csv", "mappe/"}, "regnearkets navn mangler efter /: mappe/"},
        {{"--export", "ud.csv", "mappe/.qrb"}, "regnearkets navn mangler efter /: mappe/.qrb"},
        {{"--export", "ud.csv", "--delimiter", "\"", "ark"}, "--delimiter kan ikke være det tegn"},
        {{"--export", "ud.tsv", "--delimiter", ";", "ark"}, "--delimiter gælder kun for csv"},
        {{"--export", "ud.txt", "--raw", "ark"}, "--raw gælder kun for --export til csv og tsv"},
        {{"--export", "ud.csv", "--wide", "ark"}, "--wide og --no-frame gælder kun for txt"},
        {{"--export", "-", "--format", "xlsx", "ark"}, "xlsx skrives ikke til standard-output"},
        {{"--raw", "ark"}, "--raw kræver --export eller --import"},
        {{"--export", "ud.csv", "ark", "andet"}, "for mange navne: andet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ProgramRun run = RunProgram(c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("tavlekalk: ")) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Brug: "), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // The rows naming an output file must be refused before that file is created.
    EXPECT_EQ(Files(), std::vector<std::string>{"ark.QRB"});
}

TEST_F(CommandLine, ConversionsRunWithoutATerminal) {
    PutText(1, 1, "Sum");
    // Saved with the value 0, so the 3.00 below can only come from a recalculation.
    PutFormula(2, 1, "1+2");
    SaveAs("ark");
    ProgramRun run = RunProgram({"--export", "-", "--format", "csv", "ark"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Sum,3.00\n");
    EXPECT_EQ(run.err, "");

    // Takes the value joined by an equals sign, and a sheet name after the "--" word. Both cells
    // fill ten places: seven spaces and "Sum", six spaces and "3.00".
    run = RunProgram({"--export=ud.txt", "--no-frame", "--", "ark"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile("ud.txt"), "       Sum      3.00\n");

    // The message is compared whole, so a failed conversion must not print the usage.
    run = RunProgram({"--export", "ud.csv", "mangler"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavlekalk: mangler.QRB: Filen findes ikke.\n");

    conversion_test::WriteFile("ind.csv", "1;2,5\n");
    run = RunProgram({"--import", "ind.csv", "--decimal-comma", "nyt"});
    EXPECT_EQ(run.status, 0);
    run = RunProgram({"--export", "-", "--format", "tsv", "nyt"});
    EXPECT_EQ(run.out, "1.00\t2.50\n");
    // The sheet exists from the import above, and this time no --force is given.
    run = RunProgram({"--import", "ind.csv", "nyt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tavlekalk: nyt.QRB: Filen findes allerede - brug --force for at overskrive.\n");
}

}  // namespace

}  // namespace convert
