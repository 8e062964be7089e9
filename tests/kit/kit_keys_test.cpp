// The kit's key reader: control characters and extended keys both arrive as special keys, the
// editing control characters as the cursor keys they stand for.
#include "kit/kit_keys.h"

#include <gtest/gtest.h>

#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace kit {

TEST(KitKeys, ControlCharactersAndExtendedKeys) {
    StartMemoryConsole();
    struct Case {
        std::uint8_t character, scanCode;  // as the keyboard reports the key
        std::uint8_t code, extended;       // as the kit reads it
    } cases[] = {
        {19, 0, 75, 27},   // Ctrl-S: Left
        {4, 0, 77, 27},    // Ctrl-D: Right
        {5, 0, 72, 27},    // Ctrl-E: Up
        {24, 0, 80, 27},   // Ctrl-X: Down
        {22, 0, 82, 27},   // Ctrl-V: Ins
        {6, 0, 79, 27},    // Ctrl-F: End
        {1, 0, 71, 27},    // Ctrl-A: Home
        {7, 0, 83, 27},    // Ctrl-G: Del
        {3, 0, 81, 27},    // Ctrl-C: PgDn
        {18, 0, 73, 27},   // Ctrl-R: PgUp
        {8, 0, 8, 27},     // Backspace
        {9, 0, 9, 27},     // Tab
        {13, 0, 13, 27},   // Enter
        {27, 0, 27, 27},   // Esc
        {25, 0, 25, 27},   // Ctrl-Y
        {31, 0, 31, 27},   // other control characters keep their code
        {0, 72, 72, 27},   // the cursor keys themselves
        {0, 59, 59, 27},   // F1
        {0, 83, 83, 27},   // Del
        {'a', 0, 'a', 0},  // plain characters
        {'H', 0, 'H', 0}, {' ', 0, ' ', 0}, {127, 0, 127, 0}, {145, 0, 145, 0},  // æ
    };
    for (const auto& c : cases) console::memory_console::QueueKey(c.character, c.scanCode);
    for (const auto& c : cases) {
        ReadKitKey();
        EXPECT_EQ(kitKey, c.code) << int(c.character) << "/" << int(c.scanCode);
        EXPECT_EQ(kitKeyExtended, c.extended) << int(c.character) << "/" << int(c.scanCode);
    }
    EXPECT_EQ(console::memory_console::PendingKeys(), 0u);
}

}  // namespace kit
