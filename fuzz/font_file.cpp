// Feeds arbitrary bytes to the font file loader as the content of 8X8FONT.SET: it must never read
// past the data or write past the glyph table, whatever the length word says, and the glyphs the
// data does not supply must be blank.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/graphics_screen.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Copies into buffers of exactly the right size, so that any overrun is reported.
    const std::vector<std::uint8_t> file(data, data + size);
    auto header = std::make_unique<std::uint8_t[]>(kit::kFontHeaderBytes);
    auto glyphs = std::make_unique<std::uint8_t[][8]>(kit::kGlyphCount);
    std::memset(glyphs.get(), 0xEE, kit::kGlyphCount * 8);
    kit::LoadFontData(file.data(), file.size(), header.get(), glyphs.get());
    const std::size_t length = size >= 2 ? (file[0] | (file[1] << 8)) : 0;
    const std::uint8_t* flat = &glyphs[0][0];
    for (std::size_t i = 0; i < kit::kGlyphCount * 8; ++i) {
        const bool supplied = 7 + i < size && 7 + i < length;
        Check(flat[i] == (supplied ? file[7 + i] : 0));
    }
    for (std::size_t i = 0; i < kit::kFontHeaderBytes; ++i)
        Check(header[i] == (i < size ? file[i] : 0));
    return 0;
}
