// The menu kit: resources attached along hot-key paths, and the runner.
#include "kit/menus.h"

#include <algorithm>
#include <memory>
#include <new>

#include "console/cp865.h"
#include "kit/drawing.h"
#include "kit/field_editor.h"
#include "kit/graphics_screen.h"
#include "kit/kit_keys.h"
#include "kit/real48_text.h"
#include "kit/windows.h"

namespace kit {

// Keeps a tree of menus, dialogs and fields and runs it on the screen. The define operations walk
// a hot-key path from the current root and attach a resource to an entry; the entries point to the
// caller's variables, which must outlive the menus. RunMenu resets the shared run state and hands
// the root to RunEntry, which menu levels and dialogs call again for what lies below them. The
// levels speak through that state: depth and path record the way down, done unwinds them all, and
// pendingKey passes a key to the level above.
MenuKitState menus;

namespace {

// The roots and dialog entries the kit allocated; they live until ResetMenus.
struct OwnedResources {
    // The vectors hold pointers, not the objects, so the addresses given out stay good while the
    // vectors grow.
    std::vector<std::unique_ptr<MenuRoot>> roots;
    std::vector<std::unique_ptr<MenuEntry[]>> dialogs;
};
OwnedResources owned;

// A rectangle of the screen's text cells, corners included.
struct CellBox {
    // The default box is empty, since no column is both at least -1 and at most -2. Outside a
    // dialog run.dialog therefore holds no click.
    int col1 = -1, col2 = -2, row1 = -1, row2 = -2;
    bool Holds(int col, int row) const {
        return col >= col1 && col <= col2 && row >= row1 && row <= row2;
    }
};

// The state of one RunMenu, shared by all its levels.
struct RunState {
    std::string path;      // path[d - 1] is the hot key chosen at depth d
    int depth = 0;         // levels entered below the root
    int depthReached = 0;  // length of the path of the choice
    bool done = false;
    std::uint8_t pendingKey = ' ';  // a key the next level up acts on first (blank: none)
    bool changed = false;           // a field's text was modified
    bool insertMode = false;
    std::string editBuffer;
    CellBox dialog;  // the dialog being run, for the clicks on its fields
};
RunState run;

// Whether the last key is a click that lands in the box.
bool ClickIn(const CellBox& box) {
    int col = 0, row = 0;
    return ClickedTextCell(col, row) && box.Holds(col, row);
}

// A click inside the dialog on another of its fields takes the field's value, as Enter does.
bool TakesValue() {
    // With no dialog running the box is empty, and Enter alone takes the value.
    return kitKey == kitkeys::kEnter || ClickIn(run.dialog);
}

// The box a field is edited in, at (col, row) for a field of the given width.
CellBox FieldBox(int col, int row, int width) {
    // This must match the box RunToggle opens, frame included, so that a click on the frame still
    // counts as one on the toggle.
    return {col, col + width + 2, row, row + 2};
}

constexpr std::uint8_t kNoPendingKey = ' ';

bool MemoryFor(std::size_t bytes) {
    // The comparison is strict: a block of exactly the wanted size is refused.
    return board.largestFreeBlock > bytes;
}

bool HasData(const ResourceData& data) {
    // A null pointer still counts as data, so an empty menu attached to an entry keeps that entry
    // from being a leaf.
    return !std::holds_alternative<std::monostate>(data);
}

MenuEntry* EntriesOf(const ResourceData& data) {
    MenuEntry* const* entries = std::get_if<MenuEntry*>(&data);
    // Null also comes back for fields and text blocks, and the callers turn that into a count of
    // 0.
    return entries != nullptr ? *entries : nullptr;
}

bool IsMenuOrDialog(EntryKind kind) {
    return kind == EntryKind::MenuBar || kind == EntryKind::PullDown || kind == EntryKind::Dialog;
}

// A freshly attached menu or dialog: its entries carry nothing yet; dialog entries are numbered
// from '0', menu hot keys are upper-cased (a..z and { | } become A..Z and [ \ ]).
void InitialiseEntries(const ResourceData& data, int count, EntryKind kind) {
    MenuEntry* entries = EntriesOf(data);
    if (!IsMenuOrDialog(kind) || entries == nullptr) return;
    for (int i = 0; i < count; ++i) {
        MenuEntry& e = entries[i];
        e.size1 = 0;
        e.kind = EntryKind::None;
        // Attaching an array cuts off what its entries carried before, so whatever belongs below
        // must be defined again afterwards.
        e.data = std::monostate{};
        // The numbering goes on through the character codes: entry 9 has hot key '9' and entry 10
        // has ':'.
        if (kind == EntryKind::Dialog)
            e.hotKey = static_cast<std::uint8_t>('0' + i);
        else if (e.hotKey >= 'a' && e.hotKey <= '}')
            e.hotKey = static_cast<std::uint8_t>(e.hotKey - 32);
    }
}

// Walks the path and attaches the resource to the first entry on it that carries nothing. For
// "AK3" the walk passes the menu at A and the dialog at K, then fills entry 3.
void DefineResource(int col, int row, int size1, int size2, ResourceData data,
                    std::string_view path, EntryKind kind) {
    MenuRoot* root = menus.currentRoot;
    // The code after this and the later checks uses the pointer at once, so it relies on
    // RaiseKitError not returning.
    if (root == nullptr) RaiseKitError(9);
    // The empty path replaces the root's own resource, whatever it was. The root keeps the
    // position given to DefineMenuRoot; col and row are not used here.
    if (path.empty()) {
        root->kind = kind;
        root->count = size1;
        root->size2 = size2;
        root->items = data;
        InitialiseEntries(data, size1, kind);
        return;
    }
    MenuEntry* entries = IsMenuOrDialog(root->kind) ? EntriesOf(root->items) : nullptr;
    int count = entries != nullptr ? root->count : 0;
    for (std::size_t p = 0; p < path.size(); ++p) {
        const auto key = static_cast<std::uint8_t>(path[p]);
        MenuEntry* e = nullptr;
        // Keys are compared exactly, and menu keys were upper-cased when attached, so paths are
        // written in capitals. Of two entries with the same key the first is found.
        for (int i = 0; i < count && e == nullptr; ++i)
            if (entries[i].hotKey == key) e = &entries[i];
        if (e == nullptr) RaiseKitError(5);
        if (!HasData(e->data)) {
            e->data = data;
            e->kind = kind;
            e->size1 = size1;
            e->size2 = size2;
            e->col = col;
            e->row = row;
            InitialiseEntries(data, size1, kind);
            return;
        }
        // Further down only through a menu or dialog; a path ending at an entry that already
        // has a resource names no free place either.
        if (!IsMenuOrDialog(e->kind) || p + 1 == path.size()) RaiseKitError(5);
        // An empty menu gives a count of 0, and the next path character then ends in error 5.
        entries = EntriesOf(e->data);
        count = entries != nullptr ? e->size1 : 0;
    }
}

void SetPath(int depth, std::uint8_t key) {
    // A level deeper than kMaxMenuDepth still runs but leaves no key in the path; the check keeps
    // the index inside the string RunMenu sized.
    if (depth >= 1 && depth <= kMaxMenuDepth) run.path[static_cast<std::size_t>(depth - 1)] = key;
}

KitWindow* OpenMenuBox(int c1, int c2, int r1, int r2) {
    const MenuRoot& root = *menus.currentRoot;
    KitWindow* box = nullptr;
    DefineTextWindow(box, c1, c2, r1, r2);
    SetWindowModes(box, root.menuDrawMode, root.menuBackMode);
    // Slot 2 is set afresh for each box, and the highlight in RunMenuLevel relies on this slot
    // being the one the box writes with.
    SetColourPair(2, root.menuForeground, root.menuBackground);
    SetWindowColourSlot(box, 2);
    if (run.depth == 0) SetWindowTitle(box, root.title);
    OpenWindow(box);
    DrawTextFrame();
    return box;
}

void CloseMenuBox(KitWindow*& box) {
    CloseWindow(box);
    // Balances the step down made by the level that opened this box. The root had no such step and
    // ends at -1, which does no harm because the choice is cut by depthReached.
    run.depth -= 1;
}

std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

std::string_view OnOff(bool flag) {
    // Both words have three letters, so one covers the other without blanks, and DefineToggleField
    // gives the width 3 to match.
    return flag ? "TIL" : "FRA";
}

std::string RealText(Real48 value, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.size() > kMaxFieldLength) text.resize(kMaxFieldLength);
    return text;
}

std::string_view Caption(const MenuEntry& e) {
    return std::string_view(e.caption).substr(0, kMaxCaptionLength);
}

// An entry's resource together with the place it is wanted at: a cell inside the dialog's window
// when it is shown, a screen cell when it is run.
struct Resource {
    int col, row, size1, size2;
    EntryKind kind;
    ResourceData data;
};

// Declared ahead because RunDialog and RunMenuLevel call it and are called by it.
void RunEntry(const Resource& r, bool showOnly);

const KeyCodeSet kFieldTerminators =
    MakeKeyCodeSet({kitkeys::kTab, kitkeys::kEnter, kitkeys::kEsc});

bool IsOneOf(std::uint8_t code, std::initializer_list<std::uint8_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void RunRealField(const Resource& r, bool showOnly) {
    Real48* value = std::get<Real48*>(r.data);
    if (showOnly) {
        // The blanks wipe out the rest of a longer text that stood there before.
        WriteTextAt(r.col, r.row, RealText(*value, r.size2) + Blanks(r.size1));
        return;
    }
    KitWindow* box = OpenMenuBox(r.col, r.col + r.size1 + 2, r.row, r.row + 2);
    run.editBuffer = RealText(*value, r.size2);
    // Cursor and edit buffer live outside the loop, so a text that is no number comes back as it
    // was typed, ready to be corrected.
    int cursor = 0;
    bool invalid = false;  // an Enter on a text that is no number keeps the field open
    do {
        EditField(run.editBuffer, kFieldTerminators, cursor, 0, 0, r.size1, run.changed,
                  run.insertMode);
        if (TakesValue()) {
            Real48 typed;
            invalid = !ParseReal48(run.editBuffer, typed);
            *value = typed;
        }
    } while (invalid && kitKey != kitkeys::kEsc && kitKey != kitkeys::kTab);
    CloseMenuBox(box);
}

void RunTextField(const Resource& r, bool showOnly) {
    std::string* text = std::get<std::string*>(r.data);
    // The caller's own string is shortened here, even when the field is merely shown.
    if (text->size() > kMaxFieldLength) text->resize(kMaxFieldLength);
    if (showOnly) {
        WriteTextAt(r.col, r.row, *text + Blanks(r.size1));
        return;
    }
    KitWindow* box = OpenMenuBox(r.col, r.col + r.size1 + 2, r.row, r.row + 2);
    run.editBuffer = *text;
    int cursor = 0;
    EditField(run.editBuffer, kFieldTerminators, cursor, 0, 0, r.size1, run.changed,
              run.insertMode);
    // The editing was done on a copy, so Tab, Esc or a click outside the dialog leaves the
    // caller's text as it was.
    if (TakesValue()) *text = run.editBuffer;
    CloseMenuBox(box);
}

// Codes compared without the extended flag, so plain H and P count as Up and Down.
void RunToggle(const Resource& r, bool showOnly) {
    bool* flag = std::get<bool*>(r.data);
    if (showOnly) {
        WriteTextAt(r.col, r.row, OnOff(*flag));
        return;
    }
    KitWindow* box = OpenMenuBox(r.col, r.col + r.size1 + 2, r.row, r.row + 2);
    // Space changes this copy; the caller's flag waits for Enter, Up, Down or a click elsewhere in
    // the dialog. From TIL, Space shows FRA, and Esc then leaves the flag true.
    bool value = *flag;
    do {
        WriteTextAt(0, 0, OnOff(value));
        do {
            ReadKitKey();
        } while (!IsOneOf(kitKey, {9, 13, 27, 32, 72, 80}) && !KitClick());
        if (KitClick()) {
            // A click on the toggle switches it, as Space does; one elsewhere ends it.
            if (!ClickIn(FieldBox(r.col, r.row, r.size1))) {
                if (TakesValue()) *flag = value;
                break;
            }
            value = !value;
            run.changed = true;
            // In a do loop this jumps to the condition below, so the toggle stays open as long as
            // a click leaves none of those five codes in kitKey.
            continue;
        }
        if (kitKey == kitkeys::kSpace) {
            value = !value;
            run.changed = true;
        }
        if (IsOneOf(kitKey, {13, 72, 80})) *flag = value;
    } while (!IsOneOf(kitKey, {9, 13, 27, 72, 80}));
    CloseMenuBox(box);
}

void RunTextBlock(const Resource& r, bool showOnly) {
    const std::string_view* lines = std::get<const std::string_view*>(r.data);
    KitWindow* box = nullptr;
    if (!showOnly) box = OpenMenuBox(r.col, r.col + r.size1 + 1, r.row, r.row + r.size2 + 1);
    for (int i = 0; i < r.size2; ++i) {
        // Lines are cut to the block's width, and a negative width counts as 0.
        const std::string_view line =
            lines[i].substr(0, static_cast<std::size_t>(std::max(r.size1, 0)));
        if (showOnly)
            WriteTextAt(r.col, r.row + i, line);
        else
            WriteTextAt(0, i, line);
    }
    if (showOnly) return;
    do {
        ReadKitKey();
    } while (!IsOneOf(kitKey, {9, 13, 27, 72, 80}) && !KitClick());
    CloseMenuBox(box);
}

Resource ResourceOf(const MenuEntry& e, int col, int row) {
    return {col, row, e.size1, e.size2, e.kind, e.data};
}

// Entry 0 is the heading, and its width and line count set the size of the box. A heading of 40 by
// 15 at (10, 2) gives columns 10 to 52 and rows 2 to 19.
void RunDialog(const Resource& r) {
    run.changed = false;
    MenuEntry* entries = EntriesOf(r.data);
    const int count = entries != nullptr ? r.size1 : 0;
    const int headWidth = count >= 1 ? entries[0].size1 : 0;
    const int headLines = count >= 1 ? entries[0].size2 : 0;
    KitWindow* box = OpenMenuBox(r.col, r.col + headWidth + 2, r.row, r.row + headLines + 2);
    // A dialog can hang on an entry of another dialog, so the outer box is kept and put back at
    // the end.
    const CellBox outer = run.dialog;
    run.dialog = {r.col, r.col + headWidth + 2, r.row, r.row + headLines + 2};
    // The field a click points at: its number (2 and up), or 0.
    const auto clickedField = [&] {
        for (int n = 2; n <= count; ++n) {
            const MenuEntry& e = entries[n - 1];
            // The 1 added is the frame. A field 10 wide at cell (15, 2) of a dialog at (10, 2)
            // answers to columns 26 to 35 on row 5.
            const CellBox place{r.col + 1 + e.col, r.col + 1 + e.col + std::max(e.size1 - 1, 0),
                                r.row + 1 + e.row,
                                r.row + 1 + e.row +
                                    (e.kind == EntryKind::TextBlock ? std::max(e.size2 - 1, 0) : 0)};
            if (HasData(e.data) && ClickIn(place)) return n;
        }
        return 0;
    };
    bool editable = false;
    for (int i = 0; i < count; ++i) {
        const MenuEntry& e = entries[i];
        if (!HasData(e.data)) continue;
        // The dialog's window is the open one here, so the entry's cells are used without the
        // dialog's own position.
        RunEntry(ResourceOf(e, e.col, e.row), true);
        if (i >= 1) editable = true;
    }
    if (!editable) {
        // Nothing to edit: the dialog is shown until a key is pressed, and is the choice.
        run.depthReached = run.depth;
        ReadKitKey();
    }
    // Counted from 1, so 2 is the first entry after the heading. The two checks in the loop wrap
    // between 2 and count and keep the heading from being run.
    int i = 2;
    while (editable) {
        if (i > count) i = 2;
        if (i < 2) i = count;
        const MenuEntry& e = entries[i - 1];
        const bool hasData = HasData(e.data);
        if (hasData) {
            run.depth += 1;
            SetPath(run.depth, e.hotKey);
            run.depthReached = run.depth;
            // The field's frame starts one cell up and left of the shown text, so the edited text
            // lies exactly over it. A field at (15, 2) in a dialog at (10, 2) opens at (25, 4),
            // with its text at (26, 5).
            RunEntry(ResourceOf(e, r.col + e.col, r.row + e.row), false);
            // The dialog still shows the old value under the closed box. The flag is cleared when
            // a dialog starts, not for each field.
            if (run.changed) RunEntry(ResourceOf(e, e.col, e.row), true);
        }
        if (hasData && KitClick()) {
            // On a field: the cursor goes there; elsewhere in the dialog nothing; outside it
            // the click is Esc.
            if (!ClickIn(run.dialog)) break;
            if (const int n = clickedField()) i = n;
            continue;
        }
        // The text block test below needs the entry just left, and i may have moved on by then.
        const int remembered = i;
        // An entry without data reads no key, so kitKey still holds the last one and Up goes on
        // upwards over empty entries. Tab moves nowhere: the same field opens again from its
        // variable.
        if (kitKey == kitkeys::kDown || kitKey == kitkeys::kEnter)
            i += 1;
        else if (kitKey == kitkeys::kUp)
            i -= 1;
        else if (!hasData)
            i += 1;  // an entry without a field is passed over
        if (kitKey == kitkeys::kEsc) break;
        if (entries[remembered - 1].kind == EntryKind::TextBlock && kitKey == kitkeys::kEnter)
            break;
    }
    // Leaving a dialog ends the whole run, with the path of the last field opened as the choice:
    // Esc in field 1 gives "AK1" in the demonstration.
    run.done = true;
    run.dialog = outer;
    CloseMenuBox(box);
}

void RunMenuLevel(const Resource& r) {
    const bool bar = r.kind == EntryKind::MenuBar;
    MenuEntry* entries = EntriesOf(r.data);
    const int count = entries != nullptr ? std::max(r.size1, 0) : 0;
    KitWindow* box = bar ? OpenMenuBox(0, display.textMaxCol, r.row, r.row + 2)
                         : OpenMenuBox(r.col, r.col + 20, r.row, r.row + r.size1 + 1);
    // The starting column of each caption, with one blank between them. Captions of 7, 10 and 8
    // characters put the first four entries at columns 0, 8, 19 and 28.
    std::vector<int> barColumns(static_cast<std::size_t>(count));
    for (int i = 0, c = 0; i < count; ++i) {
        if (bar) {
            barColumns[static_cast<std::size_t>(i)] = c;
            WriteTextAt(c, 0, Caption(entries[i]));
            c += static_cast<int>(Caption(entries[i]).size()) + 1;
        } else {
            WriteTextAt(0, i, Caption(entries[i]));
        }
    }
    const auto writeCaption = [&](int n) {
        // An empty menu still starts with current at 1, and this check keeps it from reading an
        // entry.
        if (n < 1 || n > count) return;
        const MenuEntry& e = entries[n - 1];
        if (bar)
            WriteTextAt(barColumns[static_cast<std::size_t>(n - 1)], 0, Caption(e));
        else
            WriteTextAt(0, n - 1, Caption(e));
    };
    // The same cells as the box opened above; the two must change together.
    const CellBox ownBox = bar ? CellBox{0, display.textMaxCol, r.row, r.row + 2}
                               : CellBox{r.col, r.col + 20, r.row, r.row + r.size1 + 1};
    // The entry a click points at: 1 and up, or 0.
    const auto clickedEntry = [&] {
        for (int n = 1; n <= count; ++n) {
            const auto width = static_cast<int>(Caption(entries[n - 1]).size());
            // In a bar the caption's own cells count, its trailing blanks included; in a pull-down
            // the whole row inside the frame does.
            const CellBox place =
                bar ? CellBox{1 + barColumns[static_cast<std::size_t>(n - 1)],
                              barColumns[static_cast<std::size_t>(n - 1)] + width, r.row + 1,
                              r.row + 1}
                    : CellBox{r.col + 1, r.col + 19, r.row + n, r.row + n};
            if (ClickIn(place)) return n;
        }
        return 0;
    };
    int current = 1, previous = 1;
    // Writes the old entry in plain colours and the current one inverted. Swapping the halves
    // turns a slot of 0x70 into 0x07, and both swaps are undone so that later text in the box
    // comes out plain.
    const auto highlight = [&] {
        writeCaption(previous);
        std::uint8_t& slot = display.colourSlots[2];
        const auto swapHalves = [&] {
            slot = static_cast<std::uint8_t>((slot >> 4) | (slot << 4));
        };
        swapHalves();
        std::swap(active.drawMode, active.backMode);
        writeCaption(current);
        swapHalves();
        std::swap(active.drawMode, active.backMode);
        previous = current;
    };
    run.pendingKey = kNoPendingKey;
    while (!run.done) {
        highlight();
        std::uint8_t key = 0;
        if (run.pendingKey == kNoPendingKey) {
            ReadKitKey();
            key = kitKey;
            if (!bar && (key == kitkeys::kLeft || key == kitkeys::kRight) &&
                kitKeyExtended == kExtendedKey) {
                // Left or Right closes this pull-down as Esc would, and the level above acts on
                // the key.
                run.pendingKey = key;
                key = kitkeys::kEsc;
            }
        } else {
            key = run.pendingKey;
            // The passed key first moves the level above, then an Enter follows by itself and
            // opens the entry reached. Right in the first pull-down thus opens the second, after
            // which keys are read again.
            run.pendingKey = key != kitkeys::kEnter ? kitkeys::kEnter : kNoPendingKey;
        }
        // The same shift InitialiseEntries applies to the hot keys, so a typed 'a' finds 'A'.
        if (key >= 'a' && key <= '}') key = static_cast<std::uint8_t>(key - 32);
        bool chosen = false;
        if (KitClick()) {
            // A click on an entry chooses it; one outside an open pull-down is Esc.
            const int clicked = clickedEntry();
            if (clicked == 0 && !bar && !ClickIn(ownBox)) {
                CloseMenuBox(box);
                return;
            }
            current = clicked != 0 ? clicked : current;
            chosen = clicked != 0;
        } else if (kitKeyExtended != kExtendedKey && key >= 32 && key <= 93) {
            // Extended keys are kept out because their codes lie among the letters: Up has code
            // 72, which is also H.
            for (int i = 1; i <= count && !chosen; ++i) {
                if (entries[i - 1].hotKey != key) continue;
                current = i;
                chosen = true;
            }
        } else if (key == kitkeys::kUp || key == kitkeys::kLeft) {
            // Moves wrap: in a bar of four, Left from entry 1 goes to 4, and Right from 4 goes to
            // 1.
            current = current > 1 ? current - 1 : count;
        } else if (key == kitkeys::kDown || key == kitkeys::kRight) {
            current = current < count ? current + 1 : 1;
        } else if (key == kitkeys::kEnter) {
            // An empty menu has nothing to choose, and the entry is read below without another
            // check.
            chosen = count >= 1;
        } else if (key == kitkeys::kEsc) {
            // The run is not marked done, so the level above goes on. At the root this ends
            // RunMenu with an empty choice, as depthReached is still 0.
            CloseMenuBox(box);
            return;
        }
        if (!chosen) continue;
        highlight();
        const MenuEntry& e = entries[current - 1];
        run.depth += 1;
        SetPath(run.depth, e.hotKey);
        if (!HasData(e.data)) {
            // A leaf is a choice. The flag ends the loop here and in the levels above, and the
            // length is noted now because closing the boxes lowers depth.
            run.done = true;
            run.depthReached = run.depth;
        } else if (e.kind == EntryKind::Dialog) {
            RunEntry(ResourceOf(e, e.col, e.row), false);
        } else if (bar) {
            // The box hangs under its caption and starts on the bar's bottom frame line: a caption
            // at column 8 of a bar on row 0 opens at (8, 2).
            RunEntry(
                ResourceOf(e, r.col + barColumns[static_cast<std::size_t>(current - 1)], r.row + 2),
                false);
        } else {
            // Starts on the row below the chosen entry: entry 1 of a pull-down at (0, 2) stands on
            // row 3, and its box opens at (3, 4).
            RunEntry(ResourceOf(e, r.col + 3, r.row + current + 1), false);
        }
    }
    CloseMenuBox(box);
}

// Showing applies to fields and text blocks; menus and dialogs draw nothing when merely shown.
void RunEntry(const Resource& r, bool showOnly) {
    switch (r.kind) {
        case EntryKind::RealField:
            RunRealField(r, showOnly);
            break;
        case EntryKind::TextField:
            RunTextField(r, showOnly);
            break;
        case EntryKind::Toggle:
            RunToggle(r, showOnly);
            break;
        case EntryKind::TextBlock:
            RunTextBlock(r, showOnly);
            break;
        case EntryKind::Dialog:
            if (!showOnly) RunDialog(r);
            break;
        case EntryKind::MenuBar:
        case EntryKind::PullDown:
            if (!showOnly) RunMenuLevel(r);
            break;
        case EntryKind::None:
            break;
    }
}

}  // namespace

void DefineMenuRoot(MenuRoot*& root, int col, int row, std::string_view title) {
    if (!MemoryFor(sizeof(MenuRoot))) RaiseKitError(8);
    auto record = std::unique_ptr<MenuRoot>(new (std::nothrow) MenuRoot);
    if (!record) RaiseKitError(8);
    record->col = col;
    record->row = row;
    record->title = std::string(title.substr(0, kMaxTitleLength));
    // The caller gets a plain pointer that is good until ResetMenus. Earlier roots stay allocated,
    // but the new one is now the current root.
    root = record.get();
    owned.roots.push_back(std::move(record));
    menus.currentRoot = root;
}

void DefineMenu(std::span<MenuEntry> entries, std::string_view path, EntryKind kind) {
    // The caller's array is used in place, not copied, so it must stay put as long as the menu is
    // in use.
    DefineResource(0, 0, static_cast<int>(entries.size()), 0, entries.data(), path, kind);
}

void DefineTextPrompt(int width, std::string& text, std::string_view path) {
    // The position is left at 0 because a menu level works out where the box of its entry opens.
    DefineResource(0, 0, width, 0, &text, path, EntryKind::TextField);
}

void DefineRealField(int col, int row, int width, Real48& value, std::string_view path) {
    // The 2 is the number of decimals shown for each real field.
    DefineResource(col, row, width, 2, &value, path, EntryKind::RealField);
}

void DefineToggleField(int col, int row, bool& flag, std::string_view path) {
    DefineResource(col, row, 3, 0, &flag, path, EntryKind::Toggle);
}

void DefineTextField(int col, int row, int width, std::string& text, std::string_view path) {
    DefineResource(col, row, width, 0, &text, path, EntryKind::TextField);
}

void DefineTextBlock(int col, int row, int width, std::span<const std::string_view> lines,
                     std::string_view path) {
    // The lines are kept as a pointer, so the array and the texts it views must outlive the menu.
    DefineResource(col, row, width, static_cast<int>(lines.size()), lines.data(), path,
                   EntryKind::TextBlock);
}

void DefineDialog(int col, int row, int count, std::string_view path) {
    count = std::max(count, 0);
    const std::size_t size = static_cast<std::size_t>(count + 1) * sizeof(MenuEntry);
    if (!MemoryFor(size)) RaiseKitError(8);
    std::unique_ptr<MenuEntry[]> entries(new (std::nothrow) MenuEntry[count + 1]);
    if (!entries) RaiseKitError(8);
    MenuEntry* data = entries.get();
    // Ownership is settled before the path is tried, so the entries belong to the kit even if the
    // path is refused.
    owned.dialogs.push_back(std::move(entries));
    DefineResource(col, row, count, 0, data, path, EntryKind::Dialog);
}

void RunMenu() {
    MenuRoot* root = menus.currentRoot;
    if (root == nullptr) RaiseKitError(9);
    run = RunState{};
    // SetPath writes by index, so the string must have its full length from the start.
    run.path = std::string(kMaxMenuDepth, ' ');
    // A root without a resource has kind None: nothing is run, and the choice comes out empty.
    RunEntry({root->col, root->row, root->count, root->size2, root->kind, root->items}, false);
    menus.menuChoice = run.path.substr(
        0, static_cast<std::size_t>(std::clamp(run.depthReached, 0, kMaxMenuDepth)));
}

void ResetMenus() {
    // The current root is dropped before its memory goes. Pointers the caller got from
    // DefineMenuRoot are invalid after this, and menu arrays must be attached again before they
    // are run.
    menus = MenuKitState{};
    owned.dialogs.clear();
    owned.roots.clear();
}

}  // namespace kit
