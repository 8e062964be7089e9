#pragma once
// A one-bit picture as a sixel image, every pixel enlarged to a scaleX x scaleY block. Every
// pixel of the image is painted (unlit black, lit white), so it covers whatever was under it
// without relying on how a terminal fills a background.

#include <string>

#include "console/picture_fit.h"

namespace console {

namespace terminal_graphics {

// The whole device control string, from ESC P to ESC \; empty for an empty picture.
std::string EncodeSixel(const PictureView& picture, int scaleX, int scaleY);

}  // namespace terminal_graphics

}  // namespace console
