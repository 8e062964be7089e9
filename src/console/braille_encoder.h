#pragma once
// A one-bit picture as Unicode braille: each character U+2800 + mask shows 2 x 4 pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "console/picture_fit.h"

namespace console {

namespace terminal_graphics {

struct BrailleCells {
    int columnCount = 0, rowCount = 0;
    std::vector<std::uint8_t> masks;  // row after row; 0 is the blank braille character
    std::uint8_t At(int column, int row) const {
        return masks[static_cast<std::size_t>(row) * columnCount + column];
    }
};

// The braille characters of a picture: (width + 1) / 2 columns, (height + 3) / 4 rows.
// Pixel (x, y) of a character's block sets the dot bit 0x01, 0x02, 0x04 down the left
// column, 0x08, 0x10, 0x20 down the right, 0x40 and 0x80 for the bottom pair.
BrailleCells EncodeBraille(const PictureView& picture);

inline char32_t BrailleCharacter(std::uint8_t mask) {
    return U'\u2800' + mask;
}
// The UTF-8 bytes of U+2800 + mask.
void AppendBrailleUtf8(std::uint8_t mask, std::string& out);

}  // namespace terminal_graphics

}  // namespace console
