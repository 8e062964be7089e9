#pragma once
// The graphics kit's display state: text mode or graphics mode, the one-bit pixel surface of the
// graphics board and its geometry, the 8 x 8 glyph table from the font file, the colour slots of
// text mode, the kit's start-up, and its fatal error procedure and exit handler.
//
// Device coordinates are pixels: x grows to the right from 0 to screenMaxX, y grows upward from 0
// at the bottom row to screenMaxY at the top row. The board stores the screen as vertical strips
// 16 pixels wide, each a column of 16-bit little-endian words from the top row down, the left 8
// pixels in the word's high byte; within a byte the leftmost pixel is the most significant bit.
//
// The board and the machine's display service are a small model of our own (BoardModel): the
// board memory is an array, entering graphics shows the surface on the console as a picture
// (console::ShowPicture), leaving graphics hides it. A present hook brings the shown picture up
// to date before every key wait and delay when the surface changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

inline constexpr int kHighResolutionMaxX = 719, kHighResolutionMaxY = 343;
inline constexpr int kOtherBoardMaxX = 559, kOtherBoardMaxY = 255;
inline constexpr int kMaxScreenWidth = 720, kMaxScreenHeight = 344;
inline constexpr std::size_t kBoardMemoryBytes = 32768;
inline constexpr std::size_t kWorkAreaBytes = 32782;
inline constexpr int kGlyphCount = 256;
inline constexpr int kFontHeaderBytes = 7;
inline constexpr int kFontFileMaxBytes = kFontHeaderBytes + kGlyphCount * 8;  // 2,055
inline constexpr std::string_view kFontFileName = "8X8FONT.SET";

// The machine's display service and the graphics board, as the kit sees them. Tests set the
// options before InitKit; the counters and the memory show what the kit did.
struct BoardModel {
    // Options (kept by InitKit).
    bool highResolution = true;  // 720 x 344 board, else the 560 x 256 one
    bool memoryAtD000 = true;    // board memory at paragraph D000h, else F000h
    std::size_t largestFreeBlock = static_cast<std::size_t>(-1);  // the memory manager's answer
    std::string fontPath;  // when not empty, the font file to open instead of the usual places
    // What happened.
    int enterCalls = 0;  // display service 256: enter graphics
    int leaveCalls = 0;  // display service 1: back to text
    bool graphicsOn = false;
    std::uint8_t memory[kBoardMemoryBytes]{};
};
extern BoardModel board;

// The kit's display state, one for the program.
struct DisplayState {
    bool started = false;      // the kit unit's start-up ran (line style, exit handler)
    bool initialised = false;  // InitKit ran
    bool textModeActive = true;
    std::uint8_t displayMode = 0;  // 5 high-resolution board, 6 the other; then InitKit's mode
    int screenMaxX = kHighResolutionMaxX, screenMaxY = kHighResolutionMaxY;
    int textMaxCol = 79, textMaxRow = 24;
    int aspect = 130;             // horizontal stretch of circles in hundredths
    std::uint16_t lineStyle = 0;  // 1-bits are gaps, consumed from the most significant bit
    int stripBytes = 704;
    int boardParagraph = 0xD000;
    std::uint8_t glyphs[kGlyphCount][8]{};  // top row first, leftmost pixel in the top bit
    std::uint8_t fontHeader[kFontHeaderBytes]{};
    std::uint8_t colourSlots[16]{};   // text attribute: foreground + 16 * background
    int textLineTable[25]{};          // byte offset of each text screen line (160 per line)
    int xOffset[kMaxScreenWidth]{};   // board byte offset of the strip and byte half of each x
    int yOffset[kMaxScreenHeight]{};  // board byte offset of each row y
    std::unique_ptr<std::uint8_t[]> workArea;  // handed to the display service, never touched
    bool surfaceChanged = true;                // the picture shown on the console is out of date
    int exitCode = 0;                          // the code the program ends with (see ExitProgram)
};
extern DisplayState display;

// The kit unit's start-up, before any other call: line style solid, the exit handler chained in
// front of the exit procedures installed so far (so it must come after InitConsole). InitKit
// runs it when nobody did.
void StartKitUnit();

// Starts the kit: board geometry and offset tables, work area, font file, text line table,
// colour slots, the base and help windows. A missing font file (or no memory for the work area)
// ends the program through RaiseKitError(1).
void InitKit(std::uint8_t mode);
void EnterGraphics();
void LeaveGraphics();
// slot := foreground + 16 * background; a slot outside 0..15 is ignored.
void SetColourPair(int slot, int foreground, int background);
void ShowCursor();
void HideCursor();

// The program's part in a kit error: called by RaiseKitError back in text mode, with the
// console still open, before anything is written or the process ends, so that the program can
// offer to save its work. It returns when done and never ends the process itself. A kit error
// raised while it runs goes straight on to the end.
using KitErrorHandler = void (*)(int code);
// nullptr removes it.
void SetKitErrorHandler(KitErrorHandler handler);

// The exit code of a program ended by a kit error.
inline constexpr int kKitErrorExitCode = 1;

// The kit's fatal error, the one way a failure inside the kit (a missing font, a window or menu
// used wrongly, no memory for a window or menu) ends the program: back to text mode with the
// cursor shown; the program's handler, when one is installed; the console closed; the two lines
// "Fejl ved anvendelsen af TGK-graf :" and the code's message (codes 1..9) on the standard
// output, and after a missing font file where it was looked for on the standard error; then
// the program ends with kKitErrorExitCode, without the run-time error line.
[[noreturn]] void RaiseKitError(int code);
// The first line of every kit error.
inline constexpr std::string_view kKitErrorHeading = "Fejl ved anvendelsen af TGK-graf :";
// The message line of a kit error code (code page 865), empty for codes outside 1..9.
std::string_view KitErrorMessage(int code);
// Ends the program with the given exit code, so that the kit's exit handler sees it: a code
// above 0 is a failure inside a run and the handler writes its run-time error line.
[[noreturn]] void ExitProgram(int code);

// Where the font file is looked for: beside the executable, then the installed data directory.
std::vector<std::string> FontFileCandidates();
// Fills the glyph table and header from the bytes of a font file: header, then length word N
// minus 7 glyph bytes, never more than the table holds nor more than the data has. Glyph bytes
// the data does not supply are 0.
void LoadFontData(const std::uint8_t* data, std::size_t size, std::uint8_t header[kFontHeaderBytes],
                  std::uint8_t glyphs[kGlyphCount][8]);

// The board byte that holds pixel (x, y), and its mask. Callers keep x and y on the screen.
inline std::size_t PixelOffset(int x, int y) {
    return static_cast<std::size_t>(display.xOffset[x] + display.yOffset[y]);
}
inline std::uint8_t PixelMask(int x) {
    return static_cast<std::uint8_t>(0x80 >> (x & 7));
}
inline bool OnScreen(int x, int y) {
    return x >= 0 && y >= 0 && x <= display.screenMaxX && y <= display.screenMaxY;
}
// The byte for writing: marks the surface changed.
inline std::uint8_t& SurfaceByte(int x, int y) {
    display.surfaceChanged = true;
    return board.memory[PixelOffset(x, y)];
}
inline std::uint8_t SurfaceByteValue(int x, int y) {
    return board.memory[PixelOffset(x, y)];
}

// The surface as packed rows: top row first, (screenMaxX + 8) / 8 bytes a row, the leftmost
// pixel in the most significant bit, 1 a set pixel. SurfaceWidth/Height give its size.
std::vector<std::uint8_t> SurfaceRows();
int SurfaceWidth();
int SurfaceHeight();
// The present hook: shows the surface on the console when it changed and graphics is on.
void PresentSurface();

}  // namespace kit
