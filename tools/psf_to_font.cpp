// Build tool: turns a PSF1 console font of 256 glyphs 8 pixels high (gzip-compressed or not)
// into the kit's font file 8X8FONT.SET: a 16-bit little-endian total length, 5 unused bytes, then
// 256 glyphs of 8 bytes, top row first, the leftmost pixel in the most significant bit.
//   psf_to_font INPUT.psf[.gz] OUTPUT
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphs = 256;
constexpr int kRows = 8;
constexpr int kHeaderBytes = 7;

bool ReadAll(const char* path, std::vector<unsigned char>& data) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) return false;
    unsigned char buffer[4096];
    int n = 0;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    const bool ok = n == 0;
    gzclose(file);
    return ok;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "psf_to_font: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: psf_to_font INPUT.psf[.gz] OUTPUT");
    std::vector<unsigned char> psf;
    if (!ReadAll(argv[1], psf)) return Fail(std::string("cannot read ") + argv[1]);
    // PSF1: magic 36 04, mode byte, bytes per glyph; the glyphs follow.
    if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04)
        return Fail(std::string(argv[1]) + " is not a PSF1 font");
    if (psf[3] != kRows) return Fail("the font's glyphs are not 8 rows high");
    if (psf.size() < 4 + static_cast<std::size_t>(kGlyphs) * kRows)
        return Fail("the font has fewer than 256 glyphs");

    const int total = kHeaderBytes + kGlyphs * kRows;
    std::vector<unsigned char> out(kHeaderBytes, 0);
    out[0] = static_cast<unsigned char>(total & 0xFF);
    out[1] = static_cast<unsigned char>(total >> 8);
    out.insert(out.end(), psf.begin() + 4, psf.begin() + 4 + kGlyphs * kRows);

    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return Fail("cannot create " + temporary);
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        return Fail(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
