// Kitty graphics encoding: the enlarged picture as a one-bit grey PNG through libpng (rows
// unfiltered, fastest compression: a two-colour picture compresses well either way), then in
// base64 chunks of at most 4096 bytes.
#include "console/kitty_encoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace console {

namespace terminal_graphics {

namespace {

// Turns a picture into kitty escape sequences in stages. EncodePng enlarges the picture and has
// WritePng produce the PNG, Chunks turns that into base64 and wraps it, and EncodeKitty and
// EncodeKittyPart differ only in the control keys and scale they pass. AppendPng receives libpng's
// output piece by piece and finds the target string through the io pointer. Failure travels as an
// empty string through every stage.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}

// Given a null flush function, libpng may use its own, which takes the io pointer for a FILE; here
// it is a std::string.
void FlushNothing(png_structp) {}

// The whole PNG write, apart from the code that owns C++ objects, since libpng reports
// failures by longjmp.
bool WritePng(const Picture& picture, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in a later libpng call jumps back here with a nonzero value. png and info are not
    // changed between here and such a jump, so both can still be destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPng, FlushNothing);
    // At depth 1 a PNG row packs eight pixels to a byte, leftmost in the highest bit, as Picture
    // does, so rows pass unconverted.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_write_info(png, info);
    const int rowBytes = RowBytes(picture.width);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.rows.data() +
                                                 static_cast<std::size_t>(y) * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string EncodePng(const PictureView& picture, int scaleX, int scaleY) {
    std::string out;
    if (picture.width <= 0 || picture.height <= 0 || scaleX <= 0 || scaleY <= 0) return out;
    const Picture shown = Enlarge(picture, scaleX, scaleY);
    // AppendPng may already have delivered part of a file before the failure; clearing it keeps
    // empty as the sign of failure.
    if (!WritePng(shown, out)) out.clear();
    return out;
}

void AppendBase64(std::string_view bytes, std::string& out) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Three bytes make four digits: "Man" gives "TWFu". The casts to unsigned char keep bytes from
    // 0x80 up from spreading their sign bit over the others.
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[value >> 18];
        out += kDigits[(value >> 12) & 63];
        out += kDigits[(value >> 6) & 63];
        out += kDigits[value & 63];
    }
    // One or two bytes left over are padded with zero bits and '=': "M" gives "TQ==".
    if (i < bytes.size()) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[value >> 18];
        out += kDigits[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        out += '=';
    }
}

namespace {

// The PNG in base64 chunks of at most 4096 bytes, the first with the control keys.
std::string Chunks(const std::string& png, const std::string& keys) {
    if (png.empty()) return {};
    std::string data;
    data.reserve((png.size() + 2) / 3 * 4);
    AppendBase64(png, data);
    // A multiple of 4, so that no chunk splits a base64 group.
    constexpr std::size_t kChunk = 4096;
    std::string out;
    out.reserve(data.size() + data.size() / kChunk * 16 + 64);
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        const bool last = at + kChunk >= data.size();
        out += "\033_G";
        // Later chunks carry only m. With 5000 digits the first chunk holds 4096 and says m=1, the
        // second holds 904 and says m=0.
        if (at == 0) out += keys;
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, kChunk);
        out += "\033\\";
    }
    return out;
}

}  // namespace

std::string EncodeKitty(const PictureView& picture, int scaleX, int scaleY, int imageId, int z) {
    std::string keys = "a=T,f=100,C=1,q=2,";
    if (imageId != 0) keys += "i=" + std::to_string(imageId) + ",";
    if (z != 0) keys += "z=" + std::to_string(z) + ",";
    return Chunks(EncodePng(picture, scaleX, scaleY), keys);
}

std::string EncodeKittyPart(const PictureView& picture, int imageId, int x, int y) {
    // Frame 1 is the image itself: the part replaces its pixels there.
    const std::string keys = "a=f,i=" + std::to_string(imageId) + ",r=1,x=" + std::to_string(x) +
                             ",y=" + std::to_string(y) + ",f=100,q=2,";
    // At scale 1, x, y and the part's size count pixels of the image as sent, after any enlarging.
    return Chunks(EncodePng(picture, 1, 1), keys);
}

}  // namespace terminal_graphics

}  // namespace console
