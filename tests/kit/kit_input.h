#pragma once
// Test helpers for the kit's keyboard, field editor and menus: keys queued on the in-memory
// console, and what the text screen and the pixel surface show.

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "kit/graphics_screen.h"

namespace kit {

// A key as typed: a character, or an extended key by scan code.
struct TypedKey {
    std::uint8_t character;
    std::uint8_t scanCode;
};
inline TypedKey Ext(std::uint8_t scanCode) {
    return {0, scanCode};
}
inline TypedKey Ch(std::uint8_t character) {
    return {character, 0};
}

// Queues a mix of texts (every character a key) and single keys.
struct KeyScript {
    std::vector<TypedKey> keys;
    KeyScript(std::initializer_list<std::variant<std::string_view, TypedKey>> parts) {
        for (const auto& part : parts) {
            if (const auto* text = std::get_if<std::string_view>(&part))
                for (char c : *text) keys.push_back(Ch(static_cast<std::uint8_t>(c)));
            else
                keys.push_back(std::get<TypedKey>(part));
        }
    }
};
inline void Queue(const KeyScript& script) {
    for (const TypedKey& k : script.keys)
        console::memory_console::QueueKey(k.character, k.scanCode);
}

// Runs check when the queued keys are used up, then queues the keys it returns. Checks given
// one after the other run in turn, each when the keys before it are used up.
inline void WhenKeysRunOut(std::function<KeyScript()> check) {
    static std::deque<std::function<KeyScript()>> checks;
    if (!console::memory_console::state.onEmptyQueue) checks.clear();
    checks.push_back(std::move(check));
    console::memory_console::state.onEmptyQueue = [] {
        if (checks.empty()) return;  // no more keys: the back-end stops the test
        const std::function<KeyScript()> next = checks.front();
        checks.pop_front();
        Queue(next());
    };
}

inline constexpr std::uint8_t kEscKey = 27, kEnterKey = 13, kTabKey = 9, kBackspaceKey = 8;
inline constexpr std::uint8_t kUpScan = 72, kDownScan = 80, kLeftScan = 75, kRightScan = 77,
                              kHomeScan = 71, kEndScan = 79, kInsScan = 82, kDelScan = 83,
                              kF1Scan = 59;

// Characters of the text screen: n cells from the 0-based column and row.
inline std::string ScreenText(int column, int row, int n) {
    return console::memory_console::RowText(row + 1).substr(static_cast<std::size_t>(column),
                                                            static_cast<std::size_t>(n));
}

// A copy of everything the user could see: the text cells and the board memory.
struct ScreenCopy {
    std::vector<std::uint8_t> cells, pixels;
    static ScreenCopy Take() {
        ScreenCopy copy;
        const auto* c = reinterpret_cast<const std::uint8_t*>(console::state.screen);
        copy.cells.assign(c, c + sizeof console::state.screen);
        copy.pixels.assign(board.memory, board.memory + sizeof board.memory);
        return copy;
    }
    bool operator==(const ScreenCopy&) const = default;
};

// The 8 surface bytes of a text cell of the screen in graphics mode, top row first.
inline std::vector<std::uint8_t> CellBytes(int column, int row) {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 8; ++k)
        bytes.push_back(SurfaceByteValue(8 * column, display.screenMaxY - 8 * row - k));
    return bytes;
}
// The glyph of a character as mode 255 draws it (set pixels) or as mode 0 does (cleared).
inline std::vector<std::uint8_t> GlyphBytes(std::uint8_t c, bool inverted) {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 8; ++k) {
        const std::uint8_t g = display.glyphs[c][k];
        bytes.push_back(inverted ? static_cast<std::uint8_t>(~g) : g);
    }
    return bytes;
}

}  // namespace kit
