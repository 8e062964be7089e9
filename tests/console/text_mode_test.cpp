// The console's height: 25 lines, 24 on a device of 24, 43 in the mode with the 8 x 8 font, and
// what a device that changes size does to it.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace console {

namespace {

int hookRuns = 0;
void CountHookRun() {
    ++hookRuns;
}

memory_console::Options Device(int rows, bool ega) {
    memory_console::Options options;
    options.rows = rows;
    options.ega = ega;
    return options;
}

TEST(TextMode, TheHeightAtStartFollowsTheDevice) {
    for (auto [rows, height] : {std::pair{24, 24}, {25, 25}, {30, 25}, {50, 25}, {10, 25}}) {
        StartMemoryConsole(Device(rows, false));
        EXPECT_EQ(ScreenHeight(), height) << rows;
        EXPECT_EQ(state.windowBottom, height - 1) << rows;
    }
}

TEST(TextMode, WindowsReachTheBottomOfTheCurrentHeightOnly) {
    StartMemoryConsole(Device(24, false));
    SetWindow(1, 1, 80, 25);  // beyond the 24 lines: ignored
    EXPECT_EQ(state.windowBottom, 23);
    StartMemoryConsole(Device(50, true));
    SetWindow(1, 1, 80, 43);
    EXPECT_EQ(state.windowBottom, 24);
    SetTextMode(3 + kFont8x8);
    SetWindow(1, 40, 80, 43);
    EXPECT_EQ(state.windowTop, 39);
    EXPECT_EQ(state.windowBottom, 42);
    PlaceCursor(1, 4);
    WriteText("x");
    EXPECT_EQ(memory_console::CharAt(1, 43), 'x');
}

TEST(TextMode, The8x8FontGives43LinesWhereTheDeviceHasThem) {
    struct Case {
        int rows;
        bool ega;
        int height;
    };
    for (const Case& c :
         {Case{43, true, 43}, Case{50, true, 43}, Case{42, true, 25}, Case{50, false, 25}}) {
        StartMemoryConsole(Device(c.rows, c.ega));
        state.textAttribute = 0x1E;
        WriteText("junk");
        SetTextMode(3 + kFont8x8);
        EXPECT_EQ(ScreenHeight(), c.height) << c.rows;
        EXPECT_EQ(state.lastMode, c.height == 43 ? 3 + kFont8x8 : 3) << c.rows;
        // A new height is a new blank screen with the window over all of it.
        EXPECT_EQ(ScreenRow(1), c.height == 43 ? "" : "junk") << c.rows;
        EXPECT_EQ(state.windowBottom, c.height - 1) << c.rows;
        EXPECT_EQ(state.textAttribute, 0x1E) << c.rows;
    }
    StartMemoryConsole(Device(50, true));
    SetTextMode(3 + kFont8x8);
    SetTextMode(3);
    EXPECT_EQ(ScreenHeight(), 25);
    EXPECT_EQ(state.lastMode, 3);
}

TEST(TextMode, AResizedDeviceChangesTheNormalHeightAndEndsThe43LineMode) {
    StartMemoryConsole(Device(25, true));
    SetHeightHook(CountHookRun);
    hookRuns = 0;
    WriteText("kept");
    memory_console::Resize(24);
    EXPECT_EQ(ScreenHeight(), 24);
    EXPECT_EQ(ScreenRow(1), "kept");  // the cells stay
    EXPECT_EQ(state.windowBottom, 23);
    EXPECT_EQ(hookRuns, 1);
    memory_console::Resize(20);  // too small: the height stays until the device grows
    memory_console::Resize(24);
    EXPECT_EQ(ScreenHeight(), 24);
    EXPECT_EQ(hookRuns, 1);
    memory_console::Resize(60);
    EXPECT_EQ(ScreenHeight(), 25);
    EXPECT_EQ(hookRuns, 2);

    SetTextMode(3 + kFont8x8);
    memory_console::Resize(43);
    EXPECT_EQ(ScreenHeight(), 43);
    EXPECT_EQ(hookRuns, 2);
    WriteText("tall");
    PlaceCursor(1, 43);
    WriteText("bottom");
    memory_console::Resize(30);
    EXPECT_EQ(ScreenHeight(), 25);
    EXPECT_EQ(state.lastMode, 3);
    EXPECT_EQ(hookRuns, 3);
    EXPECT_EQ(ScreenRow(1), "tall");  // the cells stay, those below for the hook to move
    EXPECT_EQ(CellAt(0, 42).character, 'b');
    EXPECT_EQ(WhereY(), 25);
    SetHeightHook(nullptr);
}

}  // namespace

}  // namespace console
