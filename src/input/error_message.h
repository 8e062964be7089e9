#pragma once
// The standard error message: a beep, the message blinking on the input line with the request
// to press a key, and a wait for that key.

#include <string_view>

namespace input {

void ShowError(std::string_view message);

}  // namespace input
