/*
 * Builds fixed-width text from blanks, with ColumnHeader taking its letters and width from the
 * sheet.
 */
#include "core/text_padding.h"

#include <algorithm>

#include "core/sheet.h"

namespace core {

std::string PadRight(std::string_view text, int width) {
    if (width <= 0) return {};
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

std::string Spaces(int count) {
    // Without the clamp a negative count would turn into a huge unsigned size.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string IntToText(unsigned value, int minimumWidth) {
    return PadLeft(std::to_string(value), minimumWidth);
}

std::string PadLeft(std::string_view text, int width) {
    std::string s(text);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string ColumnHeader(int column) {
    std::string name = ColumnName(column);
    int w = ColumnWidth(column);
    // An odd blank goes to the right: "A" in a width of 10 gets 4 blanks before and 5 after.
    int left = std::max((w - static_cast<int>(name.size())) / 2, 0);
    return PadRight(Spaces(left) + name, w);
}

}  // namespace core
