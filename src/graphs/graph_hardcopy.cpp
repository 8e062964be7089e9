// The hardcopy streams. Portrait prints one 8-pixel-wide strip of screen columns a line, the
// rightmost strip first, each screen byte of the strip from the bottom row up; landscape
// prints one band of 8 rows a line, from the bottom band up, each byte a column of the band.
#include "graphs/graph_hardcopy.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "console/cp865.h"
#include "console/printer_channel.h"
#include "graphs/graph_message.h"
#include "kit/graphics_screen.h"

namespace graphs {

using console::operator""_cp;

namespace {

struct Screen {
    const DumpPicture& picture;
    int maxX, maxY, maxColumn;

    // The 8 pixels x = 8c .. 8c + 7 of device row y (0 the bottom row), the leftmost in bit 7.
    std::uint8_t ScreenByte(int c, int y) const {
        return picture.rows[static_cast<std::size_t>(maxY - y) * (picture.width / 8) + c];
    }
    bool Pixel(int x, int y) const { return (ScreenByte(x / 8, y) >> (7 - x % 8)) & 1; }
    // The pixels (x, y0) up to (x, y0 - 7); row y sets bit 7 - (y mod 8).
    std::uint8_t BandByte(int x, int y0) const {
        std::uint8_t b = 0;
        for (int y = y0; y > y0 - 8 && y >= 0; --y)
            if (Pixel(x, y)) b = static_cast<std::uint8_t>(b | (1 << (7 - y % 8)));
        return b;
    }
};

// The MP180 escapes its command byte 03 inside graphics data by doubling it.
void SendGraphicsByte(std::string& out, std::uint8_t b) {
    if (b == 0x03) out += '\x03';
    out += static_cast<char>(b);
}

std::string FourDigits(int value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", value % 10000);
    return digits;
}

void Mp140Portrait(const Screen& s, std::string& out) {
    out +=
        "\x1bT16\x1b>\x1b"
        "E\r\n";
    const int h = s.maxY + 1;
    const int margin = (768 - 2 * h) / 2;
    const std::string length = FourDigits(margin + 2 * h);
    for (int c = s.maxColumn; c >= 0; --c) {
        out += "\x1bS" + length;
        out.append(static_cast<std::size_t>(margin), '\0');
        for (int y = s.maxY; y >= 0; --y) {
            const auto b = static_cast<char>(s.ScreenByte(c, y));
            out += b;
            out += b;
        }
        out += "\r\n";
    }
    out +=
        "\x1b"
        "c1\r\n";
}

void Mp140Landscape(const Screen& s, std::string& out) {
    out +=
        "\x1bT16\x1b>\x1b"
        "E\r\n";
    const int margin = (768 - s.maxX) / 2;
    const std::string length = FourDigits(s.maxX + 2 + margin);
    for (int y0 = s.maxY; y0 > 0; y0 -= 8) {
        out += "\x1bS" + length;
        out.append(static_cast<std::size_t>(margin + 1), '\0');
        for (int x = 0; x <= s.maxX; ++x) out += static_cast<char>(s.BandByte(x, y0));
        out += "\r\n";
    }
    out +=
        "\x1b"
        "c1\r\n";
}

void Mp180Portrait(const Screen& s, std::string& out) {
    out += "\x1b-\x1b#A\x1c\x1bR\x03";
    const int margin = (1152 - 3 * s.maxY) / 2;
    for (int c = s.maxColumn; c >= 0; --c) {
        for (int i = 0; i < margin; ++i) SendGraphicsByte(out, 0);
        for (int y = s.maxY; y >= 0; --y) {
            const std::uint8_t b = s.ScreenByte(c, y);
            for (int i = 0; i < 3; ++i) SendGraphicsByte(out, b);
        }
        out += "\x03\x0e";
    }
    out += "\x03\x02\x1b\x18\r\n";
}

void Mp180Landscape(const Screen& s, std::string& out) {
    out += "\x1b-\x1b#A\x1e\x1bR\x03";
    const int margin = (960 - s.maxX) / 2;
    for (int y0 = s.maxY; y0 > 0; y0 -= 8) {
        for (int i = 0; i < margin + 1; ++i) SendGraphicsByte(out, 0);
        for (int x = 0; x <= s.maxX; ++x) SendGraphicsByte(out, s.BandByte(x, y0));
        out += "\x03\x0e";
    }
    out += "\x03\x02\x1b\x18";
}

constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
constexpr std::string_view kNotCompleted = "Udskriften blev ikke fuldført."_cp;
constexpr std::size_t kBlockSize = 64 * 1024;
// The high-resolution board's screen: the margins of every layout are laid out for screens up
// to this size, and would be less than nothing beyond it.
constexpr int kLargestScreenWidth = 720, kLargestScreenHeight = 344;

using LayoutWriter = void (*)(const Screen&, std::string&);
constexpr LayoutWriter kLayouts[] = {Mp140Portrait, Mp140Landscape, Mp180Portrait, Mp180Landscape};

}  // namespace

std::string DumpStream(int layout, const DumpPicture& picture) {
    if (layout < 1 || layout > 4 || picture.rows == nullptr || picture.width < 8 ||
        picture.width % 8 != 0 || picture.height < 8 || picture.width > kLargestScreenWidth ||
        picture.height > kLargestScreenHeight)
        return {};
    const Screen screen{picture, picture.width - 1, picture.height - 1, (picture.width - 1) / 8};
    std::string out;
    out.reserve(static_cast<std::size_t>(picture.width) * picture.height / 2 + 4096);
    kLayouts[layout - 1](screen, out);
    return out;
}

void DumpGraph(int layout) {
    const std::vector<std::uint8_t> rows = kit::SurfaceRows();
    const std::string stream =
        DumpStream(layout, {rows.data(), kit::SurfaceWidth(), kit::SurfaceHeight()});
    if (stream.empty()) return;
    if (!console::OpenPrinterJob()) {
        ShowGraphMessage(GraphMessageLine(kCannotOpen));
        return;
    }
    const std::string_view bytes = stream;
    for (std::size_t at = 0; at < bytes.size(); at += kBlockSize)
        console::PrintBytes(bytes.substr(at, kBlockSize));
    if (!console::ClosePrintJob()) ShowGraphMessage(GraphMessageLine(kNotCompleted));
}

}  // namespace graphs
