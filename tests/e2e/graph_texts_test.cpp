// The graph screen without pixels, read as text: in tmux (no images, so braille) every item of
// the menu bar and its pull-downs and every dialog field is found as characters in the
// captured pane before the key that chooses it goes out, typed characters show where they are
// typed, and the chart's regression text, axis labels and error window read too; through
// libvterm, the chosen item and the field's cursor show in the inverse of their surroundings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"
#include "e2e/tmux_session.h"

namespace fs = std::filesystem;

namespace {

// The program in a pane of its own tmux server; tmux's client on a pseudo-terminal of the
// harness only serves to let the test wait for output.
class TmuxPane {
  public:
    explicit TmuxPane(int rows) : tmux_(rows) {}

    bool Start() {
        // A spooler of its own, so that Dump prints into a file.
        const fs::path bin = fs::path(WorkDirectory()) / "bin";
        fs::create_directory(bin);
        std::ofstream(bin / "lp") << "#!/bin/sh\nexec cat > \"$0.stdin\"\n";
        ::chmod((bin / "lp").c_str(), 0755);
        const char* path = std::getenv("PATH");
        return tmux_.Start("tmux-256color", {},
                           {"PATH=" + bin.string() + ":" + (path != nullptr ? path : "")});
    }

    // Keys by the harness's names, or text, as their bytes.
    void Keys(const std::vector<std::string>& keys) { tmux_.Press(keys); }

    std::string Capture() { return tmux_.Capture(); }

    // Waits until the program waits for a key with every key sent read, and a row of the
    // pane holds the texts in this order; false after the harness's limit, with the pane for
    // the failure's message. Keys sent earlier could be dropped (a printout drops the keys
    // typed while it runs).
    bool Shows(const std::vector<std::string>& texts, std::string* pane = nullptr) {
        std::string last;
        const bool found = tmux_.Client().WaitFor(
            [&] {
                if (!tmux_.ProgramWaits()) return false;
                last = Capture();
                std::istringstream rows(last);
                for (std::string row; std::getline(rows, row);) {
                    std::size_t at = 0;
                    bool all = true;
                    for (const std::string& text : texts) {
                        at = row.find(text, at);
                        if (at == std::string::npos) {
                            all = false;
                            break;
                        }
                        at += text.size();
                    }
                    if (all) return true;
                }
                return false;
            });
        if (pane != nullptr) *pane = last;
        return found && tmux_.WaitUntilProgramWaits();
    }

    std::string WorkDirectory() { return tmux_.Client().WorkDirectory(); }

  private:
    e2e::TmuxSession tmux_;
};

// Each step: the texts that must show on one row, then the keys to send.
struct Step {
    std::vector<std::string> texts;
    std::vector<std::string> keys;
};

class GraphTexts : public ::testing::TestWithParam<int> {};

TEST_P(GraphTexts, EveryItemAndFieldReadsAsTextBeforeItIsChosen) {
    TmuxPane pane(GetParam());
    ASSERT_TRUE(pane.Start()) << "tmux did not start (scripts/setup-deps.sh installs it)";
    const std::vector<Step> steps = {
        // x in A2..A4, y in B2..B4.
        {{"A"},
         {"Down", "1", "Enter", "2", "Enter", "3", "Enter", "Right", "Up", "Up", "Up", "2", "Enter",
          "4", "Enter", "6", "Enter", "Home", "F1"}},
        {{"Tegn"}, {"t"}},
        // The bar, then Variable's dialog field by field; F1 in a field shows the key help.
        {{"Grafmenu"}, {}},
        {{"Variable", "Akser", "Graftype", "Slet", "Tegn", "Dump", "Quit"}, {"v"}},
        {{"Indlæsning af variable :", "OK"}, {}},
        {{"Første celle til x-aksen", "A2"}, {"F1"}},
        {{"<HOME>", "markør til tekststart"}, {}},
        {{"<END>", "markør til tekstslut"}, {"Home"}},
        {{"Første celle til x-aksen", "A2"}, {"Enter"}},
        {{"Sidste celle til x-aksen", "A2"}, {"A4"}},
        {{"Sidste celle til x-aksen", "A4"}, {"Enter"}},
        {{"Første celle til y-aksen", "B2"}, {"Enter"}},
        {{"Søjlevis/Rækkevis", "TIL"}, {"Enter"}},
        {{"OK"}, {"Enter"}},
        // Akser: the title, then the coordinate system.
        {{"Akser"}, {"a"}},
        {{"Overskrift"}, {}},
        {{"Koordinatsystem"}, {"o"}},
        {{}, {"Salg"}},
        {{"Salg"}, {"Enter"}},
        {{"Akser"}, {"a", "k"}},
        {{"Fastlæg koordinatsystem :"}, {}},
        {{"x-min", "-10.00"}, {"Ctrl-Y", "0.5"}},
        {{"x-min", "0.5"}, {"Enter"}},
        {{"x-min", "0.50"}, {}},
        {{"x-max", "10.00"}, {"Ctrl-Y", "5", "Enter"}},
        {{"x-max", "5.00"}, {}},
        {{"x-enhed", "1.00"}, {"Enter"}},
        {{"y-min", "-10.00"}, {"Ctrl-Y", "1", "Enter"}},
        {{"y-min", "1.00"}, {}},
        {{"y-max", "10.00"}, {"Enter"}},
        {{"y-enhed", "2.00"}, {"Enter"}},
        {{"gitter TIL/FRA", "FRA"}, {"Enter"}},
        {{"Lineær regression TIL/FRA", "FRA"}, {"Space"}},
        {{"Lineær regression TIL/FRA", "TIL"}, {"Enter"}},
        {{"OK"}, {"Enter"}},
        // Graftype's items; Slet; Tegn with the regression line.
        {{"Graftype"}, {"g"}},
        {{"Linier"}, {}},
        {{"Punkter"}, {}},
        {{"Søjle"}, {}},
        {{"Cirkel"}, {"l"}},
        {{"Slet"}, {"s"}},
        {{"Salg"}, {}},
        {{"Tegn"}, {"t"}},
        {{"Regressionslinie Y =", "*X+", "korr ="}, {}},
        {{"x*10"}, {}},
        {{"y*10"}, {}},
        // Dump's items, the first printed.
        {{"Dump"}, {"d"}},
        {{"1 Mp-140 vandret"}, {}},
        {{"2 Mp-140 lodret"}, {}},
        {{"3 Mp-180 vandret"}, {}},
        {{"4 Mp-180 lodret"}, {"1"}},
        // A first y cell off the x cells' row: the error window.
        {{"Variable"}, {"v", "Enter", "Enter", "Ctrl-Y", "B3", "Enter", "Enter", "Enter", "t"}},
        {{"Fejl i variabelangivelse!", "<RETURN>"}, {"Enter"}},
        {{"Quit"}, {"q"}},
        {{"F1 giver kommandolinie."}, {}},
    };
    for (const Step& step : steps) {
        std::string shown;
        if (!step.texts.empty()) {
            ASSERT_TRUE(pane.Shows(step.texts, &shown))
                << "no " << testing::PrintToString(step.texts) << " in\n"
                << shown;
        }
        if (!step.keys.empty()) pane.Keys(step.keys);
    }
    EXPECT_TRUE(fs::exists(fs::path(pane.WorkDirectory()) / "bin" / "lp.stdin"));
}

INSTANTIATE_TEST_SUITE_P(Rows, GraphTexts, ::testing::Values(24, 25));

// Where a text of the picture is on the terminal: the first row and column holding it, 0 when
// none does.
struct Place {
    int x = 0, y = 0;
};
Place Find(const e2e::Terminal& term, const std::string& text, int rows) {
    for (int y = 1; y <= rows; ++y) {
        const std::string row = term.RowText(y);
        const std::size_t at = row.find(text);
        if (at == std::string::npos) continue;
        // Columns are characters: count the UTF-8 lead bytes before the text.
        int x = 1;
        for (std::size_t i = 0; i < at; ++i)
            x += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
        return {x, y};
    }
    return {};
}

TEST(GraphTexts, TheChosenItemAndTheCursorShowInverted) {
    e2e::Terminal term(24, 80);
    ASSERT_TRUE(term.Start());
    term.Press("F1");
    term.Type("t");
    ASSERT_TRUE(term.Settle());
    // The bar is lit with dark letters: its items show inverted, the chosen one plain.
    const Place variable = Find(term, "Variable", 24), akser = Find(term, "Akser", 24);
    ASSERT_GT(variable.y, 0);
    ASSERT_EQ(akser.y, variable.y);
    EXPECT_EQ(term.Attribute(variable.x, variable.y), 0x07);
    EXPECT_EQ(term.Attribute(akser.x, akser.y), 0x70);
    term.Press("Right");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Attribute(variable.x, variable.y), 0x70);
    EXPECT_EQ(term.Attribute(akser.x, akser.y), 0x07);
    // In the dialog's first field the cursor stands on the A of A2; typed characters take its
    // place and the cursor moves on after them.
    term.Press("Left");
    term.Type("v");
    ASSERT_TRUE(term.Settle());
    Place field = Find(term, "A2", 24);
    ASSERT_GT(field.y, 0);
    EXPECT_EQ(term.Attribute(field.x, field.y), 0x07);
    EXPECT_EQ(term.Attribute(field.x + 1, field.y), 0x70);
    term.Type("C7");
    ASSERT_TRUE(term.Settle());
    field = Find(term, "C7", 24);
    ASSERT_GT(field.y, 0);
    EXPECT_EQ(term.Attribute(field.x, field.y), 0x70);
    EXPECT_EQ(term.Attribute(field.x + 1, field.y), 0x70);
    EXPECT_EQ(term.CharAt(field.x + 2, field.y), U' ');
    EXPECT_EQ(term.Attribute(field.x + 2, field.y), 0x07);
}

// On the Linux console itself (no multiplexer in between), whose fonts have no braille.
TEST(GraphTexts, OnTheLinuxConsoleThePixelsAreHalfBlocks) {
    e2e::Terminal term(25, 80);
    term.environment = {{"TERM", "linux"}, {"TMUX", ""}, {"STY", ""}};
    ASSERT_TRUE(term.Start());
    term.Press("F1");
    term.Type("t");
    ASSERT_TRUE(term.Settle());
    int blocks = 0, braille = 0;
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) {
            const char32_t c = term.CharAt(x, y);
            blocks += c == U'\u2580' || c == U'\u2584' || c == U'\u2588';
            braille += c >= U'\u2800' && c <= U'\u28FF';
        }
    EXPECT_GT(blocks, 80);
    EXPECT_EQ(braille, 0);
    EXPECT_GT(Find(term, "Variable", 24).y, 0);
    EXPECT_GT(Find(term, "y*10^1", 24).y, 0);  // the exponent after a caret
    EXPECT_EQ(term.Text(1, 25, 20), "Formindsket billede:");
}

}  // namespace
