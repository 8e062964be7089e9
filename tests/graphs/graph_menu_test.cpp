// The graph program: its menu tree, a graph run driven by keys, the chart type mark, the series
// error window, and the dump to a stand-in spooler.
#include "graphs/graph_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "console/cp865.h"
#include "console/memory_backend.h"
#include "graph_fixture.h"
#include "graphs/graph_hardcopy.h"
#include "graphs/graph_settings.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/windows.h"
#include "support/child_processes.h"

namespace graphs {

namespace memory_console = console::memory_console;

namespace fs = std::filesystem;
using kit::EntryKind;
using kit::MenuEntry;

namespace {

constexpr std::uint8_t kEsc = 27, kEnter = 13, kCtrlY = 25;

// The character of a text cell of the graphics screen, read back by matching its 8 pixel rows
// with the font's glyphs, drawn set or inverted (a cell all clear or all set is a blank); '?'
// where no glyph matches.
char SurfaceChar(int column, int row) {
    std::uint8_t cell[8];
    bool uniform = true;
    for (int k = 0; k < 8; ++k) {
        // Surface y counts up from the bottom while text rows count down from the top, so the
        // cell's first pixel row is the highest: on a screen with screenMaxY 343, text row 1
        // starts at y = 335.
        cell[k] = kit::SurfaceByteValue(8 * column, kit::display.screenMaxY - 8 * row - k);
        uniform = uniform && (cell[k] == 0 || cell[k] == 0xFF) && cell[k] == cell[0];
    }
    if (uniform) return ' ';
    std::vector<int> order;
    // Codes from 32 up are tried first, so a shape that a control code's glyph shares with a
    // printable character reads as the printable one. In the same way a plain match anywhere wins
    // over an inverted one.
    for (int c = 32; c < 256; ++c) order.push_back(c);
    for (int c = 0; c < 32; ++c) order.push_back(c);
    for (bool inverted : {false, true}) {
        for (int c : order) {
            bool same = true;
            for (int k = 0; k < 8 && same; ++k) {
                const std::uint8_t g = kit::display.glyphs[c][k];
                // The complement is computed as an int with its high bits set; without the cast
                // back to a byte no inverted glyph would ever match.
                same = cell[k] == (inverted ? static_cast<std::uint8_t>(~g) : g);
            }
            if (same) return static_cast<char>(c);
        }
    }
    return '?';
}

std::string SurfaceText(int column, int row, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += SurfaceChar(column + i, row);
    return text;
}

bool SurfaceShows(int row, std::string_view text) {
    // textMaxCol is the last column's index, so the row has one character more than that. The text
    // may stand anywhere in it.
    return SurfaceText(0, row, kit::display.textMaxCol + 1).find(text) != std::string::npos;
}

std::string ReadFile(const fs::path& path) {
    // A file that does not exist reads as an empty string, so a spooler that received nothing
    // shows up as a failed comparison, not as an error here.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string StreamOfTheScreen(int layout) {
    // Kept in a variable because the view handed to DumpStream only points into it.
    const std::vector<std::uint8_t> rows = kit::SurfaceRows();
    return DumpStream(layout, {rows.data(), kit::SurfaceWidth(), kit::SurfaceHeight()});
}

// The graph module started as the program starts it, on an empty sheet and a fresh console.
class GraphMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartGraphModule();
        // This hook is what drives a run: whenever the program wants a key and none is queued,
        // NextStep is called from inside that wait, with the screen just as a user would see it.
        memory_console::state.onEmptyQueue = [this] { NextStep(); };
    }
    void TearDown() override {
        // The hook holds a pointer to this test object, so it is cleared before the object goes
        // away.
        memory_console::state.onEmptyQueue = nullptr;
        StopGraphModule();
    }

    // A graph run: every time the queued keys are used up the next step looks at the screen
    // and queues more keys. A run that still waits after the last step is failed and quit.
    using Key = std::variant<std::string_view, std::uint8_t>;
    // A string queues each of its characters as typed text, a byte constant such as kEsc one key.
    static void Keys(std::initializer_list<Key> keys) {
        for (const Key& k : keys) {
            if (const auto* text = std::get_if<std::string_view>(&k))
                memory_console::QueueText(*text);
            else
                memory_console::QueueKey(std::get<std::uint8_t>(k));
        }
    }
    // For tests that call ActOnGraphChoice themselves and only need a message window answered;
    // they check afterwards that pending is empty.
    void Steps(std::initializer_list<std::function<void()>> steps) {
        pending.assign(steps.begin(), steps.end());
    }
    void NextStep() {
        // Two Escs back out of an open pull-down or dialog and Q ends the run, so a wrong script
        // fails the test instead of leaving it waiting for ever.
        if (pending.empty()) {
            ADD_FAILURE() << "the graph run waits for a key after the last step";
            Keys({kEsc, kEsc, "Q"});
            return;
        }
        // Copied and taken off the queue before it runs: the function must stay alive while it
        // executes, and pending then holds only the steps still to come.
        const std::function<void()> step = pending.front();
        pending.pop_front();
        step();
    }
    void RunGraphTo(std::initializer_list<std::function<void()>> steps) {
        Steps(steps);
        // Returns only once the run has been quit, so the last step has to lead to Q. Steps left
        // over mean that the run ended too early.
        RunGraph();
        EXPECT_TRUE(pending.empty()) << pending.size() << " steps not reached";
    }

    // The chart window's point of a world position is set.
    static bool ChartPointSet(kit::Real48 x, kit::Real48 y) {
        // The mapping works on the active window, and a menu or message window may be the active
        // one when a step runs. The chart window stays active afterwards.
        kit::ActivateWindow(chartWindow);
        const int px = kit::active.originX + kit::WorldToDeviceX(x);
        const int py = kit::active.originY + kit::WorldToDeviceY(y);
        // The surface is read a byte of eight pixels at a time; the mask picks out the one at px.
        return (kit::SurfaceByteValue(px, py) & kit::PixelMask(px)) != 0;
    }

    std::deque<std::function<void()>> pending;
};

struct Caption {
    char hotKey;
    std::string_view caption;
};

// Compares only as many entries as are expected and does not notice further ones; the numbers of
// entries are checked by themselves through count and size1.
void ExpectCaptions(const MenuEntry* entries, std::initializer_list<Caption> expected) {
    int i = 0;
    for (const Caption& c : expected) {
        EXPECT_EQ(entries[i].hotKey, c.hotKey) << i;
        EXPECT_EQ(entries[i].caption, c.caption) << i;
        ++i;
    }
}

}  // namespace

TEST_F(GraphMenuTest, TheMenuTreeHasEveryCaptionWithItsBlanks) {
    EXPECT_EQ(graphMenuRoot->title, "Grafmenu");
    EXPECT_EQ(graphMenuRoot->kind, EntryKind::MenuBar);
    EXPECT_EQ(graphMenuRoot->count, 7);
    ExpectCaptions(graphMenu.bar, {{'V', "Variable  "},
                                   {'A', "Akser  "},
                                   {'G', "Graftype  "},
                                   {'S', "Slet    "},
                                   {'T', "Tegn    "},
                                   {'D', "Dump    "},
                                   {'Q', "Quit  "}});
    ExpectCaptions(graphMenu.axes, {{'O', "Overskrift "}, {'K', "Koordinatsystem "}});
    // The line chart is the current type at start: its caption ends in the mark.
    ExpectCaptions(graphMenu.types, {{'@', "          "},
                                     {'L', "Linier   <"},
                                     {'P', "Punkter   "},
                                     {'S', "S\x9bjle     "},
                                     {'C', "Cirkel    "}});
    ExpectCaptions(graphMenu.dump, {{'1', "1 Mp-140 vandret"},
                                    {'2', "2 Mp-140 lodret "},
                                    {'3', "3 Mp-180 vandret"},
                                    {'4', "4 Mp-180 lodret "}});
}

TEST_F(GraphMenuTest, TheDialogsAndFieldsHangAtTheirPaths) {
    const MenuEntry* bar = graphMenu.bar;
    EXPECT_EQ(bar[1].kind, EntryKind::PullDown);  // A
    EXPECT_EQ(bar[1].size1, 2);
    EXPECT_EQ(bar[2].kind, EntryKind::PullDown);  // G
    EXPECT_EQ(bar[2].size1, 5);
    EXPECT_EQ(bar[5].kind, EntryKind::PullDown);  // D
    EXPECT_EQ(bar[5].size1, 4);
    // Slet, Tegn and Quit open nothing: choosing one of them is already the complete choice.
    for (int leaf : {3, 4, 6}) EXPECT_EQ(bar[leaf].kind, EntryKind::None) << leaf;
    for (const MenuEntry& e : graphMenu.types) EXPECT_EQ(e.kind, EntryKind::None);
    for (const MenuEntry& e : graphMenu.dump) EXPECT_EQ(e.kind, EntryKind::None);
    // AO: the title prompt.
    EXPECT_EQ(graphMenu.axes[0].kind, EntryKind::TextField);
    EXPECT_EQ(graphMenu.axes[0].size1, 78);
    // Compares addresses, not texts: the prompt must write straight into the setting.
    EXPECT_EQ(std::get<std::string*>(graphMenu.axes[0].data), &graphSettings.chartTitle);

    // One expected dialog entry. The variable is an untyped address so that strings, toggles and
    // numbers fit in the same table.
    struct Field {
        EntryKind kind;
        int col, row, size1, size2;
        const void* variable;  // null for the text blocks
    };
    const auto expectDialog = [](const MenuEntry& dialog, int col, int row,
                                 std::initializer_list<Field> fields) {
        // A failed ASSERT leaves only this lambda; the test goes on with the next dialog.
        ASSERT_EQ(dialog.kind, EntryKind::Dialog);
        EXPECT_EQ(dialog.col, col);
        EXPECT_EQ(dialog.row, row);
        ASSERT_EQ(dialog.size1, static_cast<int>(fields.size()));
        const MenuEntry* entries = std::get<MenuEntry*>(dialog.data);
        int i = 0;
        for (const Field& f : fields) {
            const MenuEntry& e = entries[i];
            SCOPED_TRACE(i);
            // The hot key is the entry's index as a digit. It shows up as the last character of
            // menuChoice, as in "V5" or "AK9".
            EXPECT_EQ(e.hotKey, '0' + i);
            EXPECT_EQ(e.kind, f.kind);
            EXPECT_EQ(e.col, f.col);
            EXPECT_EQ(e.row, f.row);
            EXPECT_EQ(e.size1, f.size1);
            // For the other kinds size2 is not compared, and the 0 in their rows of the table is
            // only a filler.
            if (f.kind == EntryKind::TextBlock || f.kind == EntryKind::RealField) {
                EXPECT_EQ(e.size2, f.size2);
            }
            if (f.variable != nullptr) {
                // The type held in data tells what the entry edits; whichever it is, it must point
                // at the expected setting. An entry holding none of the three types is reported.
                if (const auto* s = std::get_if<std::string*>(&e.data))
                    EXPECT_EQ(*s, f.variable);
                else if (const auto* b = std::get_if<bool*>(&e.data))
                    EXPECT_EQ(*b, f.variable);
                else if (const auto* r = std::get_if<kit::Real48*>(&e.data))
                    EXPECT_EQ(*r, f.variable);
                else
                    ADD_FAILURE() << "no variable";
            }
            ++i;
        }
    };
    GraphSettings& g = graphSettings;
    expectDialog(bar[0], 0, 2,
                 {{EntryKind::TextBlock, 0, 0, 40, 9, nullptr},
                  {EntryKind::TextField, 30, 2, 5, 0, &g.firstXCell},
                  {EntryKind::TextField, 30, 4, 5, 0, &g.lastXCell},
                  {EntryKind::TextField, 30, 6, 5, 0, &g.firstYCell},
                  {EntryKind::Toggle, 30, 8, 3, 0, &g.columnWise},
                  {EntryKind::TextBlock, 30, 0, 2, 1, nullptr}});
    expectDialog(graphMenu.axes[1], 10, 2,
                 {{EntryKind::TextBlock, 0, 0, 40, 18, nullptr},
                  {EntryKind::RealField, 15, 2, 10, 2, &g.xAxisMin},
                  {EntryKind::RealField, 15, 4, 10, 2, &g.xAxisMax},
                  {EntryKind::RealField, 15, 6, 10, 2, &g.xAxisUnit},
                  {EntryKind::RealField, 15, 8, 10, 2, &g.yAxisMin},
                  {EntryKind::RealField, 15, 10, 10, 2, &g.yAxisMax},
                  {EntryKind::RealField, 15, 12, 10, 2, &g.yAxisUnit},
                  {EntryKind::Toggle, 30, 14, 3, 0, &g.gridOn},
                  {EntryKind::Toggle, 30, 16, 3, 0, &g.regressionOn},
                  {EntryKind::TextBlock, 30, 0, 2, 1, nullptr}});
    const auto* lines =
        std::get<const std::string_view*>(std::get<MenuEntry*>(bar[0].data)[0].data);
    EXPECT_EQ(lines[0], "Indl\x91sning af variable : ");
    EXPECT_EQ(lines[8], "S\x9bjlevis/R\x91kkevis        ");
    const auto* axes =
        std::get<const std::string_view*>(std::get<MenuEntry*>(graphMenu.axes[1].data)[0].data);
    EXPECT_EQ(axes[0], "Fastl\x91g koordinatsystem :");
    EXPECT_EQ(axes[16], "Line\x91r regression TIL/FRA ");
    EXPECT_EQ(axes[17], "");
}

TEST_F(GraphMenuTest, OnlyQuitLeavesTheGraphScreen) {
    RunGraphTo({
        [] {
            EXPECT_FALSE(kit::display.textModeActive);
            EXPECT_TRUE(SurfaceShows(0, "Grafmenu"));
            EXPECT_TRUE(SurfaceShows(1,
                                     "Variable   Akser   Graftype   Slet     Tegn     Dump     "
                                     "Quit  "));
            // Esc on the bar gives an empty choice, and the run must answer it by showing the menu
            // again instead of leaving.
            Keys({kEsc});
        },
        [] {
            EXPECT_EQ(kit::menus.menuChoice, "");
            EXPECT_FALSE(kit::display.textModeActive);
            Keys({"G", kEsc, kEsc});  // a pull-down closed, then the bar
        },
        [] {
            EXPECT_FALSE(kit::display.textModeActive);
            // The lower case letter has to work as the hot key Q.
            Keys({"q"});
        },
    });
    EXPECT_TRUE(kit::display.textModeActive);
    // Graphics mode is entered once and left once for the whole run, however many menu choices lie
    // between.
    EXPECT_EQ(kit::board.enterCalls, 1);
    EXPECT_EQ(kit::board.leaveCalls, 1);
    EXPECT_EQ(chartWindow, nullptr);
    EXPECT_EQ(kit::windows.openWindows, nullptr);
}

TEST_F(GraphMenuTest, TheMarkFollowsTheChosenChartType) {
    struct Choice {
        std::string_view key;
        ChartType type;
    };
    // The line chart is current at the start, so it comes last: this way every choice changes the
    // type, and the mark has to move each time.
    const Choice choices[] = {
        {"S", BarChart}, {"C", PieChart}, {"P", PointChart}, {"L", LineChart}};
    // Indexed by chart type, which starts at 1; the empty string stands in the place of the menu's
    // '@' entry. The mark replaces the last of the caption's ten columns, so the width stays the
    // same.
    const std::string_view marked[] = {"", "Linier   <", "Punkter  <", "S\x9bjle    <",
                                       "Cirkel   <"};
    const std::string_view plain[] = {"", "Linier    ", "Punkter   ", "S\x9bjle     ",
                                      "Cirkel    "};
    std::vector<std::function<void()>> steps;
    for (const Choice& c : choices) {
        steps.push_back([c] { Keys({"G", c.key}); });
        // The choice is copied because the loop variable is gone when the step runs. The two
        // tables may be held by reference, as the run ends before this function does.
        steps.push_back([&, c] {
            EXPECT_EQ(kit::menus.menuChoice, "G" + std::string(c.key));
            EXPECT_EQ(graphSettings.chartType, c.type);
            for (int t = LineChart; t <= PieChart; ++t)
                EXPECT_EQ(graphMenu.types[t].caption, t == c.type ? marked[t] : plain[t]) << t;
            Keys({"G"});
        });
        // The open pull-down shows the mark.
        steps.push_back([&, c] {
            // Text rows 4 to 7 for the types 1 to 4.
            EXPECT_TRUE(SurfaceShows(3 + c.type, marked[c.type])) << c.type;
            Keys({kEsc});
        });
    }
    steps.push_back([] { Keys({"Q"}); });
    // RunGraphTo takes only a written-out list, so the steps collected in the loop are queued by
    // hand and the run is started and checked as it would do.
    pending.assign(steps.begin(), steps.end());
    RunGraph();
    EXPECT_TRUE(pending.empty());
}

TEST_F(GraphMenuTest, AMisalignedSeriesShowsTheErrorWindowAndDrawsNothing) {
    graphSettings.firstXCell = "A2";
    graphSettings.lastXCell = "B5";  // not in the first x cell's column
    graphSettings.firstYCell = "C2";
    PutNumber(1, 2, 1);
    PutNumber(3, 2, 1);
    std::vector<std::uint8_t> before;
    RunGraphTo({
        [&] {
            // Taken inside the run, when the menu and the empty chart window are already drawn.
            before = kit::SurfaceRows();
            Keys({"T"});
        },
        [] {
            // Framed over columns 10 to 52 and rows 10 to 13, the line inside the frame.
            EXPECT_EQ(SurfaceText(11, 11, 40), "  Fejl i variabelangivelse!    <RETURN> ");
            EXPECT_EQ(SurfaceText(10, 10, 1), "\xc9");
            EXPECT_EQ(SurfaceText(52, 13, 1), "\xbc");
            Keys({kEnter});
        },
        [&] {
            // Closing the message must give back exactly the pixels it covered, and nothing of the
            // chart may have been drawn behind it.
            EXPECT_EQ(kit::SurfaceRows(), before);
            EXPECT_EQ(kit::windows.activeWindow, kit::windows.openWindows);
            Keys({"Q"});
        },
    });
}

TEST_F(GraphMenuTest, TegnDrawsTheSeriesAndSletClearsIt) {
    PutNumber(1, 2, 3);  // the default series: the single point (A2, B2)
    PutNumber(2, 2, 4);
    RunGraphTo({
        [] {
            // The point is clear before Tegn, so finding it set afterwards shows that Tegn drew it
            // and not some frame or axis that was there already.
            EXPECT_FALSE(ChartPointSet(3, 4));
            Keys({"T"});
        },
        [] {
            EXPECT_TRUE(ChartPointSet(3, 4));
            Keys({"S"});
        },
        [] {
            EXPECT_FALSE(ChartPointSet(3, 4));
            Keys({"Q"});
        },
    });
}

TEST_F(GraphMenuTest, TheDialogsEditTheSettingsByKeys) {
    RunGraphTo({
        // Overwriting: each typed character replaces the one under the cursor.
        [] {
            // One Return for each entry that takes input: three cell names, the toggle flipped by
            // a blank, and the closing text block, entry 5, which gives the choice "V5".
            Keys({"V", "C3\r", "C7\r", "D3\r", " \r", "\r"});
        },
        [] {
            EXPECT_EQ(kit::menus.menuChoice, "V5");
            // Ctrl-Y empties a field before the new number is typed. Then four bare Returns pass
            // over entries 3 to 6, a blank flips the grid toggle, and the last two Returns pass
            // the regression toggle and close the dialog at entry 9.
            Keys({"A", "K", kCtrlY, "0\r", kCtrlY, "-20.5\r", "\r\r\r\r", " \r", "\r", "\r"});
        },
        [] {
            EXPECT_EQ(kit::menus.menuChoice, "AK9");
            Keys({"AO", kCtrlY, "Salg 2026\r"});
        },
        [] {
            // Back in the pull-down after the prompt.
            EXPECT_EQ(kit::menus.menuChoice, "AK9");
            // The title prompt is no choice of its own, so menuChoice still has the value the
            // dialog left. The first Esc closes the pull-down, the second leaves the bar with an
            // empty choice.
            Keys({kEsc, kEsc});
        },
        [] {
            EXPECT_EQ(kit::menus.menuChoice, "");
            Keys({"Q"});
        },
    });
    const GraphSettings& g = graphSettings;
    EXPECT_EQ(g.firstXCell, "C3");
    EXPECT_EQ(g.lastXCell, "C7");
    EXPECT_EQ(g.firstYCell, "D3");
    EXPECT_FALSE(g.columnWise);
    EXPECT_EQ(g.xAxisMin, kit::Real48(0));
    // The dialog takes a maximum below the minimum as it is typed; it does not compare the two.
    EXPECT_EQ(g.xAxisMax, kit::Real48::FromDouble(-20.5));
    EXPECT_EQ(g.xAxisUnit, kit::Real48(1));
    EXPECT_EQ(g.yAxisUnit, kit::Real48(2));
    EXPECT_TRUE(g.gridOn);
    EXPECT_FALSE(g.regressionOn);
    EXPECT_EQ(g.chartTitle, "Salg 2026");
}

// The printer is a stand-in spooler first on the search path that keeps what it reads.
class GraphDumpTest : public GraphMenuTest {
  protected:
    void SetUp() override {
        GraphMenuTest::SetUp();
        char pattern[] = "/tmp/tavlekalk-graphdump-XXXXXX";
        // mkdtemp writes the finished name into the array, which is why the pattern is an array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        fs::create_directory(directory / "bin");
        // Put in front of the old path, not in its place: lp is found here first, while the script
        // still finds cat and sleep.
        setenv("PATH", ((directory / "bin").string() + ":" + savedPath).c_str(), 1);
        // Most of these tests call ActOnGraphChoice without RunGraph, so the graphics screen and
        // chart window that a run would set up are made here.
        kit::EnterGraphics();
        SetUpChartWindow();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the old path is put back for the tests
        // that follow.
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(directory);
        GraphMenuTest::TearDown();
    }
    void PutSpooler(const std::string& script) const {
        const fs::path lp = directory / "bin" / "lp";
        {
            // The inner block closes the file before it is made executable, so the script is
            // complete on disk when it is started.
            std::ofstream file(lp, std::ios::binary);
            file << "#!/bin/sh\n" << script;
        }
        ::chmod(lp.c_str(), 0755);
    }
    // $0 is the path the script was started by, so its input lands beside it as lp.stdin, where
    // Received looks.
    void PutRecordingSpooler() const { PutSpooler("exec cat > \"$0.stdin\"\n"); }
    std::string Received() const { return ReadFile(directory / "bin" / "lp.stdin"); }
    // A chart with something in every part of the screen below the menu bar.
    static void DrawSomething() {
        // The two points lie at opposite corners, (-9, -9) and (9, 9), so the line between them
        // crosses the chart from end to end.
        PutNumber(1, 2, -9);
        PutNumber(1, 3, 9);
        PutNumber(2, 2, -9);
        PutNumber(2, 3, 9);
        graphSettings.lastXCell = "A3";
        ASSERT_TRUE(ActOnGraphChoice("T"));
    }

    fs::path directory;
    std::string savedPath;
};

TEST_F(GraphDumpTest, EachDumpItemSendsItsLayoutsStreamOfTheScreen) {
    DrawSomething();
    PutRecordingSpooler();
    const std::vector<std::uint8_t> shown = kit::SurfaceRows();
    // The menu lists landscape before portrait for each printer. Each item is paired with its
    // named layout, so a mix-up between menu number and layout is caught.
    const std::pair<std::string_view, int> items[] = {{"D1", kMp140Landscape},
                                                      {"D2", kMp140Portrait},
                                                      {"D3", kMp180Landscape},
                                                      {"D4", kMp180Portrait}};
    for (const auto& [choice, layout] : items) {
        // Without this an item that sends nothing could pass or fail on the stream of the item
        // before it.
        fs::remove(directory / "bin" / "lp.stdin");
        // What the spooler received is read as soon as this returns, so the dump must have waited
        // for the spooler to end.
        ASSERT_TRUE(ActOnGraphChoice(choice));
        const std::string expected = StreamOfTheScreen(layout);
        ASSERT_FALSE(expected.empty());
        // Compared inside EXPECT_TRUE so that a failure names the menu item and does not print two
        // long binary streams.
        EXPECT_TRUE(Received() == expected) << choice;
    }
    EXPECT_EQ(kit::SurfaceRows(), shown);  // the dump changes nothing on screen
    EXPECT_TRUE(pending.empty());          // and asks nothing
}

TEST_F(GraphDumpTest, TheDumpMenuReachesTheSpooler) {
    PutRecordingSpooler();
    // The run enters graphics mode and opens the chart window itself, so what the fixture set up
    // is undone first.
    kit::CloseWindow(chartWindow);
    kit::LeaveGraphics();
    RunGraphTo({
        [] {
            Keys({"D", "3"});
        },
        [&] {
            EXPECT_EQ(Received().substr(0, 9), "\x1b-\x1b#A\x1e\x1bR\x03");
            Keys({"D", kEnter});  // the first item, Mp-140 landscape
        },
        [&] {
            // 0745 is the landscape margin 25 plus 720 columns, so Return on the freshly opened
            // pull-down took its first item.
            EXPECT_EQ(Received().substr(0, 16),
                      "\x1bT16\x1b>\x1b"
                      "E\r\n\x1bS0745");
            Keys({"Q"});
        },
    });
}

TEST_F(GraphDumpTest, WithoutASpoolerTheMessageWindowSaysSo) {
    // The old path is left out altogether, or an lp installed on the machine would be found.
    setenv("PATH", (directory / "bin").c_str(), 1);  // nothing there
    const std::vector<std::uint8_t> before = kit::SurfaceRows();
    Steps({[] {
        EXPECT_EQ(SurfaceText(11, 11, 31),
                  "  Kan ikke \x86"
                  "bne filen.         ");
        EXPECT_EQ(SurfaceText(42, 11, 9), "<RETURN> ");
        Keys({kEnter});
    }});
    // True although nothing was printed: a failed dump is reported in the window and the graph
    // program goes on.
    ASSERT_TRUE(ActOnGraphChoice("D1"));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(kit::SurfaceRows(), before);
    EXPECT_EQ(kit::windows.activeWindow, chartWindow);
}

// A spooler that never ends: Esc, typed before the dump, ends it (its process group), and the
// message window says the printout is unfinished.
TEST_F(GraphDumpTest, EscCancelsADumpTheSpoolerDoesNotFinish) {
    PutSpooler("exec sleep 100000\n");
    // Queued before the dump starts, so the key is already waiting when the dump first looks for
    // one. The step below is reached only when the message window asks for another.
    memory_console::QueueKey(27);
    Steps({[] {
        EXPECT_EQ(SurfaceText(11, 11, 32), "  Udskriften blev ikke fuldf\x9brt.");
        Keys({kEnter});
    }});
    ASSERT_TRUE(ActOnGraphChoice("D1"));
    EXPECT_TRUE(pending.empty());
    // Any child still listed must be about to end; a spooler left running would sleep on long
    // after the test.
    for (pid_t spooler : child_processes::Children())
        EXPECT_TRUE(child_processes::EndsSoon(spooler));
}

TEST_F(GraphDumpTest, ASpoolerThatFailsIsReported) {
    // The same message as after Esc: what counts is that the spooler did not end well, not who
    // ended it.
    PutSpooler("exit 1\n");  // takes nothing and fails
    Steps({[] {
        EXPECT_EQ(SurfaceText(11, 11, 32), "  Udskriften blev ikke fuldf\x9brt.");
        Keys({kEnter});
    }});
    ASSERT_TRUE(ActOnGraphChoice("D4"));
    EXPECT_TRUE(pending.empty());
}

}  // namespace graphs
