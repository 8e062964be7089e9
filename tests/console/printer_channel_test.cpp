// The printer channel: every byte value through blocks of any size to a print file and to a
// stand-in spooler (its output discarded, away from the terminal), how the spooler is found on
// the search path, and one job at a time.
#include "console/printer_channel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace console {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms mode) {
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    fs::permissions(path, mode);
}

// 200,000 bytes of every value in turn: more than a few blocks.
std::string Job() {
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// Hands the job over in pieces of 1, 2, 3 ... 1000 bytes, then the rest at once.
void SendInPieces(std::string_view bytes) {
    for (std::size_t piece = 1; piece <= 1000 && !bytes.empty(); ++piece) {
        const std::size_t n = std::min(piece, bytes.size());
        PrintBytes(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    PrintBytes(bytes);
}

class PrinterChannel : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavlekalk-printer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(directory);
    }
    fs::path directory;
    std::string savedPath;
};

TEST_F(PrinterChannel, EveryByteReachesAPrintFileAndTheSpoolerUnchanged) {
    const std::string job = Job();
    ASSERT_TRUE(OpenPrintFile((directory / "job.prn").string()));
    EXPECT_TRUE(PrintJobOpen());
    EXPECT_FALSE(OpenPrintFile((directory / "second.prn").string()));  // one at a time
    SendInPieces(job);
    EXPECT_TRUE(ClosePrintJob());
    EXPECT_FALSE(PrintJobOpen());
    EXPECT_EQ(ReadFile(directory / "job.prn"), job);

    // The spooler notes where its output goes and whether it leads a session of its own.
    WriteFile(directory / "lp",
              "#!/bin/sh\n"
              "out=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\n"
              "printf '%s\\n' \"$out\" > \"$0.out\"\n"
              "set -- $(cat /proc/$$/stat)\n"
              "[ \"$1\" = \"$6\" ] && echo own session >> \"$0.out\"\n"
              "exec cat > \"$0.stdin\"\n",
              fs::perms::owner_all);
    setenv("PATH", (directory.string() + ":" + savedPath).c_str(), 1);
    ASSERT_TRUE(OpenPrinterJob());
    SendInPieces(job);
    EXPECT_TRUE(ClosePrintJob());
    EXPECT_EQ(ReadFile(directory / "lp.stdin"), job);
    EXPECT_EQ(ReadFile(directory / "lp.out"), "/dev/null\n/dev/null\nown session\n");
    EXPECT_FALSE(ClosePrintJob());  // nothing open
}

// A spooler that ends well is a success only when it read every byte: here it reads 10 of a
// small job (one byte at a time, so that it takes no more) and exits with status 0.
TEST_F(PrinterChannel, ASpoolerThatLeavesPartOfTheJobUnreadFailsIt) {
    WriteFile(directory / "lp", "#!/bin/sh\ndd bs=1 count=10 of=/dev/null 2>/dev/null\nexit 0\n",
              fs::perms::owner_all);
    setenv("PATH", (directory.string() + ":" + savedPath).c_str(), 1);
    ASSERT_TRUE(OpenPrinterJob());
    PrintBytes(std::string(40, 'x'));
    EXPECT_FALSE(ClosePrintJob());

    WriteFile(directory / "lp", "#!/bin/sh\ndd bs=1 count=40 of=/dev/null 2>/dev/null\nexit 0\n",
              fs::perms::owner_all);
    ASSERT_TRUE(OpenPrinterJob());
    PrintBytes(std::string(40, 'x'));
    EXPECT_TRUE(ClosePrintJob());
}

TEST_F(PrinterChannel, TheSpoolerIsAnExecutableFileOnTheSearchPath) {
    const fs::path bin = directory / "bin";
    fs::create_directories(bin / "lp");  // a directory of that name is no spooler
    const std::string script = "#!/bin/sh\nexit 0\n";
    WriteFile(directory / "lp", script, fs::perms::owner_read | fs::perms::owner_write);
    setenv("PATH", bin.c_str(), 1);
    EXPECT_FALSE(PrinterInstalled());
    EXPECT_FALSE(OpenPrinterJob());
    setenv("PATH", (bin.string() + ":" + directory.string()).c_str(), 1);
    EXPECT_FALSE(PrinterInstalled());  // not executable
    fs::permissions(directory / "lp", fs::perms::owner_all);
    EXPECT_TRUE(PrinterInstalled());

    // An empty entry of the path is the current directory.
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    setenv("PATH", (bin.string() + "::/nowhere").c_str(), 1);
    EXPECT_TRUE(PrinterInstalled());
    fs::current_path(previous);
}

}  // namespace

}  // namespace console
