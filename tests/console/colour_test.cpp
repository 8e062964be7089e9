// Colour conversion on the PC-compatible and the native palette screens.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace console {

using memory_console::ColorAt;

namespace {

memory_console::Options Native(bool monochrome = false, bool fourGreys = false) {
    memory_console::Options options;
    options.pcScreen = false;
    options.monochrome = monochrome;
    options.fourGreys = fourGreys;
    return options;
}

// Writes one character in the given colour at the cursor; returns the colour it shows.
std::uint8_t Shown(std::uint8_t colour) {
    state.textAttribute = colour;
    const int column = state.cursorColumn + 1, row = state.cursorRow + 1;
    WriteText("x");
    return ColorAt(column, row);
}

}  // namespace

TEST(PcScreen, StoresTheColourAsIsAndZeroAsTheDefault) {
    memory_console::Options options;
    options.startPalette[0] = 0xE1;  // yellow on blue
    StartMemoryConsole(options);
    EXPECT_EQ(state.defaultAttribute, 0x1E);
    EXPECT_EQ(state.textAttribute, 0x1E);
    EXPECT_EQ(Shown(0xCF), 0xCF);
    EXPECT_EQ(Shown(0), 0x1E);
    EXPECT_EQ(memory_console::state.paletteWrites, 0);
}

TEST(NativeScreen, DefaultColoursTakeSlotZeroFromTheStartAttribute) {
    memory_console::Options options = Native();
    options.startAttribute = 3 * 8 + 4 + 2;  // slot 3, blinking
    options.startPalette[3] = 0x26;          // green on brown
    StartMemoryConsole(options);
    EXPECT_EQ(state.defaultAttribute, 0xE2);
    EXPECT_EQ(state.paletteCount, 1);
    EXPECT_EQ(state.defaultSlot, 0);
    EXPECT_EQ(memory_console::state.palette[0], 0x26);
    EXPECT_EQ(state.physicalAttribute, 0 * 8 + 4 + 2);
}

TEST(NativeScreen, ReusesSlotsAndFallsBackToTheDefaultWhenAllSixteenAreTaken) {
    StartMemoryConsole(Native());
    EXPECT_EQ(Shown(0x07), 0x07);  // the default pair, already in slot 0
    EXPECT_EQ(memory_console::state.paletteWrites, 1);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(Shown(static_cast<std::uint8_t>(0x10 + i)), 0x10 + i);
    EXPECT_EQ(state.paletteCount, 16);
    EXPECT_EQ(memory_console::state.paletteWrites, 16);
    EXPECT_EQ(Shown(0x9A), 0x9A);  // blink on a known pair needs no new slot
    EXPECT_EQ(Shown(0x4E), 0x07);  // a new pair: shown in the default colours
    EXPECT_EQ(Shown(0xCE), 0x87);  // ... keeping its blink
    EXPECT_EQ(memory_console::state.paletteWrites, 16);
    EXPECT_EQ(state.physicalAttribute, 0 * 8 + 4 + 2);
}

TEST(NativeScreen, MonochromeMapsColoursToGreysThatStayReadable) {
    struct Case {
        bool fourGreys;
        std::uint8_t colour, shown;
    };
    const Case cases[] = {
        {false, 0x4F, 0x04},  // white on red: equal greys, still equal, background dropped
        {false, 0x1F, 0x04},  // white on blue
        {false, 0x70, 0x40},  // black on light grey stays inverse
        {false, 0x01, 0x04},  // blue on black: equal greys, foreground lifted
        {false, 0x83, 0x84},  // blink is kept
        {true, 0x1F, 0x0C},  {true, 0x5A, 0x48},  // light green on magenta: greys 8 on 4
        {true, 0x66, 0x48},                       // brown on brown: foreground lifted one level
        {true, 0x02, 0x04},  {true, 0x0C, 0x0C},
    };
    for (const Case& c : cases) {
        StartMemoryConsole(Native(true, c.fourGreys));
        EXPECT_EQ(Shown(c.colour), c.shown)
            << std::hex << int(c.colour) << (c.fourGreys ? " four" : " two");
    }
}

}  // namespace console
