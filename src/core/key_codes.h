#pragma once
// KeyCode: the 8-bit code the key reader returns. Ordinary keys give their code page 865
// character; an extended key gives 128 + its keyboard scan code.

#include <cstdint>

#include "console/scan_codes.h"

namespace core {

using KeyCode = std::uint8_t;

namespace keys {

// The key code of an extended key (scan codes below 128 have one).
constexpr KeyCode OfScanCode(std::uint8_t scanCode) {
    return static_cast<KeyCode>(128 + scanCode);
}

// Not a key: a mouse report or a paste, which the console tells (console::LastEvent). Only the
// readers that ask for events get it.
inline constexpr KeyCode kEvent = 0;
inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kCtrlY = 25;
inline constexpr KeyCode kCtrlZ = 26;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kF1 = OfScanCode(console::scan::kF1);
inline constexpr KeyCode kF2 = OfScanCode(console::scan::kF2);
inline constexpr KeyCode kHome = OfScanCode(console::scan::kHome);
inline constexpr KeyCode kUp = OfScanCode(console::scan::kUp);
inline constexpr KeyCode kPgUp = OfScanCode(console::scan::kPgUp);
inline constexpr KeyCode kLeft = OfScanCode(console::scan::kLeft);
inline constexpr KeyCode kRight = OfScanCode(console::scan::kRight);
inline constexpr KeyCode kEnd = OfScanCode(console::scan::kEnd);
inline constexpr KeyCode kDown = OfScanCode(console::scan::kDown);
inline constexpr KeyCode kPgDn = OfScanCode(console::scan::kPgDn);
inline constexpr KeyCode kIns = OfScanCode(console::scan::kIns);
inline constexpr KeyCode kDel = OfScanCode(console::scan::kDel);
inline constexpr KeyCode kCtrlLeft = OfScanCode(console::scan::kCtrlLeft);
inline constexpr KeyCode kCtrlRight = OfScanCode(console::scan::kCtrlRight);

// The Danish letters in code page 865: æ ø å Æ Ø Å.
inline constexpr KeyCode kDanishLetters[6] = {145, 155, 134, 146, 157, 143};

constexpr bool IsDanishLetter(unsigned code) {
    for (KeyCode letter : kDanishLetters)
        if (code == letter) return true;
    return false;
}
}  // namespace keys

}  // namespace core
