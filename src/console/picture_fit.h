#pragma once
// A one-bit picture fitted to a terminal: whole scale factors for pixel-exact display, and the
// reduction of a picture too large for the room it gets, so that no lit pixel is lost.

#include <cstdint>
#include <vector>

namespace console {

namespace terminal_graphics {

// A one-bit picture as packed rows: most significant bit first, (width + 7) / 8 bytes a row,
// 1 a lit pixel.
struct PictureView {
    const std::uint8_t* rows = nullptr;
    int width = 0, height = 0;
};

struct Picture {
    std::vector<std::uint8_t> rows;
    int width = 0, height = 0;
    PictureView View() const { return {rows.data(), width, height}; }
};

inline int RowBytes(int width) {
    return (width + 7) / 8;
}
inline bool Lit(const PictureView& picture, int x, int y) {
    return (picture.rows[static_cast<std::size_t>(y) * RowBytes(picture.width) + x / 8] &
            (0x80 >> (x % 8))) != 0;
}

// How tall a pixel of a picture of this size shows compared to its width: the graphics
// boards' pixels are not square (720 x 344: 1.3; 560 x 256: 2); any other picture has square
// pixels.
double PixelShape(int width, int height);

struct Scale {
    int x = 0, y = 0;  // 0 when the picture does not fit even at its own size
};

// The whole factors that fit a width x height picture into roomWidth x roomHeight pixels,
// with the height rounded up to a multiple of heightUnit, and whose ratio y / x comes closest
// to shape; of equally close ones the largest.
Scale ChooseScale(int width, int height, double shape, int roomWidth, int roomHeight,
                  int heightUnit = 1);

// The picture reduced to width x height (each no larger than the picture's): source pixel
// (x, y) falls on (x * width / picture.width, y * height / picture.height), and a pixel of the
// result is lit when any pixel falling on it is.
Picture Reduce(const PictureView& picture, int width, int height);

// The picture enlarged by whole factors: every pixel becomes a scaleX x scaleY block.
Picture Enlarge(const PictureView& picture, int scaleX, int scaleY);

// The width x height pixels of the picture from (x, y) on, all inside it.
Picture Crop(const PictureView& picture, int x, int y, int width, int height);

// Every pixel of the rectangle (clipped to the picture) lit or unlit.
void Fill(Picture& picture, int x, int y, int width, int height, bool lit);

}  // namespace terminal_graphics

}  // namespace console
