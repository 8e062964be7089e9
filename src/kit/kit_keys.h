#pragma once
// The kit's key reader: every key comes from the console layer as a character, or as 0 followed
// by the scan code of an extended key. Extended keys and control characters are folded into one
// flag, and the editing control keys are mapped to the scan codes of the cursor keys.

#include <cstdint>

#include "console/input_events.h"
#include "console/scan_codes.h"

namespace kit {

// The last key read: its code, and kExtendedKey when it was an extended key or a control
// character (codes 0 to 31), else 0.
extern std::uint8_t kitKey;
extern std::uint8_t kitKeyExtended;

inline constexpr std::uint8_t kExtendedKey = 27;

// Key codes as kitKey holds them for special keys: the control characters, and the scan
// codes of the extended keys.
namespace kitkeys {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlY = 25;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kF1 = console::scan::kF1;
inline constexpr std::uint8_t kHome = console::scan::kHome;
inline constexpr std::uint8_t kUp = console::scan::kUp;
inline constexpr std::uint8_t kPgUp = console::scan::kPgUp;
inline constexpr std::uint8_t kLeft = console::scan::kLeft;
inline constexpr std::uint8_t kRight = console::scan::kRight;
inline constexpr std::uint8_t kEnd = console::scan::kEnd;
inline constexpr std::uint8_t kDown = console::scan::kDown;
inline constexpr std::uint8_t kPgDn = console::scan::kPgDn;
inline constexpr std::uint8_t kIns = console::scan::kIns;
inline constexpr std::uint8_t kDel = console::scan::kDel;
inline constexpr std::uint8_t kRubout = 127;
// Not a key: a click or a paste (extended, so no field takes it as a character).
inline constexpr std::uint8_t kEvent = console::kEventScanCode;
}  // namespace kitkeys

// The control characters that stand for cursor keys (the WordStar diamond and its neighbours).
struct ControlKeyMapping {
    std::uint8_t control;  // the character the key sends
    std::uint8_t code;     // the scan code it stands for
};
inline constexpr ControlKeyMapping kControlKeyMap[] = {
    {19, kitkeys::kLeft},  // Ctrl-S
    {4, kitkeys::kRight},  // Ctrl-D
    {22, kitkeys::kIns},   // Ctrl-V
    {6, kitkeys::kEnd},    // Ctrl-F
    {1, kitkeys::kHome},   // Ctrl-A
    {7, kitkeys::kDel},    // Ctrl-G
    {5, kitkeys::kUp},     // Ctrl-E
    {24, kitkeys::kDown},  // Ctrl-X
    {3, kitkeys::kPgDn},   // Ctrl-C
    {18, kitkeys::kPgUp},  // Ctrl-R
};

// The code a control character (1 to 31) is read as: its mapping, or its own code.
std::uint8_t MapControlKey(std::uint8_t control);

// Reads one key from the console and sets kitKey and kitKeyExtended. A click of the left button
// (without Shift: that is the terminal's selection) and a paste come as kitkeys::kEvent; the
// mouse's other reports are passed over.
void ReadKitKey();
// Whether the last key read is a click or a paste, and which.
bool KitClick();
bool KitPaste();
// The text cell of the whole screen (0-based) the last click points at: on the picture in
// graphics mode (its 8 x 8 cells), the console's cell in text mode. False when the last key
// was no click, or a click off the picture.
bool ClickedTextCell(int& col, int& row);

}  // namespace kit
