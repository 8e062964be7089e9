#pragma once
// Code page 865 (the Nordic PC code page): the character set of every text inside the program.
// Texts are written in UTF-8 in the source and turned into code page 865 bytes at compile time
// with the _cp literal:  "Tryk på en tast"_cp  is a std::string_view of code page 865 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

namespace cp865 {

// The Unicode character a PC shows for each code page 865 byte; 1..31 and 127 are the PC's
// graphic glyphs for the control codes, 0 shows as a blank.
inline constexpr std::array<char32_t, 256> kUnicode = [] {
    std::array<char32_t, 256> t{};
    constexpr char32_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                  0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                  0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                  0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    constexpr char32_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
        0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
        0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x20A7, 0x0192, 0x00E1,
        0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
        0x00BC, 0x00A1, 0x00AB, 0x00A4, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
        0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
        0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
        0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
        0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
        0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
        0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (int i = 0; i < 32; ++i) t[i] = low[i];
    for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
    t[127] = 0x2302;
    for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
    return t;
}();

// The code page 865 byte for a Unicode character, or -1 when the code page has none.
// Printable ASCII maps to itself; control characters map only from their own codes.
constexpr int FromUnicode(char32_t c) {
    if (c < 128) return static_cast<int>(c);
    for (int i = 128; i < 256; ++i)
        if (kUnicode[i] == c) return i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns U+FFFD for malformed input.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b >= 0xF8) return 0xFFFD;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A code page 865 text as UTF-8, every byte as the character the PC shows for it.
inline std::string ToUtf8(std::string_view cp865Text) {
    std::string out;
    for (char ch : cp865Text) AppendUtf8(out, kUnicode[static_cast<std::uint8_t>(ch)]);
    return out;
}

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    std::size_t length = 0;  // code page 865 length after conversion
    consteval Utf8Literal(const char (&s)[N]) {
        std::string_view in(s, N - 1);
        std::size_t i = 0;
        while (i < in.size()) {
            int code = FromUnicode(DecodeUtf8(in, i));
            if (code < 0) throw "character not in code page 865";
            bytes[length++] = static_cast<char>(code);
        }
    }
};

template <Utf8Literal S>
inline constexpr Utf8Literal<sizeof(S.bytes)> kConverted = S;

}  // namespace cp865

// "text"_cp: the text as code page 865 bytes, converted at compile time.
template <cp865::Utf8Literal S>
constexpr std::string_view operator""_cp() {
    return std::string_view(cp865::kConverted<S>.bytes, cp865::kConverted<S>.length);
}

}  // namespace console
