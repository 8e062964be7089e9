#pragma once
// Small decoders of the picture formats sent to terminals, written from the protocols alone,
// so that tests can turn encoder output back into pixels.

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace picture_decoders
