#pragma once
// The kit's key reader: every key comes from the console layer as a character, or as 0 followed
// by the scan code of an extended key. Extended keys and control characters are folded into one
// flag, and the editing control keys are mapped to the scan codes of the cursor keys.

#include <cstdint>

namespace kit {

// The last key read: its code, and kExtendedKey when it was an extended key or a control
// character (codes 0 to 31), else 0.
extern std::uint8_t kitKey;
extern std::uint8_t kitKeyExtended;

inline constexpr std::uint8_t kExtendedKey = 27;

// Key codes as kitKey holds them for special keys.
namespace kitkeys {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlY = 25;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kF1 = 59;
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
inline constexpr std::uint8_t kRubout = 127;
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

// Reads one key from the console and sets kitKey and kitKeyExtended.
void ReadKitKey();

}  // namespace kit
