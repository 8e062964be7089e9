// Braille encoding of one-bit pictures, a packed byte (8 pixels, 4 characters) at a time.
#include "console/braille_encoder.h"

namespace console {

namespace terminal_graphics {

namespace {

// The dots of a left/right pixel pair (bit 1 left, bit 0 right) in row dy of a block.
constexpr std::uint8_t kPairDots[4][4] = {
    {0, 0x08, 0x01, 0x09},
    {0, 0x10, 0x02, 0x12},
    {0, 0x20, 0x04, 0x24},
    {0, 0x80, 0x40, 0xC0},
};

}  // namespace

BrailleCells EncodeBraille(const PictureView& picture) {
    BrailleCells cells;
    cells.columnCount = (picture.width + 1) / 2;
    cells.rowCount = (picture.height + 3) / 4;
    cells.masks.assign(static_cast<std::size_t>(cells.columnCount) * cells.rowCount, 0);
    const int rowBytes = RowBytes(picture.width);
    // Bits past the width are not pixels.
    const int tail = picture.width % 8;
    const auto lastMask = static_cast<std::uint8_t>(tail == 0 ? 0xFF : 0xFF << (8 - tail));
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.rows + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out =
            cells.masks.data() + static_cast<std::size_t>(y / 4) * cells.columnCount;
        const std::uint8_t(&dots)[4] = kPairDots[y % 4];
        for (int byte = 0; byte < rowBytes; ++byte) {
            std::uint8_t bits = in[byte];
            if (byte == rowBytes - 1) bits &= lastMask;
            if (bits == 0) continue;
            for (int k = 0; k < 4; ++k) {
                const int column = byte * 4 + k;
                if (column >= cells.columnCount) break;
                out[column] |= dots[(bits >> (6 - 2 * k)) & 3];
            }
        }
    }
    return cells;
}

void AppendBrailleUtf8(std::uint8_t mask, std::string& out) {
    out += static_cast<char>(0xE2);
    out += static_cast<char>(0xA0 + (mask >> 6));
    out += static_cast<char>(0x80 + (mask & 0x3F));
}

}  // namespace terminal_graphics

}  // namespace console
