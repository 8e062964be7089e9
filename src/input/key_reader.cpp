// The key reader and the three ways of asking: line editor, yes/no question, menu letter.
#include "input/key_reader.h"

#include "console/console.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "screen/screen_helpers.h"

namespace input {

using screen::screenHelpers;
using screen::SetCursorShape;
using screen::ShowEditCursor;

namespace keys = core::keys;
using core::KeyCode;
using core::kMaxTextLength;

namespace {

// Characters the line editor accepts: 32..127 and the six Danish letters.
bool IsTypable(KeyCode key) {
    return (key >= 32 && key <= 127) || keys::IsDanishLetter(key);
}

// The input line shows the text followed by blanks up to column 79.
void DrawEditedLine(const std::string& text, int pos) {
    const int row = screen::InputLineRow();
    console::PlaceCursor(1, row);
    console::WriteGlyphs(text);  // a text from a file may hold any byte
    console::WriteText(std::string(static_cast<std::size_t>(kMaxTextLength) - text.size(), ' '));
    console::PlaceCursor(pos, row);
}

// A typed character goes in at pos (inserted or over the one there) when the editor takes it.
void TypeCharacter(std::string& text, int& pos, bool insert, std::string_view allowed,
                   int maxLength, KeyCode key) {
    const int length = static_cast<int>(text.size());
    const char ch = static_cast<char>(key);
    if (!allowed.empty() && allowed.find(ch) == std::string_view::npos) return;
    if (!IsTypable(key) || length >= maxLength) return;
    const auto at = static_cast<std::size_t>(pos - 1);
    if (insert || pos > length)
        text.insert(at, 1, ch);
    else
        text[at] = ch;
    ++pos;
}

// The first line of a paste, typed character by character.
void TypePaste(std::string& text, int& pos, bool insert, std::string_view allowed, int maxLength,
               std::string_view paste) {
    for (const char ch : paste.substr(0, paste.find('\n')))
        TypeCharacter(text, pos, insert, allowed, maxLength, static_cast<KeyCode>(ch));
}

// The letter of the menu item a click on the menu line falls on: the first capital of the item
// (the text between commas) under it; kEvent for a click elsewhere or anything else.
KeyCode ClickedMenuLetter(std::string_view menuText, const console::InputEvent& event) {
    if (!IsClick(event) || event.mouse.row != screen::PromptLineRow()) return keys::kEvent;
    const auto at = static_cast<std::size_t>(event.mouse.column - 1);
    if (at >= menuText.size() || menuText[at] == ',' || menuText[at] == ' ') return keys::kEvent;
    const std::size_t comma = menuText.rfind(',', at);
    const std::size_t start = comma == std::string_view::npos ? 0 : comma + 1;
    const std::string_view item = menuText.substr(start, menuText.find(',', at) - start);
    for (const char ch : item)
        if (ch >= 'A' && ch <= 'Z') return static_cast<KeyCode>(ch);
    return keys::kEvent;
}

}  // namespace

KeyCode ReadKeyOrEvent() {
    for (;;) {
        const std::uint8_t c = console::ReadRawKey();
        if (c != 0) return c;
        const std::uint8_t s = console::ReadRawKey();
        if (s < 128) return keys::OfScanCode(s);
        if (s == console::kEventScanCode &&
            console::LastEvent().kind != console::InputEvent::Kind::kNone)
            return keys::kEvent;
        // An extended key with a scan code of 128 or more has no key code: skip it.
    }
}

// Events mean nothing where only keys are asked for: a click or a paste is passed over.
KeyCode ReadKeyCode() {
    for (;;)
        if (const KeyCode key = ReadKeyOrEvent(); key != keys::kEvent) return key;
}

bool IsClick(const console::InputEvent& event) {
    return event.kind == console::InputEvent::Kind::kMouse &&
           event.mouse.action == console::MouseAction::kPress && event.mouse.button == 0 &&
           !event.mouse.shift;
}

bool EditLine(std::string& text, std::string_view allowed, int maxLength) {
    // The input line holds at most 79 characters; a longer text would run off the line.
    if (text.size() > static_cast<std::size_t>(kMaxTextLength)) text.resize(kMaxTextLength);
    maxLength = std::min(maxLength, kMaxTextLength);

    bool insert = true;
    ShowEditCursor(insert);
    int pos = static_cast<int>(text.size()) + 1;
    screen::SetColor(15);

    bool cancelled = false;
    for (bool done = false; !done;) {
        DrawEditedLine(text, pos);
        const KeyCode key = ReadKeyOrEvent();
        const int length = static_cast<int>(text.size());
        switch (key) {
            case keys::kEvent:
                // A paste is typed as far as its first line goes; clicks wait.
                if (console::LastEvent().kind == console::InputEvent::Kind::kPaste)
                    TypePaste(text, pos, insert, allowed, maxLength, console::LastEvent().paste);
                break;
            case keys::kHome:
                pos = 1;
                break;
            case keys::kEnd:
                pos = length + 1;
                break;
            case keys::kIns:
                insert = !insert;
                ShowEditCursor(insert);
                break;
            case keys::kLeft:
                if (pos > 1) --pos;
                break;
            case keys::kRight:
                if (pos <= length) ++pos;
                break;
            case keys::kBackspace:
                if (pos > 1) {
                    text.erase(static_cast<std::size_t>(pos - 2), 1);
                    --pos;
                }
                break;
            case keys::kDel:
                if (pos <= length) text.erase(static_cast<std::size_t>(pos - 1), 1);
                break;
            case keys::kEnter:
            case keys::kUp:
            case keys::kDown:
                done = true;
                break;
            case keys::kEsc:
                text.clear();
                cancelled = true;
                done = true;
                break;
            default:
                TypeCharacter(text, pos, insert, allowed, maxLength, key);
                break;
        }
    }

    screen::ClearInputLine();
    ShowEditCursor(false);
    SetCursorShape(screenHelpers.hiddenCursor);
    return !cancelled;
}

bool AskYesNo(char& answer, std::string_view question) {
    SetCursorShape(screenHelpers.normalCursor);
    std::string prompt(question);
    prompt += ' ';
    screen::ShowPrompt(prompt);
    for (;;) {
        const KeyCode key = core::UpperCaseLetter(ReadKeyCode());
        answer = static_cast<char>(key == 'J' ? 'Y' : key);
        if (key == keys::kEsc) {
            SetCursorShape(screenHelpers.hiddenCursor);
            return false;
        }
        if (answer == 'N' || answer == 'Y') break;
    }
    SetCursorShape(screenHelpers.hiddenCursor);
    return true;
}

int ChooseMenuLetter(std::string_view menuText, std::string_view letters) {
    console::PlaceCursor(1, screen::PromptLineRow());
    console::ClearToLineEnd();
    // The capitals stand out as the letters that choose an item.
    for (const char ch : menuText) {
        screen::SetColor(ch >= 'A' && ch <= 'Z' ? 31 : 15);
        console::WriteText(std::string_view(&ch, 1));
    }
    console::PlaceCursor(1, screen::InputLineRow());

    int choice = 0;
    for (;;) {
        KeyCode key = ReadKeyOrEvent();
        if (key == keys::kEvent) key = ClickedMenuLetter(menuText, console::LastEvent());
        key = core::UpperCaseLetter(key);
        if (key == keys::kEsc) break;
        const auto at = letters.find(static_cast<char>(key));
        if (at != std::string_view::npos) {
            choice = static_cast<int>(at) + 1;
            break;
        }
    }
    screen::ClearInputLine();
    return choice;
}

}  // namespace input
