#pragma once
// The PC keyboard's scan codes of the extended keys: the console hands an extended key on as
// a 0 byte and its scan code. The sheet's key codes (128 + scan code) and the kit's (the scan
// code with the extended flag) are made from these.

#include <cstdint>

namespace console {

namespace scan {

inline constexpr std::uint8_t kF1 = 59;  // F1..F10 follow each other
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1..Shift-F10 follow each other
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl-F1..Ctrl-F10 follow each other
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;  // and F12
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlIns = 146;
inline constexpr std::uint8_t kCtrlDel = 147;

}  // namespace scan

}  // namespace console
