// The console shows a picture through the back-end instead of the cells while one is shown,
// brought up to date by the present hook before every key wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace console {

namespace {

std::uint8_t hookRow = 0;
int hookCalls = 0;
// The layer above: draws its picture anew before the user sees it.
void DrawLatest() {
    ++hookCalls;
    const std::uint8_t rows[2] = {hookRow, 0x00};
    ShowPicture(rows, 8, 2);
}

TEST(Picture, TakesThePlaceOfTheCellsUntilHidden) {
    InitConsole(memory_console::Install());
    TypeAtEveryWait();
    const std::uint8_t rows[3] = {0x80, 0x40, 0x20};  // a 3 x 3 diagonal, a byte a row
    ShowPicture(rows, 3, 3);
    EXPECT_TRUE(PictureShown());
    const int cellPresents = memory_console::state.presents;
    ReadRawKey();
    const memory_console::State& shown = memory_console::state;
    EXPECT_TRUE(shown.pictureOnScreen);
    EXPECT_EQ(shown.presents, cellPresents);  // the cells are not shown meanwhile
    EXPECT_EQ(shown.shownPictureWidth, 3);
    EXPECT_EQ(shown.shownPictureHeight, 3);
    EXPECT_EQ(shown.shownPicture, (std::vector<std::uint8_t>{0x80, 0x40, 0x20}));
    const std::uint64_t first = shown.shownPictureGeneration;
    WaitMilliseconds(20);  // a wait for time presents too
    EXPECT_EQ(shown.picturePresents, 2);
    EXPECT_EQ(shown.shownPictureGeneration, first);  // the same picture: the back-end may skip it

    HidePicture();
    EXPECT_FALSE(PictureShown());
    ReadRawKey();
    EXPECT_FALSE(shown.pictureOnScreen);
    EXPECT_EQ(shown.presents, cellPresents + 1);
    CloseConsole();
}

TEST(Picture, TheHookBringsItUpToDateBeforeEveryKeyWait) {
    InitConsole(memory_console::Install());
    hookCalls = 0;
    SetPresentHook(DrawLatest);
    TypeAtEveryWait();
    hookRow = 0xF0;
    ReadRawKey();
    EXPECT_EQ(memory_console::state.shownPicture, (std::vector<std::uint8_t>{0xF0, 0x00}));
    const std::uint64_t first = memory_console::state.shownPictureGeneration;
    hookRow = 0x0F;
    ReadRawKey();
    EXPECT_EQ(memory_console::state.shownPicture, (std::vector<std::uint8_t>{0x0F, 0x00}));
    EXPECT_GT(memory_console::state.shownPictureGeneration, first);
    EXPECT_EQ(hookCalls, 2);
    SetPresentHook(nullptr);
    HidePicture();
    CloseConsole();
}

TEST(Picture, ClosingTheConsoleGivesTheCellsBack) {
    InitConsole(memory_console::Install());
    TypeAtEveryWait();
    const std::uint8_t rows[1] = {0xFF};
    ShowPicture(rows, 8, 1);
    ReadRawKey();
    ASSERT_TRUE(memory_console::state.pictureOnScreen);
    CloseConsole();
    EXPECT_FALSE(memory_console::state.pictureOnScreen);
    HidePicture();
}

}  // namespace

}  // namespace console
