#pragma once
// A message of the graph program in a framed text window over the chart, until a key is pressed.

#include <string>
#include <string_view>

namespace graphs {

// Shows the line (code page 865) in a framed window from text column 10, rows 10 to 11, as
// wide as the line, reads one key, closes the window and makes the chart window active again.
void ShowGraphMessage(std::string_view line);
// The line for a message: two blanks, the message, blanks, "<RETURN> ".
std::string GraphMessageLine(std::string_view message);

}  // namespace graphs
