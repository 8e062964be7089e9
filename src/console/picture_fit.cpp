// Scale factors and reduction for showing a one-bit picture in a terminal.
#include "console/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace console {

namespace terminal_graphics {

// Fits one-bit pictures to a terminal. PixelShape gives how tall a pixel is for its width,
// ChooseScale looks for whole-number block sizes near that shape, and Reduce, Enlarge and Crop
// build new pictures while Fill changes one in place. Rows start on a byte boundary and hold eight
// pixels per byte, the leftmost in the highest bit. Each function that writes pixels leaves the
// unused bits at a row's end unlit.
double PixelShape(int width, int height) {
    if (width == 720 && height == 344) return 1.3;
    if (width == 560 && height == 256) return 2.0;
    return 1.0;
}

// Tries every pair of factors that fits and keeps the one whose y/x is nearest to shape, the
// larger one on a tie. For 560 x 256 with shape 2, room 1200 x 1100 and unit 16, {1, 2} and {2, 4}
// both match exactly, and {2, 4} wins.
Scale ChooseScale(int width, int height, double shape, int roomWidth, int roomHeight,
                  int heightUnit) {
    Scale best;
    if (width <= 0 || height <= 0 || heightUnit <= 0) return best;
    double bestDistance = 0;
    for (int x = 1; static_cast<long long>(x) * width <= roomWidth; ++x) {
        for (int y = 1;; ++y) {
            // Rounds the height up to whole units: 344 with a unit of 16 takes 352, and that must
            // fit the room.
            const long long shownHeight =
                (static_cast<long long>(y) * height + heightUnit - 1) / heightUnit * heightUnit;
            if (shownHeight > roomHeight) break;
            // The logarithm makes twice too tall count the same as twice too flat.
            const double distance = std::fabs(std::log(static_cast<double>(y) / x / shape));
            // best.x is 0 until something fits. The 1e-9 margin keeps rounding noise from deciding
            // between equal distances.
            const bool closer = best.x == 0 || distance < bestDistance - 1e-9;
            const bool asCloseAndLarger = best.x != 0 &&
                                          std::fabs(distance - bestDistance) <= 1e-9 &&
                                          x * y > best.x * best.y;
            if (closer || asCloseAndLarger) {
                best = {x, y};
                bestDistance = distance;
            }
        }
    }
    return best;
}

namespace {

// A picture of the size with no pixel lit.
Picture Unlit(int width, int height) {
    Picture result;
    result.width = width;
    result.height = height;
    result.rows.assign(static_cast<std::size_t>(RowBytes(width)) * height, 0);
    return result;
}

}  // namespace

Picture Reduce(const PictureView& picture, int width, int height) {
    Picture result = Unlit(width, height);
    const int inBytes = RowBytes(picture.width);
    const int outBytes = RowBytes(width);
    // Every lit pixel lights the target pixel it falls into, and nothing clears it again, so thin
    // lines survive the reduction.
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.rows + static_cast<std::size_t>(y) * inBytes;
        std::uint8_t* out =
            result.rows.data() +
            static_cast<std::size_t>(static_cast<long long>(y) * height / picture.height) *
                outBytes;
        for (int byte = 0; byte < inBytes; ++byte) {
            if (in[byte] == 0) continue;
            for (int bit = 0; bit < 8; ++bit) {
                if (!(in[byte] & (0x80 >> bit))) continue;
                const int x = byte * 8 + bit;
                // Bits past the width are padding; without this stop tx could reach width and land
                // outside the row.
                if (x >= picture.width) break;
                // The product is taken in long long against overflow. From 720 to 80 columns, x
                // 719 maps to 79, the last one.
                const int tx = static_cast<int>(static_cast<long long>(x) * width / picture.width);
                out[tx / 8] |= static_cast<std::uint8_t>(0x80 >> (tx % 8));
            }
        }
    }
    return result;
}

Picture Enlarge(const PictureView& picture, int scaleX, int scaleY) {
    Picture result;
    result.width = picture.width * scaleX;
    result.height = picture.height * scaleY;
    const int inBytes = RowBytes(picture.width);
    const int outBytes = RowBytes(result.width);
    result.rows.assign(static_cast<std::size_t>(outBytes) * result.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.rows + static_cast<std::size_t>(y) * inBytes;
        std::uint8_t* out = result.rows.data() + static_cast<std::size_t>(y) * scaleY * outBytes;
        // With scaleX 1 both rows have the same length in bytes.
        if (scaleX == 1) {
            std::memcpy(out, in, static_cast<std::size_t>(inBytes));
        } else {
            for (int x = 0; x < picture.width; ++x) {
                if (!(in[x / 8] & (0x80 >> (x % 8)))) continue;
                // Pixel 3 at scaleX 3 covers columns 9 to 11, which is mask 0x70 in byte 1.
                for (int k = x * scaleX; k < (x + 1) * scaleX; ++k)
                    out[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
            }
        }
        // Bits past the width stay clear: the last byte of a row is masked.
        if (result.width % 8 != 0)
            out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - result.width % 8));
        // The row is finished and masked once, then repeated, so the copies need no masking of
        // their own.
        for (int k = 1; k < scaleY; ++k)
            std::memcpy(out + static_cast<std::size_t>(k) * outBytes, out,
                        static_cast<std::size_t>(outBytes));
    }
    return result;
}

// Nothing is clipped here, unlike in Fill: the caller must keep the rectangle inside the picture.
Picture Crop(const PictureView& picture, int x, int y, int width, int height) {
    Picture result = Unlit(width, height);
    const int inBytes = RowBytes(picture.width);
    const int outBytes = RowBytes(width);
    const int shift = x % 8;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* in = picture.rows + static_cast<std::size_t>(y + r) * inBytes + x / 8;
        std::uint8_t* out = result.rows.data() + static_cast<std::size_t>(r) * outBytes;
        // Each byte of the result from the two source bytes it straddles.
        const int available = inBytes - x / 8;
        for (int b = 0; b < outBytes; ++b) {
            // Both bytes form a 16-bit value, and the cast drops the pixels left of x. With shift
            // 3, 0x1F and 0xE0 make 0x1FE0, and moved right by 5 that gives 0xFF.
            unsigned value = static_cast<unsigned>(in[b]) << 8;
            // At the row's end there is no second byte; zeros stand in rather than a read beyond
            // the row.
            if (b + 1 < available) value |= in[b + 1];
            out[b] = static_cast<std::uint8_t>(value >> (8 - shift));
        }
        // Clears source pixels to the right of the cropped area that came along in the last byte.
        if (width % 8 != 0) out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    }
    return result;
}

void Fill(Picture& picture, int x, int y, int width, int height, bool lit) {
    // Clipping allows a rectangle partly or wholly outside: x -2 with width 5 fills columns 0 to
    // 2, and one fully outside leaves the loops nothing to do.
    const int x0 = std::max(x, 0), x1 = std::min(x + width, picture.width);
    const int y0 = std::max(y, 0), y1 = std::min(y + height, picture.height);
    const int rowBytes = RowBytes(picture.width);
    for (int r = y0; r < y1; ++r) {
        std::uint8_t* row = picture.rows.data() + static_cast<std::size_t>(r) * rowBytes;
        for (int c = x0; c < x1; ++c) {
            const auto mask = static_cast<std::uint8_t>(0x80 >> (c % 8));
            if (lit)
                row[c / 8] |= mask;
            else
                row[c / 8] &= static_cast<std::uint8_t>(~mask);
        }
    }
}

}  // namespace terminal_graphics

}  // namespace console
