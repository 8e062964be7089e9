// The kit's display state: board geometry, the byte layout of the surface, switching between
// text and graphics, the picture shown on the console, the font file, and how kit errors and
// failures end the program.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "console/cp865.h"
#include "kit_fixture.h"

namespace kit {

using console::operator""_cp;

namespace memory_console = console::memory_console;

TEST(KitGeometry, BothBoards) {
    struct Case {
        bool highResolution;
        int maxX, maxY, aspect, graphicsCols, graphicsRows;
    } cases[] = {{true, 719, 343, 130, 89, 42}, {false, 559, 255, 200, 69, 31}};
    for (const Case& c : cases) {
        StartKit(c.highResolution);
        EXPECT_EQ(display.screenMaxX, c.maxX);
        EXPECT_EQ(display.screenMaxY, c.maxY);
        EXPECT_EQ(display.aspect, c.aspect);
        EXPECT_EQ(display.displayMode, 6);  // InitKit's argument replaces the board's 5 or 6
        EXPECT_TRUE(display.textModeActive);
        EXPECT_EQ(display.textMaxCol, 79);
        EXPECT_EQ(display.textMaxRow, 24);
        EnterGraphics();
        EXPECT_EQ(display.textMaxCol, c.graphicsCols);
        EXPECT_EQ(display.textMaxRow, c.graphicsRows);
        LeaveGraphics();
        EXPECT_EQ(display.textMaxCol, 79);
        EXPECT_EQ(display.textMaxRow, 24);
    }
    EXPECT_TRUE(BoardModel{}.highResolution);  // the board when nothing else is chosen
}

TEST(KitSurface, ByteOffsetsAndMasks) {
    struct Case {
        bool highResolution;
        int x, y;
        std::size_t offset;
        std::uint8_t mask;
    } cases[] = {
        {true, 0, 0, 687, 0x80},  // bottom-left: 2 * 343 + 1
        {true, 7, 0, 687, 0x01},
        {true, 8, 0, 686, 0x80},           // right half of the strip: the word's low byte
        {true, 16, 343, 705, 0x80},        // second strip, top row
        {true, 719, 343, 44 * 704, 0x01},  // top-right
        {false, 0, 0, 511, 0x80},          // 2 * 255 + 1
        {false, 17, 10, 512 + 490 + 1, 0x40},
    };
    for (const Case& c : cases) {
        StartKit(c.highResolution);
        EXPECT_EQ(PixelOffset(c.x, c.y), c.offset) << c.x << "," << c.y;
        EXPECT_EQ(PixelMask(c.x), c.mask) << c.x;
    }
}

TEST(KitSurface, PackedRowsRunFromTheTopRowWithTheLeftPixelInTheTopBit) {
    StartGraphics();
    PlotAbsolute(0, 0);      // bottom-left
    PlotAbsolute(719, 343);  // top-right
    PlotAbsolute(9, 342);
    const std::vector<std::uint8_t> rows = SurfaceRows();
    ASSERT_EQ(rows.size(), 90u * 344);
    EXPECT_EQ(rows[343 * 90 + 0], 0x80);
    EXPECT_EQ(rows[0 * 90 + 89], 0x01);
    EXPECT_EQ(rows[1 * 90 + 1], 0x40);
    int set = 0;
    for (std::uint8_t b : rows) set += __builtin_popcount(b);
    EXPECT_EQ(set, 3);
}

TEST(KitDisplay, EnterAndLeaveCallTheDisplayServiceOnceEach) {
    StartKit();
    console::CellAt(5, 5) = {'x', 7};
    LeaveGraphics();  // in text mode: nothing, not even a screen clear
    EXPECT_EQ(console::CellAt(5, 5).character, 'x');
    EXPECT_EQ(board.leaveCalls, 0);
    EnterGraphics();
    EnterGraphics();
    EXPECT_EQ(board.enterCalls, 1);
    EXPECT_TRUE(console::PictureShown());
    EXPECT_EQ(console::state.pictureWidth, 720);
    EXPECT_EQ(console::state.pictureHeight, 344);
    LeaveGraphics();
    LeaveGraphics();
    EXPECT_EQ(board.leaveCalls, 1);
    EXPECT_FALSE(console::PictureShown());
    EXPECT_EQ(console::CellAt(5, 5).character, ' ');  // leaving clears the text window
}

TEST(KitDisplay, TheShownPictureIsRenewedBeforeAWaitOnlyWhenTheSurfaceChanged) {
    StartGraphics();
    const auto generation = console::state.pictureGeneration;
    console::WaitMilliseconds(0);  // a present: nothing changed
    EXPECT_EQ(console::state.pictureGeneration, generation);
    PlotAbsolute(0, 343);
    EXPECT_EQ(console::state.picture[0], 0x00);  // not yet shown
    console::WaitMilliseconds(0);
    EXPECT_EQ(console::state.pictureGeneration, generation + 1);
    EXPECT_EQ(console::state.picture[0], 0x80);
    console::WaitMilliseconds(0);
    EXPECT_EQ(console::state.pictureGeneration, generation + 1);
    // The board keeps its memory while text is shown, and shows it again on entering.
    LeaveGraphics();
    EnterGraphics();
    EXPECT_EQ(console::state.picture[0], 0x80);
}

TEST(KitDisplay, ColourSlots) {
    StartKit();
    // Light grey on black, but slot 2, which the help window takes: black on brown.
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(display.colourSlots[slot], slot == 2 ? 0x60 : 7);
    SetColourPair(5, 14, 1);
    EXPECT_EQ(display.colourSlots[5], 0x1E);
    std::uint8_t before[16];
    std::memcpy(before, display.colourSlots, sizeof before);
    SetColourPair(16, 1, 1);
    SetColourPair(-1, 1, 1);
    EXPECT_EQ(std::memcmp(before, display.colourSlots, sizeof before), 0);
}

TEST(KitDisplay, CursorShapes) {
    StartKit();
    HideCursor();
    EXPECT_EQ(memory_console::state.cursorShape, 0x0F0F);
    ShowCursor();
    EXPECT_EQ(memory_console::state.cursorShape, 0x0607);
}

TEST(FontFile, TheBuiltFileHoldsTheCodePageGlyphs) {
    std::ifstream in(TAVLEKALK_TEST_FONT, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2055u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8),
              2055);
    StartKit();
    const std::uint8_t letterA[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    EXPECT_EQ(std::memcmp(display.glyphs['A'], letterA, 8), 0);
    // The Danish o-slash at its code page position: a ring with a stroke from lower left.
    const std::uint8_t oSlash[8] = {0x00, 0x02, 0x7C, 0xCE, 0xD6, 0xE6, 0x7C, 0x80};
    EXPECT_EQ(std::memcmp(display.glyphs["ø"_cp[0] & 0xFF], oSlash, 8), 0);
}

TEST(FontFile, DamagedDataNeverReadsPastItsEndOrTheTable) {
    // Each case is read from a buffer of exactly its size, so a read past it is caught by the
    // address sanitizer; the glyphs it does not supply are blank.
    struct Case {
        std::vector<std::uint8_t> data;
        int glyphBytes;  // how many glyph bytes come from the data
    };
    const auto file = [](int lengthWord, int size) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
        if (size > 0) data[0] = static_cast<std::uint8_t>(lengthWord & 0xFF);
        if (size > 1) data[1] = static_cast<std::uint8_t>(lengthWord >> 8);
        return data;
    };
    const Case cases[] = {
        {file(2055, 2055), 2048},
        {file(0xFFFF, 3000), 2048},  // length word too large: only the table is filled
        {file(0xFFFF, 100), 93},     // ends early
        {file(15, 2055), 8},         // one glyph
        {file(3, 2055), 0},          // shorter than its header
        {file(2055, 5), 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t header[7];
        std::uint8_t glyphs[256][8];
        std::memset(glyphs, 0xEE, sizeof glyphs);
        LoadFontData(c.data.data(), c.data.size(), header, glyphs);
        const std::uint8_t* flat = &glyphs[0][0];
        for (int i = 0; i < 2048; ++i) {
            const std::uint8_t expected = i < c.glyphBytes ? c.data[7 + i] : 0;
            ASSERT_EQ(flat[i], expected) << "byte " << i << " of a file of " << c.data.size();
        }
        for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(header[i], i < c.data.size() ? c.data[i] : 0);
    }
}

TEST(FontFile, LookedForBesideTheProgramThenInTheDataDirectory) {
    StartKit();
    board.fontPath.clear();
    const std::vector<std::string> candidates = FontFileCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_NE(candidates[0].find("/tests/8X8FONT.SET"), std::string::npos) << candidates[0];
    EXPECT_EQ(candidates[1], TAVLEKALK_INSTALLED_FONT);
}

TEST(KitErrors, EveryCodeWritesItsTwoLinesAndEndsWithCodeOne) {
    const char* messages[] = {
        "",
        "TGK-graf: Systemfonten findes ikke i aktive bibliotek",
        "TGK-menu: Ikke plads til flere ressourcer i interne lager",
        "TGK-graf: Vindue er ikke defineret",
        "TGK-graf: Procedure kan kun anvendes i grafiktilstand",
        "TGK-menu: Valgtegn er ikke defineret",
        "TGK-font: Fonten findes ikke i aktive bibliotek",
        "TGK-graf: Vindueskoordinater er uden af justering",
        "TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler",
        "TGK-menu: Ressourcerne er ikke defineret",
        "",
    };
    for (int code = 0; code <= 10; ++code) {
        const ChildOutcome outcome = RunInChild([code] {
            StartKit();
            RaiseKitError(code);
        });
        EXPECT_EQ(outcome.exitCode, 1) << code;  // no run-time error line either
        EXPECT_EQ(outcome.output, KitErrorOutput(messages[code])) << code;
        EXPECT_EQ(outcome.errors, "") << code;
    }
}

TEST(KitErrors, AnErrorInGraphicsModeLeavesTextModeWithTheCursorShown) {
    const ChildOutcome outcome = RunInChild([] {
        StartGraphics();
        HideCursor();
        // Runs at the exit: reports the state the error left behind.
        std::atexit([] {
            std::printf("graphics %d, picture %d, cursor %04x, console open %d\n", board.graphicsOn,
                        console::PictureShown(), memory_console::state.cursorShape,
                        console::state.open);
        });
        MoveTo(1, 1);  // needs graphics mode: fine here
        LeaveGraphics();
        EnterGraphics();
        RaiseKitError(7);
    });
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, KitErrorOutput("TGK-graf: Vindueskoordinater er uden af justering") +
                                  "graphics 0, picture 0, cursor 0607, console open 0\n");
}

TEST(KitErrors, AMissingFontFileEndsTheStartWithErrorOneAndWhereItWasLookedFor) {
    const ChildOutcome outcome = RunInChild([] {
        StartMemoryConsole();
        board = BoardModel{};
        board.fontPath = "/nonexistent/\x1b[2J8X8FONT.SET";
        InitKit(6);
    });
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              KitErrorOutput("TGK-graf: Systemfonten findes ikke i aktive bibliotek"));
    // The name's control character is shown, not sent.
    EXPECT_EQ(outcome.errors, "tavlekalk: fontfilen findes ikke som /nonexistent/?[2J8X8FONT.SET\n");
}

TEST(KitErrors, TooLittleMemoryForTheWorkAreaIsReportedLikeAMissingFont) {
    const ChildOutcome outcome = RunInChild([] {
        StartMemoryConsole();
        board = BoardModel{};
        board.fontPath = TAVLEKALK_TEST_FONT;
        board.largestFreeBlock = 32767;
        InitKit(6);
    });
    EXPECT_EQ(outcome.output,
              KitErrorOutput("TGK-graf: Systemfonten findes ikke i aktive bibliotek"));
    EXPECT_EQ(outcome.errors, "");  // the font was not looked for
}

TEST(KitExitHandler, WritesTheRunTimeErrorLineOnlyForAFailure) {
    struct Case {
        int code;
        std::string output;
    } cases[] = {{0, ""},
                 {3, "Kørselsfejl ved TGK-graf (se s. 467):3\n"},
                 {217, "Kørselsfejl ved TGK-graf (se s. 467):217\n"}};
    for (const Case& c : cases) {
        const ChildOutcome outcome = RunInChild([&c] {
            StartGraphics();
            ExitProgram(c.code);
        });
        EXPECT_EQ(outcome.exitCode, c.code);
        EXPECT_EQ(outcome.output, c.output);
    }
}

}  // namespace kit
