#pragma once
// Small decoders of the picture formats sent to terminals, written from the protocols alone,
// so that tests can turn encoder output back into pixels.

#include <string>
#include <string_view>
#include <vector>

namespace console {

namespace picture_decoders {

struct Pixels {
    int width = 0, height = 0;
    std::vector<char> lit;  // row after row, 1 lit
    bool At(int x, int y) const { return lit[static_cast<std::size_t>(y) * width + x] != 0; }
};

// A sixel device control string. The raster attributes give the size; a pixel is lit when it
// was painted in a colour brighter than half of full. Fails (with why) on anything the
// protocol does not allow, on a lit pixel outside the raster, or when the image is not opaque.
bool DecodeSixel(std::string_view bytes, Pixels& pixels, std::string& why);

// Kitty graphics commands that transmit and show one PNG (a=T, f=100) in chunks; the PNG is
// decoded for one-bit grey. Fails (with why) on a malformed chunk sequence, base64 or PNG.
bool DecodeKitty(std::string_view bytes, Pixels& pixels, std::string& why);

// What a terminal's image layer shows after some of its output: sixel images painted at the
// cursor's cell (set by ESC [ row ; column H, saved by ESC 7 and restored by ESC 8), a kitty
// image shown (a=T) at the cursor, its parts (a=f) put at their x and y, and a delete (a=d)
// taking everything away. The canvas grows to hold what is painted. Fails (with why) on an
// image that does not decode.
struct Canvas {
    int cellWidth = 0, cellHeight = 0;
    Pixels pixels;
};
bool ApplyOutput(std::string_view output, Canvas& canvas, std::string& why);

}  // namespace picture_decoders

}  // namespace console
