#pragma once
// The key reader and the three ways of asking: line editor, yes/no question, menu letter.

#include <string>
#include <string_view>

#include "console/input_events.h"
#include "core/key_codes.h"

namespace input {

core::KeyCode ReadKeyCode();
// A key, or keys::kEvent for a mouse report or a paste (console::LastEvent says which).
core::KeyCode ReadKeyOrEvent();
// The left button pressed without Shift (Shift-clicks are the terminal's own selection).
bool IsClick(const console::InputEvent& event);
// Edits text on the input line; true on Enter (or Up/Down), false on Esc (text emptied).
// allowed: characters that may be typed, empty for any typable character.
bool EditLine(std::string& text, std::string_view allowed, int maxLength);
// answer becomes 'Y' or 'N' (J counts as Y); false on Esc.
bool AskYesNo(char& answer, std::string_view question);
// 1-based position of the chosen letter in letters; 0 on Esc.
int ChooseMenuLetter(std::string_view menuText, std::string_view letters);

}  // namespace input
