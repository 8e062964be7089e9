// The kit's key reader.
#include "kit/kit_keys.h"

#include "console/console.h"
#include "kit/graphics_screen.h"

namespace kit {

std::uint8_t kitKey = 0;
std::uint8_t kitKeyExtended = 0;

std::uint8_t MapControlKey(std::uint8_t control) {
    // Codes not in the table come back unchanged: 19 becomes kLeft, while Enter stays 13.
    for (const ControlKeyMapping& m : kControlKeyMap)
        if (m.control == control) return m.code;
    return control;
}

namespace {

bool IsClick(const console::InputEvent& event) {
    return event.kind == console::InputEvent::Kind::kMouse &&
           event.mouse.action == console::MouseAction::kPress && event.mouse.button == 0 &&
           !event.mouse.shift;
}

bool IsEventKey() {
    // The flag must be tested too, since kitKey alone could hold a typed character with the same
    // code.
    return kitKeyExtended == kExtendedKey && kitKey == kitkeys::kEvent;
}

}  // namespace

void ReadKitKey() {
    kitKeyExtended = 0;
    std::uint8_t c = console::ReadRawKey();
    for (;;) {
        if (c != 0) break;
        kitKeyExtended = kExtendedKey;
        kitKey = console::ReadRawKey();
        if (kitKey != kitkeys::kEvent) return;
        const console::InputEvent& event = console::LastEvent();
        if (IsClick(event) || event.kind == console::InputEvent::Kind::kPaste) return;
        // Clears the flag set for the skipped report; otherwise an ordinary character read next
        // would be returned as an extended key.
        kitKeyExtended = 0;
        c = console::ReadRawKey();  // releases, drags and the wheel mean nothing here
    }
    // Zero was used up in the loop, so c is 1 to 31 here; Ctrl-S and the left arrow end up as the
    // same pair of values.
    if (c < 32) {
        kitKeyExtended = kExtendedKey;
        kitKey = MapControlKey(c);
    } else {
        kitKey = c;
    }
}

bool KitClick() {
    return IsEventKey() && IsClick(console::LastEvent());
}

bool KitPaste() {
    return IsEventKey() && console::LastEvent().kind == console::InputEvent::Kind::kPaste;
}

bool ClickedTextCell(int& col, int& row) {
    if (!KitClick()) return false;
    const console::MouseEvent& mouse = console::LastEvent().mouse;
    if (display.textModeActive) {
        col = mouse.column - 1;
        row = mouse.row - 1;
        return true;
    }
    // Tested before dividing, because -1 / 8 truncates to 0 and would pass for a click in the
    // first cell.
    if (mouse.pixelX < 0 || mouse.pixelY < 0) return false;
    col = mouse.pixelX / 8;
    row = mouse.pixelY / 8;
    return true;
}

}  // namespace kit
