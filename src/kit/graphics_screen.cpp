// The kit's display state, pixel surface, font file, start-up, fatal errors and exit handler.
#include "kit/graphics_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/console.h"
#include "console/cp865.h"
#include "kit/surface_texts.h"
#include "kit/windows.h"

#ifndef TAVLEKALK_DATADIR
#define TAVLEKALK_DATADIR "/usr/local/share/tavlekalk"
#endif

namespace kit {

using console::operator""_cp;

BoardModel board;
DisplayState display;

namespace {

constexpr std::size_t kFreeBlockNeeded = 32767;  // the work area needs more than this

constexpr std::string_view kRunTimeError = "Kørselsfejl ved TGK-graf (se s. 467):"_cp;

const std::string_view kErrorMessages[] = {
    ""_cp,
    "TGK-graf: Systemfonten findes ikke i aktive bibliotek"_cp,
    "TGK-menu: Ikke plads til flere ressourcer i interne lager"_cp,
    "TGK-graf: Vindue er ikke defineret"_cp,
    "TGK-graf: Procedure kan kun anvendes i grafiktilstand"_cp,
    "TGK-menu: Valgtegn er ikke defineret"_cp,
    "TGK-font: Fonten findes ikke i aktive bibliotek"_cp,
    "TGK-graf: Vindueskoordinater er uden af justering"_cp,
    "TGK-graf: Lageret er opbrugt - brug \"standalone\" kompiler"_cp,
    "TGK-menu: Ressourcerne er ikke defineret"_cp,
};

// Standard output is UTF-8 at the edge: code page 865 text is converted on the way out.
void WriteLine(std::string_view cp865Text) {
    const std::string out = console::cp865::ToUtf8(cp865Text) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

// The surface and its texts go to the console as its picture.
void ShowSurface() {
    const std::vector<std::uint8_t> rows = SurfaceRows();
    console::ShowPicture(rows.data(), SurfaceWidth(), SurfaceHeight(), SurfaceTextRuns());
    display.surfaceChanged = false;
}

// The display service: 256 enters graphics, 1 returns to text.
void EnterGraphicsService() {
    ++board.enterCalls;
    board.graphicsOn = true;
    ShowSurface();
}

void LeaveGraphicsService() {
    ++board.leaveCalls;
    board.graphicsOn = false;
    console::HidePicture();
}

// Every text line is a row of 80 cells of two bytes, on either text screen.
void BuildTextLineTable() {
    for (int i = 0; i < 25; ++i) display.textLineTable[i] = 160 * i;
}

void KitExitHandler() {
    if (board.graphicsOn) LeaveGraphicsService();
    ShowCursor();
    if (display.exitCode > 0) {
        // The terminal is given back first, so that the line stays readable.
        console::CloseConsole();
        std::string line(kRunTimeError);
        line += std::to_string(display.exitCode);
        WriteLine(line);
    }
}

KitErrorHandler errorHandler = nullptr;
bool handlingError = false;
// Where the font file was looked for, when it could not be opened: written after the two lines.
std::string fontNote;

// A path as shown in a message: control characters become '?', so that a name cannot act on
// the terminal.
std::string Shown(std::string_view path) {
    std::string shown(path);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

std::string FontNote(const std::vector<std::string>& places) {
    if (places.size() == 1) return "tavlekalk: fontfilen findes ikke som " + Shown(places[0]);
    std::string note = "tavlekalk: fontfilen findes hverken som " + Shown(places[0]);
    for (std::size_t i = 1; i < places.size(); ++i) note += " eller som " + Shown(places[i]);
    return note;
}

bool ReadFontFile(std::uint8_t* data, std::size_t& size) {
    const std::vector<std::string> places = FontFileCandidates();
    for (const std::string& path : places) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) continue;
        size = std::fread(data, 1, kFontFileMaxBytes, file);
        std::fclose(file);
        return true;
    }
    fontNote = FontNote(places);
    return false;
}

}  // namespace

void StartKitUnit() {
    if (display.started) return;
    display.lineStyle = 0;
    std::atexit(KitExitHandler);
    display.started = true;
}

void InitKit(std::uint8_t mode) {
    StartKitUnit();
    // Display probe and board probe.
    display.boardParagraph = board.memoryAtD000 ? 0xD000 : 0xF000;
    if (board.highResolution) {
        display.displayMode = 5;
        display.screenMaxX = kHighResolutionMaxX;
        display.screenMaxY = kHighResolutionMaxY;
        display.stripBytes = 704;
        display.aspect = 130;
    } else {
        display.displayMode = 6;
        display.screenMaxX = kOtherBoardMaxX;
        display.screenMaxY = kOtherBoardMaxY;
        display.stripBytes = 512;
        display.aspect = 200;
    }
    for (int x = 0; x <= display.screenMaxX; ++x)
        display.xOffset[x] = (x / 16) * display.stripBytes + (x % 16 < 8 ? 1 : 0);
    for (int y = 0; y <= display.screenMaxY; ++y) display.yOffset[y] = 2 * (display.screenMaxY - y);

    if (board.largestFreeBlock <= kFreeBlockNeeded) RaiseKitError(1);
    display.workArea.reset(new (std::nothrow) std::uint8_t[kWorkAreaBytes]);
    if (!display.workArea) RaiseKitError(1);

    display.textMaxCol = 79;
    display.textMaxRow = 24;

    std::uint8_t data[kFontFileMaxBytes];
    std::size_t size = 0;
    if (!ReadFontFile(data, size)) RaiseKitError(1);
    LoadFontData(data, size, display.fontHeader, display.glyphs);
    ClearSurfaceTexts();

    display.textModeActive = true;
    display.displayMode = mode;
    BuildTextLineTable();
    for (std::uint8_t& slot : display.colourSlots) slot = 7;
    console::SetPresentHook(PresentSurface);
    display.initialised = true;
    ResetWindows();
    SetUpStandardWindows();
}

void EnterGraphics() {
    if (!display.textModeActive) return;
    display.textModeActive = false;
    display.textMaxCol = display.screenMaxX / 8;
    display.textMaxRow = display.screenMaxY / 8;
    EnterGraphicsService();
}

void LeaveGraphics() {
    if (display.textModeActive) return;
    BuildTextLineTable();
    display.textMaxCol = 79;
    display.textMaxRow = 24;
    display.textModeActive = true;
    LeaveGraphicsService();
    console::ClearConsoleWindow();
}

void SetColourPair(int slot, int foreground, int background) {
    if (slot < 0 || slot > 15) return;
    display.colourSlots[slot] = static_cast<std::uint8_t>(foreground + 16 * background);
}

void ShowCursor() {
    console::SetCursorShape(0x0607);
}

void HideCursor() {
    console::SetCursorShape(0x0F0F);
}

std::string_view KitErrorMessage(int code) {
    if (code < 1 || code > 9) return {};
    return kErrorMessages[code];
}

void SetKitErrorHandler(KitErrorHandler handler) {
    errorHandler = handler;
}

void RaiseKitError(int code) {
    ShowCursor();
    LeaveGraphics();
    if (errorHandler != nullptr && !handlingError) {
        handlingError = true;
        errorHandler(code);
    }
    // The terminal is given back before the lines are written, so that they stay on screen.
    console::CloseConsole();
    WriteLine(kKitErrorHeading);
    if (code >= 1 && code <= 9) WriteLine(KitErrorMessage(code));
    if (!fontNote.empty()) std::fprintf(stderr, "%s\n", fontNote.c_str());
    // The exit code tells the failure; the exit handler's run-time error line is not for it.
    console::EndProcess(kKitErrorExitCode);
}

void ExitProgram(int code) {
    display.exitCode = code;
    console::EndProcess(code);
}

std::vector<std::string> FontFileCandidates() {
    if (!board.fontPath.empty()) return {board.fontPath};
    std::vector<std::string> candidates;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        std::string exe(path, static_cast<std::size_t>(length));
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos)
            candidates.push_back(exe.substr(0, slash + 1) + std::string(kFontFileName));
    }
    candidates.push_back(std::string(TAVLEKALK_DATADIR) + "/" + std::string(kFontFileName));
    return candidates;
}

void LoadFontData(const std::uint8_t* data, std::size_t size, std::uint8_t header[kFontHeaderBytes],
                  std::uint8_t glyphs[kGlyphCount][8]) {
    std::memset(header, 0, kFontHeaderBytes);
    std::memset(glyphs, 0, kGlyphCount * 8);
    const std::size_t headerBytes = std::min<std::size_t>(size, kFontHeaderBytes);
    if (headerBytes > 0) std::memcpy(header, data, headerBytes);
    if (size < 2) return;
    const std::size_t total = data[0] | (data[1] << 8);
    if (total <= kFontHeaderBytes || size <= kFontHeaderBytes) return;
    std::size_t glyphBytes = total - kFontHeaderBytes;
    glyphBytes = std::min<std::size_t>(glyphBytes, kGlyphCount * 8);
    glyphBytes = std::min<std::size_t>(glyphBytes, size - kFontHeaderBytes);
    std::memcpy(&glyphs[0][0], data + kFontHeaderBytes, glyphBytes);
}

std::vector<std::uint8_t> SurfaceRows() {
    const int bytesPerRow = (SurfaceWidth() + 7) / 8;
    const int height = SurfaceHeight();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(bytesPerRow) * height);
    // Byte column c is one half of strip c / 2, whose words run from the top row down.
    int columnStart[kMaxScreenWidth / 8];
    for (int c = 0; c < bytesPerRow; ++c) columnStart[c] = display.xOffset[8 * c];
    std::uint8_t* to = rows.data();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < bytesPerRow; ++c) *to++ = board.memory[columnStart[c] + 2 * r];
    return rows;
}

int SurfaceWidth() {
    return display.screenMaxX + 1;
}
int SurfaceHeight() {
    return display.screenMaxY + 1;
}

void PresentSurface() {
    if (!board.graphicsOn || !display.surfaceChanged) return;
    ShowSurface();
}

}  // namespace kit
