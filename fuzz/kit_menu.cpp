// The menu kit and its field editor driven by arbitrary keys on a small tree with every kind of
// entry: menus within menus, a text prompt and a dialog with number, text and flag fields. The
// first byte chooses the display state, the board and the editor's starting mode; every further
// byte is a key, a 0 byte making the next byte an extended key's scan code (F1 = 0 59). The menu
// is run again and again while keys are left; then Esc is pressed until the run ends, and a run
// that needs too many of those has hung. After every run the choice is a path of the tree, no box
// is left open, the screen is as it was before the run, and the caller's variables are in their
// bounds. Then the field editor alone edits a long text in a narrow box.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "fuzz_keys.h"
#include "kit/drawing.h"
#include "kit/field_editor.h"
#include "kit/graphics_screen.h"
#include "kit/kit_keys.h"
#include "kit/menus.h"
#include "kit/windows.h"

namespace memory_console = console::memory_console;

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Esc presses after the last key that a sound run needs to end: one or two per level.
constexpr int kMaxClosingKeys = 32;
int closingKeys = 0;

using kit::EntryKind;
using kit::MenuEntry;

struct Tree {
    MenuEntry bar[6] = {{'F', "Filer"}, {'m', "Menu"}, {'D', "Dialog"},
                        {'T', "Titel"}, {'W', "Vid"},  {'Q', "Quit"}};
    MenuEntry pull[3] = {{'A', "Alfa"}, {'B', "Beta"}, {'@', "          "}};
    MenuEntry sub[2] = {{'C', "Gamma"}, {'e', "Epsilon"}};
    MenuEntry wide[2] = {{'X', "Et"}, {'Y', "To"}};
    kit::Real48 low = -10, high = kit::Real48::FromDouble(2.5);
    std::string cell = "A2", title = " ";
    bool flag = true, other = false;
};
constexpr std::string_view kHeading[] = {"Fastl\x91g :", "", "min",  "", "max",  "",
                                         "celle",        "", "flag", "", "andet"};
constexpr std::string_view kOk[] = {"OK"};

Tree tree;

void DefineTree() {
    tree = Tree{};
    kit::ResetMenus();
    kit::MenuRoot* root = nullptr;
    kit::DefineMenuRoot(root, 0, 0, "Fuzzmenu");
    kit::DefineMenu(tree.bar, "", EntryKind::MenuBar);
    kit::DefineMenu(tree.pull, "M", EntryKind::PullDown);
    kit::DefineMenu(tree.sub, "MB", EntryKind::PullDown);
    kit::DefineMenu(tree.wide, "W", EntryKind::PullDown);
    kit::DefineTextPrompt(78, tree.title, "T");
    kit::DefineDialog(10, 2, 7, "D");
    kit::DefineTextBlock(0, 0, 30, kHeading, "D0");
    kit::DefineRealField(12, 2, 10, tree.low, "D1");
    kit::DefineRealField(12, 4, 10, tree.high, "D2");
    kit::DefineTextField(12, 6, 5, tree.cell, "D3");
    kit::DefineToggleField(20, 8, tree.flag, "D4");
    kit::DefineToggleField(20, 10, tree.other, "D5");
    kit::DefineTextBlock(20, 0, 2, kOk, "D6");
}

// Whether the choice is a path of hot keys through the tree, ending anywhere along it.
bool IsPathOfTheTree(const std::string& choice) {
    const MenuEntry* entries = tree.bar;
    int count = 6;
    for (char c : choice) {
        const MenuEntry* found = nullptr;
        for (int i = 0; i < count && found == nullptr; ++i)
            if (entries[i].hotKey == static_cast<std::uint8_t>(c)) found = &entries[i];
        if (found == nullptr) return false;
        const auto* below = std::get_if<MenuEntry*>(&found->data);
        entries = below != nullptr ? *below : nullptr;
        count = below != nullptr ? found->size1 : 0;
    }
    return true;
}

struct Screen {
    std::vector<std::uint8_t> cells, pixels;
    static Screen Take() {
        Screen s;
        const auto* c = reinterpret_cast<const std::uint8_t*>(console::state.screen);
        s.cells.assign(c, c + sizeof console::state.screen);
        s.pixels.assign(kit::board.memory, kit::board.memory + sizeof kit::board.memory);
        return s;
    }
    bool operator==(const Screen&) const = default;
};

void CheckVariables() {
    Check(tree.cell.size() <= kit::kMaxFieldLength);
    Check(tree.title.size() <= kit::kMaxFieldLength);
    for (const kit::Real48 v : {tree.low, tree.high})
        Check(v.ToDouble() == v.ToDouble() && v <= kit::Real48Max() && v >= -kit::Real48Max());
}

bool KeysLeft() {
    return memory_console::state.nextKey < memory_console::state.keys.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    console::InitConsole(memory_console::Install());
    console::state.breakCheck = false;  // as in the program: Ctrl-Break is only a key
    static kit::BoardModel fresh;
    kit::board = fresh;
    kit::board.highResolution = (data[0] & 2) == 0;
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    kit::InitKit(6);
    if (data[0] & 1) kit::EnterGraphics();
    console::SetPresentHook(nullptr);  // nobody looks at the picture: the surface is checked
    DefineTree();
    QueueFuzzKeys(data + 1, size - 1, [](std::uint8_t) { return true; });
    closingKeys = 0;
    memory_console::state.onEmptyQueue = [] {
        Check(++closingKeys <= kMaxClosingKeys);
        memory_console::QueueKey(27);
    };
    while (KeysLeft()) {
        const Screen before = Screen::Take();
        kit::RunMenu();
        Check(kit::menus.menuChoice.size() <= kit::kMaxMenuDepth);
        Check(IsPathOfTheTree(kit::menus.menuChoice));
        Check(kit::windows.openWindows == nullptr);
        Check(Screen::Take() == before);
        CheckVariables();
    }
    // The field editor alone: a long text in a box five cells wide.
    kit::KitWindow* box = nullptr;
    kit::DefineTextWindow(box, 3, 9, 20, 22);
    kit::OpenWindow(box);
    kit::DrawTextFrame();
    std::string text(static_cast<std::size_t>(data[0] >> 2), 'x');
    int cursor = data[0] >> 5;
    bool changed = false, insertMode = (data[0] & 4) != 0;
    memory_console::state.keys.clear();
    memory_console::state.nextKey = 0;
    for (std::size_t i = size; i-- > 1;) memory_console::QueueKey(data[i]);  // backwards: new keys
    closingKeys = 0;
    const kit::KeyCodeSet terminators = kit::MakeKeyCodeSet({9, 13, 27});
    while (KeysLeft()) {
        kit::EditField(text, terminators, cursor, 0, 0, 100, changed, insertMode);
        Check(text.size() <= kit::kMaxFieldLength);
        Check(cursor >= 0 && cursor <= static_cast<int>(text.size()));
        Check(cursor <= kit::active.textWidth);
    }
    kit::CloseWindow(box);
    memory_console::state.onEmptyQueue = nullptr;
    return 0;
}
