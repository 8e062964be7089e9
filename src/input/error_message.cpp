#include "input/error_message.h"

#include <string>

#include "console/console.h"
#include "console/cp865.h"
#include "input/key_reader.h"
#include "screen/screen_helpers.h"

namespace input {

using console::operator""_cp;

void ShowError(std::string_view message) {
    console::StartTone(1000);
    console::WaitMilliseconds(500);
    console::StopTone();
    std::string line(message);
    line += "  ";
    line += "Tryk på en tast for at fortsætte."_cp;
    screen::SetColor(140);
    screen::WriteAt(line, 1, screen::InputLineRow());
    console::PlaceCursor(static_cast<int>(message.size()) + 36, screen::InputLineRow());
    ReadKeyCode();  // any key; an extended key arrives as one code and is consumed whole
    screen::ClearInputLine();
}

}  // namespace input
