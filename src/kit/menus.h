#pragma once
// The menu kit: a tree of menus, input fields and dialogs described once as resources addressed
// by paths of hot keys, and run with one call that returns the path of the user's choice. Field
// values are edited in place in the caller's variables. Every menu box is a framed text window,
// so menus work in text mode and in graphics mode alike.
//
// A path is a string of hot keys, one per level below the root: "AO" is the entry with hot key O
// in the menu attached to the root entry with hot key A; "V3" is entry 3 of the dialog attached
// to root entry V. The empty path is the root itself.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/real48.h"

namespace kit {

enum class EntryKind : std::uint8_t {
    None = 0,
    MenuBar = 1,
    PullDown = 2,
    RealField = 3,
    TextField = 4,
    Toggle = 6,
    TextBlock = 7,
    Dialog = 8,
};

struct MenuEntry;

// What a resource refers to: nothing (a leaf), an array of entries (menus, dialogs), the caller's
// number, text or flag, or the caller's text lines.
using ResourceData =
    std::variant<std::monostate, MenuEntry*, Real48*, std::string*, bool*, const std::string_view*>;

inline constexpr std::size_t kMaxCaptionLength = 20;

// One entry of a menu or dialog. Callers set the hot key and the caption of menu entries; the
// define operations fill in the rest.
struct MenuEntry {
    std::uint8_t hotKey = ' ';  // upper-case letters in menus, '0', '1', ... in dialogs
    std::string caption;        // at most 20 characters are shown
    int size1 = 0;  // entries of the attached menu or dialog, or width of a field or text block
    int size2 = 0;  // decimals of a real field, lines of a text block
    int col = 0, row = 0;  // dialog entries: cell inside the dialog; a dialog: its screen cell
    EntryKind kind = EntryKind::None;
    ResourceData data{};
};

struct MenuRoot {
    ResourceData items;  // the root's own resource
    int col = 0, row = 0;
    int count = 0;
    int size2 = 0;
    EntryKind kind = EntryKind::None;
    std::string title;  // at most 100 characters; in the frame of the root menu
    int menuDrawMode = 0, menuBackMode = 255;
    int menuForeground = 0, menuBackground = 7;
};

// The menu kit's state: the current root and the result of the last run.
struct MenuKitState {
    MenuRoot* currentRoot = nullptr;
    std::string menuChoice;  // at most 19 characters
};
extern MenuKitState menus;

inline constexpr int kMaxMenuDepth = 8;

// Defining. Every operation but DefineMenuRoot raises kit error 9 when there is no root, and 5
// when a path character is no hot key at its level (or the path leads past a field, or to an
// entry that already has a resource).
void DefineMenuRoot(MenuRoot*& root, int col, int row, std::string_view title);
void DefineMenu(std::span<MenuEntry> entries, std::string_view path, EntryKind kind);
void DefineTextPrompt(int width, std::string& text, std::string_view path);
void DefineRealField(int col, int row, int width, Real48& value, std::string_view path);
void DefineToggleField(int col, int row, bool& flag, std::string_view path);
void DefineTextField(int col, int row, int width, std::string& text, std::string_view path);
void DefineTextBlock(int col, int row, int width, std::span<const std::string_view> lines,
                     std::string_view path);
void DefineDialog(int col, int row, int count, std::string_view path);

// Runs the current root (kit error 9 without one) and sets menus.menuChoice.
void RunMenu();

// Forgets every root and dialog (the kit's start-up begins afresh with it).
void ResetMenus();

}  // namespace kit
