/*
 * Turns sixel and kitty terminal output back into lit and unlit pixels, strictly enough that
 * malformed encoder output is rejected with a reason. Sixel data is painted directly from its
 * bytes; kitty chunks are checked and joined, then go through base64 and PNG decoding. ApplyOutput
 * walks a longer stream, follows the cursor and pastes the decoded images onto a canvas that lasts
 * between calls. Failure is reported by returning false with the reason in why, and the pixels may
 * then be partly filled in, so callers must test the result before using them.
 */
#include "console/picture_decoders.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace console {

namespace picture_decoders {

namespace {

// Returns false so that a caller can record the reason and leave in one statement. The text in why
// has meaning only after a failure, since success does not clear it.
bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// Reads digits from position i and leaves i on the first byte that is not one. With no digits the
// result is 0 and i stays put, so an omitted parameter reads as 0. For "12;5" from 0 it returns 12
// with i at 2.
int Number(std::string_view s, std::size_t& i) {
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0');
    return value;
}

}  // namespace

bool DecodeSixel(std::string_view s, Pixels& pixels, std::string& why) {
    if (s.substr(0, 2) != "\033P") return Fail(why, "no DCS");
    std::size_t i = 2;
    int params[3] = {0, 0, 0};
    // Takes up to three parameters and stops early at the q, so "0;1q" sets params[1] to 1 and
    // leaves the third at 0. A fourth parameter or a foreign byte is caught by the check for q
    // below.
    for (int k = 0; k < 3 && i < s.size() && s[i] != 'q'; ++k) {
        params[k] = Number(s, i);
        if (i < s.size() && s[i] == ';') ++i;
    }
    if (i >= s.size() || s[i] != 'q') return Fail(why, "no q");
    const bool transparent = params[1] == 1;  // unpainted pixels show what was there
    ++i;
    std::map<int, bool> bright;  // colour register -> lit
    int colour = 0;
    int x = 0, band = 0;
    // Three states are needed because a dark painted pixel and an untouched one look alike in the
    // result but differ when the image is transparent.
    std::vector<int> painted;  // -1 never painted, else lit 0/1
    bool sized = false;
    // Paints a column of six pixels count times and moves x along. The lowest bit is the top
    // pixel, so bit 3 in band 2 is row 2 * 6 + 3 = 15. Clear bits leave earlier paint in place,
    // which lets several colours be laid over one band.
    auto paint = [&](int value, int count) -> bool {
        for (int c = 0; c < count; ++c, ++x) {
            for (int bit = 0; bit < 6; ++bit) {
                if (!(value & (1 << bit))) continue;
                const int y = band * 6 + bit;
                // A register that was never defined counts as dark.
                const bool on = bright.count(colour) ? bright[colour] : false;
                // Bands are six rows high, so the last may reach below the image: 343 rows take 58
                // bands, or 348 rows. Dark paint there is ignored, but lit paint is an error. The
                // check also keeps the index below within painted.
                if (x >= pixels.width || y >= pixels.height) {
                    if (on) return Fail(why, "lit pixel outside the raster");
                    continue;
                }
                painted[static_cast<std::size_t>(y) * pixels.width + x] = on;
            }
        }
        return true;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\033') {
            // The terminator must be the last two bytes, so a caller with a longer stream has to
            // cut the sequence out first. The break leaves i on the ESC, which is how the check
            // after the loop tells a proper end from running out of input.
            if (s.substr(i) != "\033\\") return Fail(why, "bytes after the end");
            break;
        }
        if (c == '"') {
            ++i;
            int raster[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                raster[k] = Number(s, i);
                if (k < 3 && i < s.size() && s[i] == ';') ++i;
            }
            if (raster[0] != raster[1]) return Fail(why, "pixels not square");
            // The size has to be known before any data, because the width gives the row stride in
            // painted and the size bounds the paint.
            pixels.width = raster[2];
            pixels.height = raster[3];
            painted.assign(static_cast<std::size_t>(pixels.width) * pixels.height, -1);
            sized = true;
        } else if (c == '#') {
            // A colour command selects its register, and defines it too when more numbers follow:
            // "#1;2;100;100;100" makes register 1 bright and current, while "#1" just selects it.
            ++i;
            const int n = Number(s, i);
            if (i < s.size() && s[i] == ';') {
                ++i;
                const int system = Number(s, i);
                int rgb[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    if (i >= s.size() || s[i] != ';') return Fail(why, "short colour");
                    ++i;
                    rgb[k] = Number(s, i);
                }
                if (system != 2) return Fail(why, "not an RGB colour");
                // The components are percentages, and all three must exceed 50. Pure red is
                // therefore dark, and so is a grey of exactly 50.
                bright[n] = rgb[0] > 50 && rgb[1] > 50 && rgb[2] > 50;
            }
            colour = n;
        } else if (c == '!') {
            ++i;
            // For "!5~" the count is 5 and the data byte is 0x7E - 0x3F = 63, so five full columns
            // are painted. A count of 0 paints nothing.
            const int count = Number(s, i);
            if (i >= s.size() || s[i] < 0x3F || s[i] > 0x7E) return Fail(why, "bad repeat");
            if (!sized) return Fail(why, "data before the size");
            if (!paint(s[i] - 0x3F, count)) return false;
            ++i;
        } else if (c == '$') {
            // Back to the left edge of the same band, so another colour can be painted over it.
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++i;
        } else if (c >= 0x3F && c <= 0x7E) {
            if (!sized) return Fail(why, "data before the size");
            // A '?' has the value 0: it moves x one column on without painting.
            if (!paint(c - 0x3F, 1)) return false;
            ++i;
        } else {
            return Fail(why, std::string("unexpected byte ") + std::to_string(int{c}));
        }
    }
    if (i >= s.size()) return Fail(why, "no ST");
    pixels.lit.assign(painted.size(), 0);
    for (std::size_t k = 0; k < painted.size(); ++k) {
        // With the transparent setting, an untouched pixel would show whatever the terminal had
        // there, so the result would not be known from these bytes alone.
        if (painted[k] < 0 && transparent) return Fail(why, "a pixel left unpainted");
        pixels.lit[k] = painted[k] == 1;  // unpainted and opaque: the background, unlit
    }
    return true;
}

namespace {

// Appends the decoded bytes to out without clearing it. Line breaks and other foreign characters
// are errors, not skipped.
bool Base64(std::string_view text, std::string& out, std::string& why) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return Fail(why, "base64 length");
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            // Padding counts only in the last two places of the final group. Elsewhere '=' has no
            // digit value and fails, and so does a digit after padding, as in "TQ=A".
            if (text[i + k] == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else {
                v[k] = value(text[i + k]);
                if (v[k] < 0 || pad) return Fail(why, "base64 digit");
            }
        }
        // Four six-bit digits make 24 bits, and each '=' drops one byte from the end. "TQ==" gives
        // 19 << 18 | 16 << 12, whose top byte is 77, 'M'; the two padded bytes are not written.
        const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return true;
}

// Reads four bytes, highest first; the caller must make sure they exist. Going through unsigned
// char keeps bytes from 0x80 up from being sign-extended into the higher bits.
unsigned Be32(std::string_view s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 3]));
}

bool DecodePng(std::string_view png, Pixels& pixels, std::string& why) {
    if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return Fail(why, "signature");
    std::size_t at = 8;
    std::string compressed;
    bool ended = false;
    // A chunk has 12 bytes around its data: length, type and CRC, four each. Chunk types not
    // handled below are skipped once their CRC has matched.
    while (at + 12 <= png.size() && !ended) {
        const unsigned length = Be32(png, at);
        if (at + 12 + length > png.size()) return Fail(why, "chunk past the end");
        const std::string_view type = png.substr(at + 4, 4);
        const std::string_view data = png.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, hence the start at at + 4
        // and the size length + 4.
        const auto crc = crc32(crc32(0, nullptr, 0),
                               reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != Be32(png, at + 8 + length)) return Fail(why, "chunk CRC");
        if (type == "IHDR") {
            // The exact length makes the reads up to data[12] below valid.
            if (length != 13) return Fail(why, "IHDR length");
            pixels.width = static_cast<int>(Be32(data, 0));
            pixels.height = static_cast<int>(Be32(data, 4));
            if (data[8] != 1 || data[9] != 0 || data[12] != 0)
                return Fail(why, "not one-bit grey, not interlaced");
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream that may be cut anywhere, so they are
            // joined before inflating.
            compressed.append(data);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Requires IEND to be the last chunk, with no bytes after it.
    if (!ended || at != png.size()) return Fail(why, "no IEND at the end");
    const std::size_t rowBytes = (static_cast<std::size_t>(pixels.width) + 7) / 8;
    // In the inflated data a filter byte stands before each row. For 721 x 343, a row is 91 bytes
    // and the whole is 92 * 343 = 31556.
    std::string raw((rowBytes + 1) * pixels.height, '\0');
    // zlib reads this as the room available and writes back the size produced, so data too long
    // fails in uncompress and data too short fails in the comparison.
    uLongf rawLength = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                   reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
        rawLength != raw.size())
        return Fail(why, "inflate");
    // The row above the first one counts as zeros, as the PNG filters require.
    std::vector<unsigned char> previous(rowBytes, 0), row(rowBytes);
    pixels.lit.assign(static_cast<std::size_t>(pixels.width) * pixels.height, 0);
    for (int y = 0; y < pixels.height; ++y) {
        const unsigned char* in =
            reinterpret_cast<const unsigned char*>(raw.data()) + y * (rowBytes + 1);
        const int filter = in[0];
        for (std::size_t k = 0; k < rowBytes; ++k) {
            // The neighbours are the byte to the left, the one above and the one above left, all
            // already unfiltered. With one-bit pixels the filters work on whole bytes, so the left
            // neighbour is one byte back, not one pixel.
            const int a = k > 0 ? row[k - 1] : 0, b = previous[k], c = k > 0 ? previous[k - 1] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    // Picks the neighbour nearest to a + b - c, with ties going to a, then b. For
                    // a = 10, b = 20, c = 15 the estimate is 15, so c is taken.
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    return Fail(why, "filter type");
            }
            // The sum wraps at 256, as the filters require: 200 + 100 is stored as 44.
            row[k] = static_cast<unsigned char>(in[1 + k] + predicted);
        }
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of row[1]. Padding bits after the
        // last pixel are not read.
        for (int x = 0; x < pixels.width; ++x)
            pixels.lit[static_cast<std::size_t>(y) * pixels.width + x] =
                (row[x / 8] >> (7 - x % 8)) & 1;
        previous = row;
    }
    return true;
}

}  // namespace

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

// One kitty graphics command in its chunks, with the PNG it carries; the first chunk's keys.
bool DecodeKittyCommand(std::string_view s, Pixels& pixels, Keys& firstKeys, std::string& why) {
    // The base64 text of all chunks is gathered here and decoded once after the last one.
    std::string data;
    bool first = true, last = false;
    while (!s.empty()) {
        // A chunk with m=0 must end the input, so a caller with more output behind it has to cut
        // the command out first.
        if (last) return Fail(why, "bytes after the last chunk");
        if (s.substr(0, 3) != "\033_G") return Fail(why, "not a graphics command");
        const std::size_t end = s.find("\033\\");
        if (end == std::string_view::npos) return Fail(why, "no ST");
        const std::string_view command = s.substr(3, end - 3);
        s.remove_prefix(end + 2);
        const std::size_t semicolon = command.find(';');
        if (semicolon == std::string_view::npos) return Fail(why, "no payload");
        std::string_view control = command.substr(0, semicolon);
        const std::string_view payload = command.substr(semicolon + 1);
        if (payload.size() > 4096) return Fail(why, "chunk larger than 4096");
        Keys keys;
        while (!control.empty()) {
            const std::size_t comma = control.find(',');
            const std::string_view pair = control.substr(0, comma);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) return Fail(why, "key without value");
            keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
            // Must leave here after the last pair: npos + 1 is 0, so remove_prefix would take
            // nothing off and the loop would not end.
            if (comma == std::string_view::npos) break;
            control.remove_prefix(comma + 1);
        }
        if (first) {
            // Looking up a missing key adds it with an empty value, which then fails the
            // comparison.
            if ((keys["a"] != "T" && keys["a"] != "f") || keys["f"] != "100")
                return Fail(why, "not a=T or a=f, f=100");
            firstKeys = keys;
        } else if (keys.size() != 1) {
            return Fail(why, "a later chunk carries more than m");
        }
        // A later chunk has exactly one key by now, so this check proves that it is m. The size
        // has to be tested first, because this lookup would add a missing m and change the count.
        if (keys["m"] != "0" && keys["m"] != "1") return Fail(why, "no m");
        last = keys["m"] == "0";
        // Four base64 characters carry three whole bytes, so no byte is split between two chunks.
        if (!last && payload.size() % 4 != 0) return Fail(why, "chunk not whole base64 groups");
        data.append(payload);
        first = false;
    }
    // Empty input ends here too, as no chunk has set last.
    if (!last) return Fail(why, "no last chunk");
    std::string png;
    if (!Base64(data, png, why)) return false;
    return DecodePng(png, pixels, why);
}

// The image put onto the canvas with its top left at (x, y); the canvas grows to hold it.
void Paste(Pixels& canvas, const Pixels& image, int x, int y) {
    // The canvas never shrinks. A 10 x 20 image at (30, 40) on an empty canvas makes it 40 x 60,
    // with the uncovered part unlit.
    const int width = std::max(canvas.width, x + image.width);
    const int height = std::max(canvas.height, y + image.height);
    if (width != canvas.width || height != canvas.height) {
        Pixels grown;
        grown.width = width;
        grown.height = height;
        grown.lit.assign(static_cast<std::size_t>(width) * height, 0);
        // The old pixels are copied one by one because the row stride changes with the width.
        for (int r = 0; r < canvas.height; ++r)
            for (int c = 0; c < canvas.width; ++c)
                grown.lit[static_cast<std::size_t>(r) * width + c] = canvas.At(c, r);
        canvas = std::move(grown);
    }
    // Unlit image pixels overwrite as well, so a pasted part can clear what was lit beneath it.
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            canvas.lit[static_cast<std::size_t>(y + r) * canvas.width + x + c] = image.At(c, r);
}

}  // namespace

bool DecodeKitty(std::string_view s, Pixels& pixels, std::string& why) {
    Keys keys;
    if (!DecodeKittyCommand(s, pixels, keys, why)) return false;
    // A part sent with a=f passes the command decoder but is refused here, since it makes sense
    // only on an image already shown.
    if (keys["a"] != "T") return Fail(why, "not a=T");
    return true;
}

bool ApplyOutput(std::string_view s, Canvas& canvas, std::string& why) {
    // The cursor is kept 0-based and starts at the top left on each call, while the canvas keeps
    // its pixels, so a later call can apply changes to an earlier image.
    int row = 0, column = 0, savedRow = 0, savedColumn = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::string_view rest = s.substr(i);
        // An octal escape takes at most three digits, so this literal is ESC followed by the
        // character 7.
        if (rest.substr(0, 2) == "\0337") {
            savedRow = row;
            savedColumn = column;
            i += 2;
        } else if (rest.substr(0, 2) == "\0338") {
            row = savedRow;
            column = savedColumn;
            i += 2;
        } else if (rest.substr(0, 2) == "\033[") {
            // Reads up to two numbers, then skips to the final byte, so sequences such as ESC [ ?
            // 25 l are passed over whole. ESC [ 5 ; 10 H gives row 4 and column 9; a bare ESC [ H
            // gives 0 and 0.
            std::size_t k = 2;
            const int a = Number(rest, k);
            int b = 1;
            if (k < rest.size() && rest[k] == ';') {
                ++k;
                b = Number(rest, k);
            }
            while (k < rest.size() && !(rest[k] >= 0x40 && rest[k] <= 0x7E)) ++k;
            if (k < rest.size() && rest[k] == 'H') {
                row = std::max(a, 1) - 1;
                column = std::max(b, 1) - 1;
            }
            i += k + 1;
        } else if (rest.substr(0, 2) == "\033P") {
            const std::size_t end = rest.find("\033\\");
            if (end == std::string_view::npos) return Fail(why, "sixel without ST");
            Pixels image;
            // The cut includes the terminator, because DecodeSixel requires it and allows nothing
            // after it.
            if (!DecodeSixel(rest.substr(0, end + 2), image, why)) return false;
            // The cursor counts cells and the canvas pixels: column 3, row 2 with cells of 10 x 20
            // puts the image at (30, 40).
            Paste(canvas.pixels, image, column * canvas.cellWidth, row * canvas.cellHeight);
            i += end + 2;
        } else if (rest.substr(0, 3) == "\033_G") {
            // Deletes are handled before the chunk scan, which looks for an m=0 that this command
            // does not need to carry.
            if (rest.starts_with("\033_Ga=d")) {
                canvas.pixels = {};
                i += rest.find("\033\\") + 2;
                continue;
            }
            // The chunks up to the one with m=0.
            std::size_t end = 0;
            for (;;) {
                const std::size_t st = rest.find("\033\\", end);
                if (st == std::string_view::npos) return Fail(why, "kitty without ST");
                const std::string_view command = rest.substr(end, st - end);
                end = st + 2;
                // Searches just the control keys before the semicolon, not the payload. Afterwards
                // end is just past the last chunk's terminator, so the cut holds one whole
                // command.
                if (command.substr(0, command.find(';')).find("m=0") != std::string_view::npos)
                    break;
            }
            Pixels image;
            Keys keys;
            if (!DecodeKittyCommand(rest.substr(0, end), image, keys, why)) return false;
            // A full image goes to the cursor's cell, but a part carries its own x and y in canvas
            // pixels. A missing x or y is an empty string, which atoi turns into 0.
            if (keys["a"] == "T")
                Paste(canvas.pixels, image, column * canvas.cellWidth, row * canvas.cellHeight);
            else
                Paste(canvas.pixels, image, std::atoi(keys["x"].c_str()),
                      std::atoi(keys["y"].c_str()));
            i += end;
        } else {
            // Other bytes, printed text included, are skipped without moving the cursor, so an
            // image's place depends on the last positioning or restore before it.
            ++i;
        }
    }
    return true;
}

}  // namespace picture_decoders

}  // namespace console
