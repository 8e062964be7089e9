#pragma once
// The one list of the modes the program sets in the terminal: each mode with the bytes that
// take it and the bytes that give it back, and the line modes (raw input) with the settings
// found at start. Everything that gives the terminal back reads this list: the normal end,
// the termination and crash signals, and a suspend. Giving back and taking again are
// async-signal-safe (prepared bytes written with write(2), tcsetattr), so that a signal
// handler may call them; the list itself is changed only outside signal handlers.

#include <termios.h>

#include <string_view>

namespace console {

namespace terminal_modes {

// In the order they are given back. The session modes (keypad, title, alternate screen, line
// modes) are taken again after a suspend; the others are the drawing's state, sent again by
// the redraw that follows.
enum class Mode {
    kScrollingRegion,   // a region smaller than the screen
    kPictures,          // images the terminal keeps beside its cells (kitty)
    kAttributes,        // colours and attributes
    kCursorStyle,       // the cursor's shape (DECSCUSR)
    kCursorVisibility,  // the cursor hidden
    kMousePixels,       // mouse reports in pixels (over a picture shown as an image)
    kMouse,             // mouse reports (buttons, drags, the wheel)
    kBracketedPaste,    // pastes marked at their start and end
    kKeypad,            // the keypad's application mode
    kTitle,             // the window title
    kAlternateScreen,   // the program's own screen
    kCount,
};

// Forgets every mode; fd is where the bytes go, lineFd the terminal whose line modes change.
void Reset(int fd, int lineFd);
// The bytes that take and give back a mode (at most 127 each, longer ones are cut to nothing).
// A mode given back only (a region, attributes) has no bytes to take.
void Define(Mode mode, std::string_view take, std::string_view give);
// Whether the mode is in effect, so that giving back sends its bytes.
void SetTaken(Mode mode, bool taken);
bool Taken(Mode mode);
// The line modes found at start and the ones the program uses; taken from now on.
void DefineLineModes(const termios& found, const termios& used);

// Gives the terminal back as it was found: a control sequence cut off is cancelled, every
// taken mode's bytes are written in the list's order, and the line modes found are set again.
// Safe in a signal handler.
void GiveBack();
// Takes the session modes again after GiveBack (the program's screen, the line modes); the
// caller redraws. Safe in a signal handler.
void TakeAgain();

}  // namespace terminal_modes

}  // namespace console
