// Sixel encoding of one-bit pictures, written here rather than taken from libsixel: libsixel
// 1.10 puts an image of fewer than 6 rows one band too low, and for a 1440 x 1032 picture it
// took twice the bytes (by default) or five times the time (at its smallest output) of this.
// Each band of 6 rows is painted black in one repeated character, then the lit pixels are
// painted white over it from the band's start, with repeats for runs. The 6 rows of a band are
// turned into sixel values 8 columns at a time: kSpread puts the bits of a byte into the 8
// bytes of a word, so that adding the rows' spread words, each shifted by its row in the band,
// gives 8 sixel values at once.
#include "console/sixel_encoder.h"

#include <array>
#include <cstdint>

namespace console {

namespace terminal_graphics {

namespace {

constexpr std::array<std::uint64_t, 256> MakeSpread() {
    std::array<std::uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int bit = 0; bit < 8; ++bit)
            if (b & (0x80 >> bit)) table[b] |= std::uint64_t{1} << (8 * bit);
    return table;
}
constexpr std::array<std::uint64_t, 256> kSpread = MakeSpread();

void AppendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

void AppendRun(std::string& out, char c, int count) {
    if (count >= 4) {
        out += '!';
        AppendNumber(out, count);
        out += c;
    } else {
        out.append(static_cast<std::size_t>(count), c);
    }
}

}  // namespace

std::string EncodeSixel(const PictureView& source, int scaleX, int scaleY) {
    std::string out;
    if (source.width <= 0 || source.height <= 0 || scaleX <= 0 || scaleY <= 0) return out;
    Picture enlarged;
    PictureView picture = source;
    if (scaleX != 1 || scaleY != 1) {
        enlarged = Enlarge(source, scaleX, scaleY);
        picture = enlarged.View();
    }
    const int width = picture.width, height = picture.height;
    const int rowBytes = RowBytes(width);
    out.reserve(static_cast<std::size_t>(width) * ((height + 5) / 6) / 2 + 64);
    // Square pixels; pixels left unpainted would stay as they were (none are).
    out += "\033P0;1;0q\"1;1;";
    AppendNumber(out, width);
    out += ';';
    AppendNumber(out, height);
    out += "#0;2;0;0;0#1;2;100;100;100";

    std::vector<char> values(static_cast<std::size_t>(rowBytes) * 8);
    for (int top = 0; top < height; top += 6) {
        const int rows = height - top < 6 ? height - top : 6;
        if (top > 0) out += '-';
        out += "#0";
        AppendRun(out, static_cast<char>(0x3F + (1 << rows) - 1), width);
        bool any = false;
        for (int byte = 0; byte < rowBytes; ++byte) {
            std::uint64_t word = 0;
            for (int k = 0; k < rows; ++k) {
                std::uint8_t bits =
                    picture.rows[static_cast<std::size_t>(top + k) * rowBytes + byte];
                if (byte == rowBytes - 1 && width % 8 != 0)
                    bits &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
                word += kSpread[bits] << k;
            }
            any = any || word != 0;
            for (int bit = 0; bit < 8; ++bit)
                values[static_cast<std::size_t>(byte) * 8 + bit] =
                    static_cast<char>(0x3F + ((word >> (8 * bit)) & 0x3F));
        }
        if (!any) continue;
        out += "$#1";
        // Trailing blank columns need not be sent: the next band starts at the left anyway.
        int end = width;
        while (end > 0 && values[static_cast<std::size_t>(end) - 1] == 0x3F) --end;
        for (int x = 0; x < end;) {
            const char c = values[static_cast<std::size_t>(x)];
            int run = 1;
            while (x + run < end && values[static_cast<std::size_t>(x + run)] == c) ++run;
            AppendRun(out, c, run);
            x += run;
        }
    }
    out += "\033\\";
    return out;
}

}  // namespace terminal_graphics

}  // namespace console
