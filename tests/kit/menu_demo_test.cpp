// The menu kit's demonstration picture against its golden image, and its loop by keys.
#include "kit/menu_demo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/menus.h"
#include "kit/surface_image.h"
#include "kit_fixture.h"
#include "kit_input.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

const std::string kGolden = std::string(TAVLEKALK_GOLDEN_DIR) + "/menu_demo.png";

std::vector<std::uint8_t> Golden() {
    std::vector<std::uint8_t> golden;
    int width = 0, height = 0;
    EXPECT_TRUE(ReadPng(kGolden, golden, width, height)) << kGolden;
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 344);
    return golden;
}

}  // namespace

TEST(MenuDemo, MatchesTheGoldenImage) {
    StartGraphics();
    const std::vector<std::uint8_t> rows = MenuDemoPicture();
    const std::vector<std::uint8_t> golden = Golden();
    ASSERT_EQ(rows.size(), golden.size());
    int differing = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) differing += rows[i] != golden[i];
    if (differing > 0) {
        const std::string actual = fs::temp_directory_path() / "menu_demo_actual.png";
        WritePng(actual, rows, 720, 344);
        ADD_FAILURE() << differing << " bytes differ from " << kGolden
                      << "; the picture drawn is in " << actual;
    }
}

TEST(MenuDemo, TheSwitchWritesThePicture) {
    const fs::path png = fs::temp_directory_path() / ("menu_demo_" + std::to_string(getpid()));
    const ChildOutcome outcome = RunInChild([&] {
        execl(TAVLEKALK_BINARY, TAVLEKALK_BINARY, "--kit-menu-demo", png.c_str(), nullptr);
        _exit(127);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    std::vector<std::uint8_t> written;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPng(png, written, width, height));
    EXPECT_EQ(written, Golden());
    fs::remove(png);
}

// The coordinate dialog sets the axes that "Tegn" draws; "Quit" ends the loop.
TEST(MenuDemo, TheDialogSetsTheAxesThatTegnDraws) {
    StartGraphics();
    SetUpMenuDemo();
    // The chart below the menu bar's three text rows.
    const auto chart = [] {
        const std::vector<std::uint8_t> rows = SurfaceRows();
        return std::vector<std::uint8_t>(rows.begin() + 24 * 90, rows.end());
    };
    const std::vector<std::uint8_t> first = chart();
    // x-min 0 in the dialog, OK through the other entries, then Tegn.
    Queue({"ak", Ch(25), "0", Ch(kEnterKey), Ext(kUpScan), Ext(kUpScan), Ch(kEnterKey), "t"});
    WhenKeysRunOut([&] {
        EXPECT_NE(chart(), first);
        return KeyScript{"q"};
    });
    RunMenuDemoLoop();
    EXPECT_EQ(menus.menuChoice, "Q");
}

}  // namespace kit
