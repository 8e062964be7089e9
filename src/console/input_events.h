#pragma once
// What the terminal reports besides keys: mouse buttons and the wheel, and pasted text. Such an
// event travels in the key stream as an extended key with a scan code no PC key has (so that
// every reader of keys skips it); the console hands its contents to whoever asks right after.

#include <cstdint>
#include <string>

namespace console {

// The scan code of the key that stands for an event. Scan codes of 128 and more have no key
// code, so key readers that know nothing of events pass over it.
inline constexpr std::uint8_t kEventScanCode = 0xF0;

enum class MouseAction : std::uint8_t { kPress, kRelease, kDrag, kWheelUp, kWheelDown };

struct MouseEvent {
    MouseAction action = MouseAction::kPress;
    int button = 0;          // 0 left, 1 middle, 2 right (presses, releases and drags)
    int column = 1, row = 1;  // the character cell, 1-based
    bool shift = false, alt = false, ctrl = false;
    // The terminal's pixel (0-based) where it reports pixels, else -1.
    int pointX = -1, pointY = -1;
    // While a picture is shown: the picture's pixel pointed at (-1 off the picture).
    int pixelX = -1, pixelY = -1;
    bool operator==(const MouseEvent&) const = default;
};

struct InputEvent {
    enum class Kind : std::uint8_t { kNone, kMouse, kPaste };
    Kind kind = Kind::kNone;
    MouseEvent mouse;
    // A paste in code page 865: lines end in '\n' (whatever the terminal sent), tabs stay,
    // other control characters are left out, characters the code page has not are '?'.
    std::string paste;
};

}  // namespace console
