/*
 * Pads a message so that its key hint starts in a fixed column, and shows a finished line in a
 * window that lives only for one key press.
 */
#include "graphs/graph_message.h"

#include <algorithm>

#include "graphs/graph_settings.h"
#include "kit/kit_keys.h"
#include "kit/windows.h"

namespace graphs {

namespace {

constexpr int kLeft = 10, kTop = 10, kBottom = 11;
constexpr std::size_t kMessageColumns = 29;  // where "<RETURN> " starts, less the two blanks
constexpr std::size_t kLeastGap = 4;
constexpr std::string_view kReturnHint = "<RETURN> ";

}  // namespace

void ShowGraphMessage(std::string_view line) {
    const std::string_view lines[] = {line};
    kit::KitWindow* window = nullptr;
    kit::DefineTextWindowWithLines(window, kLeft, kLeft + static_cast<int>(line.size()), kTop,
                                   kBottom, lines);
    kit::OpenWindow(window);
    kit::ShowWindowLines();
    kit::ReadKitKey();
    kit::CloseWindow(window);
    // The pointer is null until a chart window has been defined, so a message can also be shown
    // before that.
    if (chartWindow != nullptr) kit::OpenWindow(chartWindow);
}

std::string GraphMessageLine(std::string_view message) {
    std::string line = "  ";
    line += message;
    // A 10-character message makes 12 characters and gets 19 blanks, so the hint follows 31
    // characters; beyond 25 characters the four-blank gap pushes it right.
    line.append(std::max(kMessageColumns + 2, line.size() + kLeastGap) - line.size(), ' ');
    line += kReturnHint;
    return line;
}

}  // namespace graphs
