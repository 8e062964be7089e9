// The field editor.
#include "kit/field_editor.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/kit_keys.h"
#include "kit/windows.h"

namespace kit {

namespace {

// One call of the editor: the text, where it stands and how far it is scrolled.
struct FieldEdit {
    std::string& text;
    int& cursorPos;
    int col, row;
    int scroll = 0;  // characters hidden at the left
    int normalMode = 0;

    int Length() const { return static_cast<int>(text.size()); }
    // Up to count characters of the text from the 0-based index `from` on.
    std::string_view Part(int from, int count) const {
        if (from < 0 || from >= Length() || count <= 0) return {};
        return std::string_view(text).substr(static_cast<std::size_t>(from),
                                             static_cast<std::size_t>(count));
    }
    void Write(int cell, std::string_view s) const {
        if (cell >= 0) WriteTextAt(col + cell, row, s);
    }
    // The character cell under the cursor, drawn in the given mode (graphics only).
    void DrawCursorCell(int mode) const {
        const int index = cursorPos + scroll;
        const char c = index >= 0 && index < Length() ? text[static_cast<std::size_t>(index)] : ' ';
        active.drawMode = mode;
        Write(cursorPos, std::string_view(&c, 1));
        active.drawMode = normalMode;
    }
    void Move(int d) {
        const int b = cursorPos + d;
        if (b + scroll > Length() || (scroll == 0 && b < 0)) return;
        if (b > active.textWidth || b < 0) {
            scroll = std::max(scroll + d, 0);
            Write(0, Part(scroll, active.textWidth + 1));
            // What was shown beyond the text's end is blanked.
            const int shown = static_cast<int>(Part(scroll, active.textWidth + 1).size());
            if (shown <= active.textWidth)
                Write(shown,
                      std::string(static_cast<std::size_t>(active.textWidth + 1 - shown), ' '));
        } else {
            cursorPos = b;
        }
    }
};

void RingBell() {
    console::WriteText("\a");
}

void CutToLimit(std::string& text) {
    if (text.size() > kMaxFieldLength) text.resize(kMaxFieldLength);
}

}  // namespace

KeyCodeSet MakeKeyCodeSet(std::initializer_list<std::uint8_t> codes) {
    KeyCodeSet set;
    for (std::uint8_t c : codes) set.set(c);
    return set;
}

void EditField(std::string& text, const KeyCodeSet& terminators, int& cursorPos, int col, int row,
               int maxIndex, bool& changed, bool& insertMode) {
    CutToLimit(text);
    FieldEdit f{text, cursorPos, col, row};
    f.Write(0, text);
    f.normalMode = active.drawMode;
    // The cursor stays inside the text and inside the window.
    cursorPos = std::clamp(cursorPos, 0, std::max(std::min(f.Length(), active.textWidth), 0));
    // A character typed at the cursor; false (with the bell) past the last index it may take.
    const auto type = [&](char c) {
        if (cursorPos + f.scroll > maxIndex) {
            RingBell();
            return false;
        }
        changed = true;
        const int i = cursorPos + f.scroll;  // 0-based index of the cursor's character
        if (i >= f.Length())
            text.push_back(c);
        else if (insertMode)
            text.insert(text.begin() + i, c);
        else
            text[static_cast<std::size_t>(i)] = c;
        CutToLimit(text);
        f.Write(cursorPos, f.Part(i, active.textWidth + 1));
        f.Move(+1);
        return true;
    };
    for (;;) {
        const bool graphics = !display.textModeActive;
        if (graphics) {
            f.DrawCursorCell(active.backMode);
        } else {
            GotoTextCell(col + cursorPos, row);
            ShowCursor();
        }
        ReadKitKey();
        if (graphics) f.DrawCursorCell(f.normalMode);
        if (KitPaste()) {
            // Its first line is typed, as far as the field goes.
            const std::string& paste = console::LastEvent().paste;
            for (const char c : std::string_view(paste).substr(0, paste.find('\n')))
                if (static_cast<unsigned char>(c) >= 32 && !type(c)) break;
            continue;
        }
        if (KitClick()) {
            // On the field the cursor goes there; anywhere else the caller acts on the click.
            int clickCol = 0, clickRow = 0;
            const bool onCell = ClickedTextCell(clickCol, clickRow);
            const int cell = clickCol - active.col0 - col;
            if (onCell && clickRow == active.row0 + row && cell >= 0 && cell <= active.textWidth) {
                cursorPos = std::min(cell, std::max(f.Length() - f.scroll, 0));
                continue;
            }
            HideCursor();
            return;
        }
        if (terminators.test(kitKey)) {
            HideCursor();
            return;
        }
        const int textWidth = active.textWidth;
        if (kitKeyExtended != kExtendedKey) {
            type(static_cast<char>(kitKey));
            continue;
        }
        switch (kitKey) {
            case kitkeys::kBackspace:
            case kitkeys::kRubout:
                if (cursorPos <= 0) {
                    RingBell();
                    break;
                }
                {
                    const int i = cursorPos + f.scroll - 1;  // the character left of the cursor
                    text.erase(static_cast<std::size_t>(i), 1);
                    f.Write(cursorPos - 1, std::string(f.Part(i, textWidth)) + "  ");
                    f.Move(-1);
                    changed = true;
                }
                break;
            case kitkeys::kCtrlY:
                text.resize(static_cast<std::size_t>(cursorPos + f.scroll));
                f.Write(cursorPos, std::string(static_cast<std::size_t>(textWidth + 1), ' '));
                changed = true;
                break;
            case kitkeys::kF1: {
                KitWindow* editing = windows.activeWindow;
                OpenWindow(windows.helpWindow);
                ReadKitKey();
                HideWindow(windows.helpWindow);
                // Back to the field's window, when it was not the topmost one.
                if (editing != nullptr && windows.activeWindow != editing) ActivateWindow(editing);
                break;
            }
            case kitkeys::kHome:
                if (cursorPos > 0)
                    cursorPos = 0;
                else
                    f.Move(-f.scroll);
                break;
            case kitkeys::kLeft:
                f.Move(-1);
                break;
            case kitkeys::kRight:
                f.Move(+1);
                break;
            case kitkeys::kEnd:
                if (cursorPos == textWidth) f.Move(f.Length() - f.scroll - textWidth);
                cursorPos = textWidth + f.scroll < f.Length() ? textWidth : f.Length() - f.scroll;
                break;
            case kitkeys::kIns:
                insertMode = !insertMode;
                break;
            case kitkeys::kDel:
                if (cursorPos + f.scroll <= f.Length() && cursorPos >= 0) {
                    const int i = cursorPos + f.scroll;
                    if (i < f.Length()) text.erase(static_cast<std::size_t>(i), 1);
                    f.Write(cursorPos, std::string(f.Part(i, textWidth)) + "  ");
                    changed = true;
                }
                break;
            default:
                HideCursor();
                return;
        }
    }
}

}  // namespace kit
