// The demonstration picture against its golden image, the image writers, and the program's
// developer switch: the picture, a missing font file and a failure inside the run.
#include "kit/kit_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/surface_image.h"
#include "kit_fixture.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// Both the drawing made in this process and the file written by the program's switch are compared
// with this one image, so a change to the picture has to show up in both tests.
const std::string kGolden = std::string(TAVLEKALK_GOLDEN_DIR) + "/kit_demo.png";

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string,
    // so the caller's comparison fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh directory for one test's files.
fs::path TestDirectory() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id together keep tests that run at the same time in separate processes
    // out of each other's files.
    const fs::path dir = fs::temp_directory_path() /
                         ("tavlekalk_kit_" + std::string(info->name()) + std::to_string(getpid()));
    // A process id can recur, so leftovers of an earlier run are cleared first; a directory that
    // does not exist is no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The arguments are taken by value because execv wants writable char pointers. They point into
// these strings, which live until the child's image is replaced.
ChildOutcome RunProgram(const std::string& binary, std::vector<std::string> args) {
    return RunInChild([&] {
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output
        // inherited from the test process, and 127 differs from the codes 0 and 1 the tests
        // expect.
        _exit(127);
    });
}

}  // namespace

TEST(KitDemo, MatchesTheGoldenImage) {
    StartGraphics();
    DrawKitDemo();
    std::vector<std::uint8_t> golden;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(kGolden, golden, width, height)) << kGolden;
    ASSERT_EQ(width, 720);
    ASSERT_EQ(height, 344);
    const std::vector<std::uint8_t> rows = SurfaceRows();
    // The size checks above come first because the loop indexes the golden rows by the drawn
    // picture's length. The count is of bytes, each holding eight pixels.
    int differing = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) differing += rows[i] != golden[i];
    if (differing > 0) {
        // The file has a fixed name and is not removed, so it can be looked at after the run; the
        // next failure overwrites it.
        const std::string actual = fs::temp_directory_path() / "kit_demo_actual.png";
        WritePng(actual, rows, 720, 344);
        ADD_FAILURE() << differing << " bytes differ from " << kGolden
                      << "; the picture drawn is in " << actual;
    }
}

TEST(SurfaceImage, PngAndPbmHoldThePixelsExactly) {
    const fs::path dir = TestDirectory();
    // 10 x 3: a set pixel at each corner and the middle one of the middle row.
    const std::vector<std::uint8_t> rows = {0x80, 0x40, 0x08, 0x00, 0x80, 0x40};
    ASSERT_TRUE(WritePng(dir / "p.png", rows, 10, 3));
    std::vector<std::uint8_t> back;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(dir / "p.png", back, width, height));
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(back, rows);
    // Ten pixels take two bytes a row. The first row, 80 40, inverts to 7F BF, and clearing the
    // six unused bits makes it 7F 80. The header's 8 bytes and 6 of pixels give the 14 compared.
    ASSERT_TRUE(WritePbm(dir / "p.pbm", rows, 10, 3));
    // In PBM 1 is black: set pixels are 0 bits, and a row's unused bits stay 0.
    EXPECT_EQ(ReadFile(dir / "p.pbm"), std::string("P4\n10 3\n\x7F\x80\xF7\xC0\x7F\x80", 14));
    EXPECT_FALSE(WritePng(dir / "no" / "p.png", rows, 10, 3));
    // Four rows of two bytes need 8 bytes and only 6 are given.
    EXPECT_FALSE(WritePng(dir / "short.png", rows, 10, 4));  // fewer rows than the size
    EXPECT_FALSE(ReadPng(dir / "p.pbm", back, width, height));
    // Just p.png and p.pbm are there: a refused write leaves no file behind, not even an empty
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

TEST(KitDemoSwitch, WritesThePictureAsPng) {
    const fs::path dir = TestDirectory();
    const ChildOutcome outcome = RunProgram(TAVLEKALK_BINARY, {"--kit-demo", dir / "demo.png"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
    std::vector<std::uint8_t> written, golden;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(dir / "demo.png", written, width, height));
    ASSERT_TRUE(ReadPng(kGolden, golden, width, height));
    // Decoded pixels are compared, not file bytes, so the two files may be compressed differently.
    EXPECT_EQ(written, golden);
    fs::remove_all(dir);
}

TEST(KitDemoSwitch, AFailureInsideTheRunGetsTheRunTimeErrorLine) {
    // The directory does not exist, so the picture cannot be written. Standard output gets the
    // kit's line ending in the exit code, 1, and standard error gets the reason.
    for (const char* option : {"--kit-demo", "--kit-menu-demo"}) {
        const ChildOutcome outcome =
            RunProgram(TAVLEKALK_BINARY, {option, "/nonexistent/directory/demo.png"});
        EXPECT_EQ(outcome.exitCode, 1) << option;
        EXPECT_EQ(outcome.output, "Kørselsfejl ved TGK-graf (se s. 467):1\n") << option;
        EXPECT_EQ(outcome.errors,
                  "tavlekalk: /nonexistent/directory/demo.png: Kan ikke skrive filen.\n")
            << option;
    }
}

TEST(KitDemoSwitch, WithoutTheFontFileTheProgramEndsWithTheTwoLines) {
    // The installed font is the second place looked in, so with it present the program would start
    // normally and the missing-font case could not arise.
    if (fs::exists(TAVLEKALK_INSTALLED_FONT))
        GTEST_SKIP() << "an installed font file at " << TAVLEKALK_INSTALLED_FONT;
    const fs::path dir = TestDirectory();
    // The program looks for the font beside itself first, so a copy alone in a fresh directory
    // finds none there.
    fs::copy_file(TAVLEKALK_BINARY, dir / "tavlekalk");
    fs::permissions(dir / "tavlekalk", fs::perms::owner_all);
    const ChildOutcome outcome = RunProgram(dir / "tavlekalk", {"--kit-demo", dir / "demo.png"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              KitErrorOutput("TGK-graf: Systemfonten findes ikke i aktive bibliotek"));
    EXPECT_EQ(outcome.errors, "tavlekalk: fontfilen findes hverken som " +
                                  (dir / "8X8FONT.SET").string() + " eller som " +
                                  TAVLEKALK_INSTALLED_FONT + "\n");
    // The run ends before any picture is written.
    EXPECT_FALSE(fs::exists(dir / "demo.png"));
    // Beside the program, the font file is found.
    fs::copy_file(TAVLEKALK_TEST_FONT, dir / "8X8FONT.SET");
    // The same command now succeeds, with the font file as the only difference.
    EXPECT_EQ(RunProgram(dir / "tavlekalk", {"--kit-demo", dir / "demo.png"}).output, "");
    EXPECT_TRUE(fs::exists(dir / "demo.png"));
    fs::remove_all(dir);
}

TEST(KitDemoSwitch, HelpAndVersionPrintNothingOfTheKit) {
    for (const char* option : {"--help", "--version"}) {
        const ChildOutcome outcome = RunProgram(TAVLEKALK_BINARY, {option});
        EXPECT_EQ(outcome.exitCode, 0) << option;
        EXPECT_EQ(outcome.output.find("TGK"), std::string::npos) << outcome.output;
        // Without this check, a program that printed nothing would also pass the search for the
        // kit's message prefix.
        EXPECT_FALSE(outcome.output.empty()) << option;
    }
}

}  // namespace kit
