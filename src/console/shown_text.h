#pragma once
// Words from the command line and file names, made safe to print on a terminal.

#include <string>
#include <string_view>

namespace console {

// The UTF-8 text with every control character (C0, DEL and C1) and every malformed sequence as
// '?', so that nothing in it can act on the terminal; other characters stay as they are.
std::string ShownText(std::string_view utf8);

}  // namespace console
