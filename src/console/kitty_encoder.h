#pragma once
// A one-bit picture for the kitty graphics protocol: a one-bit grey PNG (lit pixels white),
// every pixel enlarged to a scaleX x scaleY block, sent in base64 chunks at the cursor.

#include <string>
#include <string_view>

#include "console/picture_fit.h"

namespace console {

namespace terminal_graphics {

// The PNG file of the enlarged picture; empty when encoding failed.
std::string EncodePng(const PictureView& picture, int scaleX, int scaleY);

// The escape sequences that transmit and show the picture at the cursor without moving it and
// without answers, with the image id when it is not 0 and at the z-index when that is not 0;
// empty when encoding failed.
std::string EncodeKitty(const PictureView& picture, int scaleX, int scaleY, int imageId = 0,
                        int z = 0);

// Below the text of its cells, over their backgrounds: the z-index of a picture that has the
// backgrounds of its text cells painted in.
inline constexpr int kKittyBelowText = -1;

// The escape sequences that put the picture into the image with the id shown before, its top
// left at pixel (x, y) of the image, without answers; empty when encoding failed.
std::string EncodeKittyPart(const PictureView& picture, int imageId, int x, int y);

// Deletes every image shown.
inline constexpr std::string_view kKittyDeleteAll = "\033_Ga=d,d=A,q=2\033\\";

void AppendBase64(std::string_view bytes, std::string& out);

}  // namespace terminal_graphics

}  // namespace console
