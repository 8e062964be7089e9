/*
 * A single left-to-right pass takes the sign and base, then accumulates digits and gives up at the
 * first character that is no digit of that base.
 */
#include "core/whole_number.h"

namespace core {

std::optional<int> ParseWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked per digit so that long input cannot overflow value; 32768 itself must pass here
        // because "-32768" is valid.
        if (value > 32768) return std::nullopt;
    }
    if (negative) value = -value;
    // Only an unsigned or "+" 32768 is still too large here.
    if (value > 32767) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace core
