#include "console/shown_text.h"

#include "console/cp865.h"

namespace console {

std::string ShownText(std::string_view utf8) {
    std::string shown;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = cp865::DecodeUtf8(utf8, i);
        // Malformed sequences decode as U+FFFD (overlong ones as what they spell).
        const bool unsafe = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD ||
                            (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
        if (unsafe)
            shown += '?';
        else
            shown.append(utf8.substr(start, i - start));
    }
    return shown;
}

}  // namespace console
