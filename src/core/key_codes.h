#pragma once
// KeyCode: the 8-bit code the key reader returns. Ordinary keys give their code page 865
// character; an extended key gives 128 + its keyboard scan code.

#include <cstdint>

using KeyCode = std::uint8_t;

namespace keys {
inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kCtrlY = 25;
inline constexpr KeyCode kCtrlZ = 26;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kF1 = 187;
inline constexpr KeyCode kF2 = 188;
inline constexpr KeyCode kHome = 199;
inline constexpr KeyCode kUp = 200;
inline constexpr KeyCode kPgUp = 201;
inline constexpr KeyCode kLeft = 203;
inline constexpr KeyCode kRight = 205;
inline constexpr KeyCode kEnd = 207;
inline constexpr KeyCode kDown = 208;
inline constexpr KeyCode kPgDn = 209;
inline constexpr KeyCode kIns = 210;
inline constexpr KeyCode kDel = 211;
inline constexpr KeyCode kCtrlLeft = 243;
inline constexpr KeyCode kCtrlRight = 244;

// The Danish letters in code page 865: æ ø å Æ Ø Å.
inline constexpr KeyCode kDanishLetters[6] = {145, 155, 134, 146, 157, 143};

constexpr bool IsDanishLetter(unsigned code) {
    for (KeyCode letter : kDanishLetters)
        if (code == letter) return true;
    return false;
}
}  // namespace keys
