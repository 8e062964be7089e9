// Stand-in until the key reader and line editor land.
#include "input/key_reader.h"

#include "console/console.h"

KeyCode ReadKeyCode() {
    for (;;) {
        std::uint8_t c = console::ReadRawKey();
        if (c != 0) return c;
        std::uint8_t s = console::ReadRawKey();
        if (s < 128) return static_cast<KeyCode>(128 + s);
    }
}
bool EditLine(std::string& text, std::string_view, int) {
    text.clear();
    return false;
}
bool AskYesNo(char& answer, std::string_view) {
    answer = 'N';
    return false;
}
int ChooseMenuLetter(std::string_view, std::string_view) { return 0; }
