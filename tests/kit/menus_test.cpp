// The menu kit on a small tree with every kind of entry: the paths the runner returns, with Esc
// at every level; what the fields store in the caller's variables; the frames, captions,
// highlight and field layout on the text screen; the screen given back after a run; and the
// kit errors of defining.
#include "kit/menus.h"

#include <gtest/gtest.h>

#include "console/cp865.h"
#include "kit/kit_keys.h"
#include "kit/windows.h"
#include "kit_fixture.h"
#include "kit_input.h"

namespace kit {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace {

// The tree: a bar of five entries; "M" a pull-down with a pull-down "MB" below it; "T" a text
// prompt; "D" a dialog with a heading, a number, a text, a flag and an "OK" entry.
struct Tree {
    MenuEntry bar[5] = {
        {'f', "Filer"}, {'M', "Menu"}, {'Q', "Quit"}, {'D', "Dialog"}, {'T', "Titel"}};
    MenuEntry pull[2] = {{'A', "Alfa"}, {'B', "Beta"}};
    MenuEntry sub[2] = {{'C', "Gamma"}, {'E', "Epsilon"}};
    Real48 number = Real48::FromDouble(1.5);
    std::string name = "abc";
    bool flag = true;
    std::string title = "T";
};
constexpr std::string_view kHeading[] = {"Overskrift", "", "Tal", "", "Navn", "", "Flag"};
constexpr std::string_view kOk[] = {"OK"};

Tree tree;

void DefineTree(bool graphics = false) {
    graphics ? StartGraphics() : StartKit();
    ResetMenus();
    tree = Tree{};
    MenuRoot* root = nullptr;
    DefineMenuRoot(root, 0, 0, "Testmenu");
    DefineMenu(tree.bar, "", EntryKind::MenuBar);
    DefineMenu(tree.pull, "M", EntryKind::PullDown);
    DefineMenu(tree.sub, "MB", EntryKind::PullDown);
    DefineTextPrompt(20, tree.title, "T");
    DefineDialog(5, 4, 5, "D");
    DefineTextBlock(0, 0, 20, kHeading, "D0");
    DefineRealField(8, 2, 8, tree.number, "D1");
    DefineTextField(8, 4, 6, tree.name, "D2");
    DefineToggleField(8, 6, tree.flag, "D3");
    DefineTextBlock(16, 0, 2, kOk, "D4");
}

std::string RunKeys(const KeyScript& keys) {
    Queue(keys);
    RunMenu();
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
    return menus.menuChoice;
}

const TypedKey kEsc = Ch(kEscKey), kEnter = Ch(kEnterKey), kTab = Ch(kTabKey);
const TypedKey kUp = Ext(kUpScan), kDown = Ext(kDownScan), kLeft = Ext(kLeftScan),
               kRight = Ext(kRightScan), kCtrlY = Ch(25);

}  // namespace

TEST(MenuRunner, PathsOfTheChoices) {
    const struct {
        const char* name;
        KeyScript keys;
        const char* choice;
    } cases[] = {
        {"esc on the bar", {kEsc}, ""},
        {"hot key on the bar, lower case", {"f"}, "F"},
        {"enter on the first entry", {kEnter}, "F"},
        {"right twice", {kRight, kRight, kEnter}, "Q"},
        {"left from the first wraps to the last", {kLeft, kEnter, kEsc, kEsc}, ""},
        {"right from the last wraps to the first", {kLeft, kRight, kEnter}, "F"},
        {"a key no entry has does nothing", {"x", "q"}, "Q"},
        {"pull-down", {"m", "a"}, "MA"},
        {"pull-down below a pull-down", {"M", kDown, kEnter, "c"}, "MBC"},
        {"esc at every level", {"M", "B", kEsc, kEsc, kEsc}, ""},
        {"esc back to the pull-down", {"M", "B", kEsc, "a"}, "MA"},
        {"esc back to the bar", {"M", kEsc, "q"}, "Q"},
        {"right in a pull-down chooses the next bar entry", {"M", kRight}, "Q"},
        {"left in a pull-down chooses the previous bar entry", {"M", kLeft}, "F"},
        {"up in a pull-down wraps", {"M", kUp, kEnter, kEsc, kEsc, kEsc}, ""},
        {"dialog left with esc on its first field", {"D", kEsc}, "D1"},
        {"dialog left on its OK entry", {"D", kEnter, kEnter, kEnter, kEnter}, "D4"},
        {"down moves through the dialog", {"D", kDown, kDown, kEsc}, "D3"},
        {"up from the first field wraps to the last", {"D", kUp, kEsc}, "D4"},
        {"tab runs the same entry again", {"D", kTab, kTab, kEsc}, "D1"},
        {"the text prompt keeps the bar open", {"T", kEnter, kEsc}, ""},
    };
    for (const bool graphics : {false, true}) {
        for (const auto& c : cases) {
            DefineTree(graphics);
            EXPECT_EQ(RunKeys(c.keys), c.choice) << c.name << (graphics ? " (graphics)" : "");
        }
    }
}

TEST(MenuRunner, RightInAPullDownOpensTheNextPullDown) {
    DefineTree();
    // With a pull-down under "Filer", Right in it goes on to the pull-down of "Menu".
    MenuEntry filePull[1] = {{'N', "Ny"}};
    DefineMenu(filePull, "F", EntryKind::PullDown);
    EXPECT_EQ(RunKeys({"f", kRight, "b", "e"}), "MBE");
}

TEST(MenuRunner, FieldsStoreInTheCallersVariables) {
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kCtrlY, "12.5", kEnter, kEsc}), "D2");
    EXPECT_EQ(tree.number, Real48::FromDouble(12.5));

    // Only Enter stores; Tab and Down leave the number as it was.
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kCtrlY, "9", kTab, kCtrlY, "8", kDown, kEsc}), "D2");
    EXPECT_EQ(tree.number, Real48::FromDouble(1.5));

    // An invalid number stores 0 and keeps the field open: Up does not leave it, a valid Enter
    // does; Esc leaves it with the 0.
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kCtrlY, "1x", kEnter, kUp, Ext(kHomeScan), kCtrlY, "7", kEnter, kEsc}),
              "D2");
    EXPECT_EQ(tree.number, Real48(7));
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kCtrlY, "1x", kEnter, kEsc}), "D1");
    EXPECT_EQ(tree.number, Real48(0));

    // The text field takes its text on Enter only.
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kDown, kCtrlY, "xy", kEnter, kEsc}), "D3");
    EXPECT_EQ(tree.name, "xy");
    DefineTree();
    EXPECT_EQ(RunKeys({"D", kDown, "zz", kEsc}), "D2");
    EXPECT_EQ(tree.name, "abc");
    DefineTree();
    EXPECT_EQ(RunKeys({"T", kCtrlY, "Graf", kEnter, kEsc}), "");
    EXPECT_EQ(tree.title, "Graf");

    // The toggle: Space inverts, Esc leaves the variable, Enter, Up and Down (plain P too)
    // store it.
    const struct {
        KeyScript keys;
        bool flag;
    } toggles[] = {
        {{"D", kDown, kDown, " ", kEsc}, true},
        {{"D", kDown, kDown, " ", kDown, kEsc}, false},
        {{"D", kDown, kDown, " ", kEnter, kEsc}, false},
        {{"D", kDown, kDown, " ", " ", kDown, kEsc}, true},
        {{"D", kDown, kDown, " ", "P", kEsc}, false},
        {{"D", kDown, kDown, " ", "x", kUp, kEsc}, false},
    };
    for (const auto& t : toggles) {
        DefineTree();
        RunKeys(t.keys);
        EXPECT_EQ(tree.flag, t.flag);
    }
}

TEST(MenuLayout, BarFrameCaptionsAndHighlight) {
    DefineTree();
    Queue({kRight});
    WhenKeysRunOut([] {
        std::string top("╔"_cp);
        for (int i = 0; i < 78; ++i) top += "═"_cp;
        top += "╗"_cp;
        top.replace(36, 8, "Testmenu");
        EXPECT_EQ(memory_console::RowText(1), top);
        std::string captions("║Filer Menu Quit Dialog Titel"_cp);
        captions.resize(79, ' ');
        EXPECT_EQ(memory_console::RowText(2), captions + std::string("║"_cp));
        EXPECT_EQ(memory_console::RowText(3).substr(0, 2), "╚═"_cp);
        // Dark on light grey, the chosen entry light on dark.
        EXPECT_EQ(memory_console::ColorAt(2, 2), 0x70);
        EXPECT_EQ(memory_console::ColorAt(8, 2), 0x07);
        EXPECT_EQ(memory_console::ColorAt(11, 2), 0x07);
        EXPECT_EQ(memory_console::ColorAt(12, 2), 0x70);
        return KeyScript{"m"};
    });
    // The pull-down under "Menu": its frame's corner on the bar's lower line.
    WhenKeysRunOut([] {
        EXPECT_EQ(ScreenText(6, 2, 21), "╔═══════════════════╗"_cp);
        EXPECT_EQ(ScreenText(6, 3, 6), "║Alfa "_cp);
        EXPECT_EQ(ScreenText(6, 4, 6), "║Beta "_cp);
        EXPECT_EQ(ScreenText(26, 4, 1), "║"_cp);
        EXPECT_EQ(ScreenText(6, 5, 2), "╚═"_cp);
        EXPECT_EQ(memory_console::ColorAt(8, 4), 0x07);
        EXPECT_EQ(memory_console::ColorAt(8, 5), 0x70);
        return KeyScript{kDown, kEnter};
    });
    // Below the pull-down, three columns in and one row below its entry.
    WhenKeysRunOut([] {
        EXPECT_EQ(ScreenText(9, 5, 7), "╔══════"_cp);
        EXPECT_EQ(ScreenText(9, 6, 6), "║Gamma"_cp);
        return KeyScript{kEsc, kEsc, kEsc};
    });
    RunKeys({});
}

TEST(MenuLayout, DialogAndFieldBoxes) {
    DefineTree();
    Queue({"D"});
    WhenKeysRunOut([] {
        EXPECT_EQ(ScreenText(5, 4, 5), "╔════"_cp);
        EXPECT_EQ(ScreenText(6, 5, 19), "Overskrift      OK "_cp);
        EXPECT_EQ(ScreenText(6, 7, 4), "Tal ");
        EXPECT_EQ(ScreenText(6, 9, 11), "Navn    abc");
        EXPECT_EQ(ScreenText(6, 11, 11), "Flag    TIL");
        // The number field's own box frames its value in the dialog.
        EXPECT_EQ(ScreenText(13, 6, 11), "╔═════════╗"_cp);
        EXPECT_EQ(ScreenText(13, 7, 11), "║1.50     ║"_cp);
        EXPECT_EQ(ScreenText(13, 8, 2), "╚═"_cp);
        return KeyScript{kDown, kDown, " "};
    });
    WhenKeysRunOut([] {
        EXPECT_EQ(ScreenText(13, 11, 6), "║FRA ║"_cp);
        return KeyScript{kDown};
    });
    // The changed flag is shown in the dialog again once its box is closed.
    WhenKeysRunOut([] {
        EXPECT_EQ(ScreenText(6, 11, 11), "Flag    FRA");
        EXPECT_EQ(ScreenText(21, 4, 4), "╔══╗"_cp);  // the OK entry's box
        EXPECT_EQ(ScreenText(21, 5, 4), "║OK║"_cp);
        return KeyScript{kEnter};
    });
    EXPECT_EQ(RunKeys({}), "D4");
}

TEST(MenuLayout, TheScreenIsGivenBackAfterARun) {
    for (const bool graphics : {false, true}) {
        DefineTree(graphics);
        WriteTextAt(0, 0, "Under menuerne");
        WriteTextAt(3, 7, "og her");
        const ScreenCopy before = ScreenCopy::Take();
        RunKeys(
            {"M", "B", kEsc, kEsc, "T", "x", kEnter, "D", kDown, "1", kEnter, " ", kDown, kEnter});
        EXPECT_TRUE(ScreenCopy::Take() == before) << (graphics ? "graphics" : "text");
        EXPECT_EQ(windows.openWindows, nullptr);
    }
}

TEST(MenuDefinition, EntriesAreInitialisedWhenAttached) {
    DefineTree();
    EXPECT_EQ(tree.bar[0].hotKey, 'F');
    EXPECT_EQ(tree.bar[1].kind, EntryKind::PullDown);
    EXPECT_EQ(tree.bar[1].size1, 2);
    EXPECT_EQ(tree.bar[3].kind, EntryKind::Dialog);
    const MenuEntry* dialog = std::get<MenuEntry*>(tree.bar[3].data);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dialog[i].hotKey, '0' + i);
    EXPECT_EQ(dialog[1].size2, 2);  // a number field shows 2 decimals
    EXPECT_EQ(dialog[3].size1, 3);  // a toggle is 3 wide
    MenuEntry braces[3] = {{'{', ""}, {'|', ""}, {'}', ""}};
    DefineMenu(braces, "MA", EntryKind::PullDown);
    EXPECT_EQ(braces[0].hotKey, '[');
    EXPECT_EQ(braces[1].hotKey, '\\');
    EXPECT_EQ(braces[2].hotKey, ']');
}

TEST(MenuDefinition, KitErrors) {
    const std::string noRoot = KitErrorOutput("TGK-menu: Ressourcerne er ikke defineret");
    const std::string noKey = KitErrorOutput("TGK-menu: Valgtegn er ikke defineret");
    const std::string noMemory =
        KitErrorOutput("TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler");
    const struct {
        const char* name;
        std::function<void()> body;
        std::string output;
    } cases[] = {
        {"define without a root",
         [] {
             StartKit();
             ResetMenus();
             DefineMenu(tree.bar, "", EntryKind::MenuBar);
         },
         noRoot},
        {"run without a root",
         [] {
             StartKit();
             ResetMenus();
             RunMenu();
         },
         noRoot},
        {"a path no entry has", [] { DefineTree(), DefineDialog(0, 0, 2, "X"); }, noKey},
        {"a path below a field", [] { DefineTree(), DefineDialog(0, 0, 2, "D1x"); }, noKey},
        {"a path to a place taken", [] { DefineTree(), DefineDialog(0, 0, 2, "M"); }, noKey},
        {"no memory for a dialog",
         [] {
             DefineTree();
             board.largestFreeBlock = 3 * sizeof(MenuEntry);
             DefineDialog(0, 0, 2, "MA");
         },
         noMemory},
    };
    for (const auto& c : cases) {
        const ChildOutcome outcome = RunInChild(c.body);
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_EQ(outcome.output, c.output) << c.name;
    }
}

}  // namespace kit

namespace kit {
namespace {

// A step of a run with the mouse: keys, a click at a text cell of the screen (0-based), or a
// paste.
struct Step {
    KeyScript keys{};
    int col = -1, row = -1;
    const char* paste = nullptr;
};

// Queues the steps. In text mode a click is at the console's cell; in graphics mode at the
// picture's pixel in the middle of the text cell, as the console reports it.
void QueueSteps(const std::vector<Step>& steps, bool graphics) {
    for (const Step& step : steps) {
        const bool last = &step == &steps.back();
        Queue(step.keys);
        if (step.paste != nullptr) console::memory_console::QueuePaste(step.paste);
        if (step.col < 0) continue;
        console::MouseEvent click{console::MouseAction::kPress, 0, step.col + 1, step.row + 1};
        if (graphics) {
            click.pixelX = step.col * 8 + 4;
            click.pixelY = step.row * 8 + 4;
        }
        console::memory_console::QueueMouse(click);
        // The release that follows a click means nothing (after the last the run has ended).
        click.action = console::MouseAction::kRelease;
        if (!last) console::memory_console::QueueMouse(click);
    }
}

Step Click(int col, int row) {
    return {{}, col, row};
}

}  // namespace

// The tree's places: the bar's captions on row 1 from column 1 ("Menu" 7..10, "Quit" 12..15);
// the pull-down of "Menu" in columns 6..26, rows 2..5 ("Alfa" row 3, "Beta" row 4) and the one
// of "Beta" in rows 5..8 ("Epsilon" row 7); the dialog's number on row 7, its text on row 9 and
// its flag on row 11, from column 14.
TEST(MenuRunner, AClickChoosesWhatItPointsAtAndOutsideIsEsc) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* choice;
    } cases[] = {
        {"a bar caption", {Click(13, 1)}, "Q"},
        {"pull-downs", {Click(8, 1), Click(10, 4), Click(12, 7)}, "MBE"},
        {"between captions: nothing", {Click(6, 1), {{"q"}}}, "Q"},
        {"outside the bar: nothing", {Click(40, 15), {{"q"}}}, "Q"},
        {"outside a pull-down: Esc", {Click(8, 1), Click(40, 15), {{"q"}}}, "Q"},
        {"inside a pull-down off its entries: nothing", {Click(8, 1), Click(6, 3), {{"a"}}}, "MA"},
        {"outside a dialog: Esc", {{{"D"}}, Click(60, 20)}, "D1"},
        {"a dialog field", {{{"D"}}, Click(15, 9), {{kEsc}}}, "D2"},
        {"another field after a field", {{{"D"}}, Click(15, 11), Click(15, 9), {{kEsc}}}, "D2"},
    };
    for (const bool graphics : {false, true}) {
        for (const auto& c : cases) {
            DefineTree(graphics);
            QueueSteps(c.steps, graphics);
            RunMenu();
            EXPECT_EQ(console::memory_console::PendingKeys(), 0u) << c.name;
            EXPECT_EQ(menus.menuChoice, c.choice) << c.name << (graphics ? " (graphics)" : "");
        }
    }
}

TEST(MenuRunner, AClickOnAnotherFieldTakesTheValueAndAPasteTypesItsFirstLine) {
    for (const bool graphics : {false, true}) {
        SCOPED_TRACE(graphics ? "graphics" : "text");
        // The number typed is taken by the click on the flag, which the next click switches.
        DefineTree(graphics);
        QueueSteps({{{"D", kCtrlY, "4"}}, Click(15, 11), Click(15, 11), {{kEnter, kEsc}}},
                   graphics);
        RunMenu();
        EXPECT_EQ(tree.number, Real48(4));
        EXPECT_FALSE(tree.flag);
        // Outside the dialog the click is Esc: nothing is taken.
        DefineTree(graphics);
        QueueSteps({{{"D", kCtrlY, "4"}}, Click(60, 20)}, graphics);
        RunMenu();
        EXPECT_EQ(tree.number, Real48::FromDouble(1.5));
        // A click on the field puts the cursor there: "x" typed over the "b" (fields start in
        // overwrite mode).
        DefineTree(graphics);
        QueueSteps({{{"D", kDown}}, Click(15, 9), {{"x", kEnter, kEsc}}}, graphics);
        RunMenu();
        EXPECT_EQ(tree.name, "axc");
        // A paste: its first line, without its tab, as far as the field takes characters.
        DefineTree(graphics);
        QueueSteps({{{"D", kDown, kCtrlY}}, {{}, -1, -1, "Gr\taf\nnext"}, {{kEnter, kEsc}}},
                   graphics);
        RunMenu();
        EXPECT_EQ(tree.name, "Graf");
        DefineTree(graphics);
        QueueSteps({{{"D", kDown, kCtrlY}}, {{}, -1, -1, "abcdefghijkl"}, {{kEnter, kEsc}}},
                   graphics);
        RunMenu();
        EXPECT_EQ(tree.name, "abcdefg");
    }
}

}  // namespace kit
