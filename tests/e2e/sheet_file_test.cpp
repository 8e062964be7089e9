// A sheet saved through the menu and loaded again from the command line, under a name with
// Danish letters (UTF-8 in the file system).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/terminal_harness.h"

namespace {

TEST(SheetFileRoundTrip, ASavedSheetComesBackFromTheCommandLine) {
    const std::string name = "Bl\u00e5b\u00e6r";
    std::string saved;
    {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start());
        term.Type("42\r");
        term.Press("F1");
        term.Type("ag");  // Ark, Gem
        term.Type(name + "\r");
        ASSERT_TRUE(term.Settle());
        std::ifstream file(term.WorkDirectory() + "/" + name + ".QRB", std::ios::binary);
        ASSERT_TRUE(file.is_open()) << term.ScreenDump();
        saved.assign(std::istreambuf_iterator<char>(file), {});
        term.Press("F1");
        term.Type("q");
        ASSERT_TRUE(term.WaitForExit().exited);
    }
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile(name + ".QRB", saved));
    ASSERT_TRUE(term.Start({name}));
    EXPECT_EQ(term.Text(4, 3, 10), "     42.00") << term.ScreenDump();
}

// The control codes of a text show as the PC's glyphs: a saved text is patched to hold them.
TEST(SheetFileRoundTrip, ControlCodesInATextShowAsThePcGlyphs) {
    std::string saved;
    {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start());
        term.Type("qxzj\r");
        term.Press("F1");
        term.Type("agglyphs\r");  // Ark, Gem
        ASSERT_TRUE(term.Settle());
        std::ifstream file(term.WorkDirectory() + "/glyphs.QRB", std::ios::binary);
        ASSERT_TRUE(file.is_open()) << term.ScreenDump();
        saved.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::size_t at = saved.find("qxzj");
    ASSERT_NE(at, std::string::npos);
    saved.replace(at, 4, "\x01\x02\x0f\x7f");
    e2e::Terminal term;
    ASSERT_TRUE(term.PutFile("glyphs.QRB", saved));
    ASSERT_TRUE(term.Start({"glyphs"}));
    EXPECT_EQ(term.Text(4, 3, 10), "      \u263a\u263b\u263c\u2302") << term.ScreenDump();
}

}  // namespace
