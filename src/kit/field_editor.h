#pragma once
// The kit's one-line field editor: edits a text in place at a text cell of the active window,
// with horizontal scrolling, insert and overwrite, and the key help on F1. In text mode the
// console cursor marks the position, in graphics mode an inverted character cell.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace kit {

inline constexpr std::size_t kMaxFieldLength = 100;

using KeyCodeSet = std::bitset<256>;
KeyCodeSet MakeKeyCodeSet(std::initializer_list<std::uint8_t> codes);

// Edits text (at most kMaxFieldLength characters) at cell (col, row) of the active window until
// a key whose code is in terminators, or a special key the editor does not handle, is pressed;
// that key is left in kitKey / kitKeyExtended. cursorPos is the cursor's cell counted from the
// first visible character, passed in and out; a character may be typed at text indexes 0 ..
// maxIndex. changed is set when the text is modified; insertMode chooses insert or overwrite
// and is switched by Ins.
void EditField(std::string& text, const KeyCodeSet& terminators, int& cursorPos, int col, int row,
               int maxIndex, bool& changed, bool& insertMode);

}  // namespace kit
