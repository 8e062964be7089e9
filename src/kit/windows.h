#pragma once
// Graphics kit windows: rectangles with their own world coordinates, modes, colour slot, title
// and text lines, stacked on the screen. Opening a window saves what lies under it; hiding or
// closing it gives that back, even under other overlapping windows. One window is active at a
// time and every drawing and text operation works in it (kit/drawing.h).
//
// The same operations work in both display states: in graphics mode a window is a pixel
// rectangle and text is drawn with the 8 x 8 glyphs; in text mode it is a rectangle of character
// cells written through the console.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/real48.h"
#include "kit/surface_texts.h"

namespace kit {

// The eight geometry values of a window, in the order the insets are added.
struct WindowGeometry {
    int originX = 0, originY = 0, width = 0, height = 0;
    int col0 = 0, row0 = 0, textWidth = 0, textHeight = 0;
};

// Window flags.
inline constexpr std::uint8_t kDrawFrameAndLines = 1 << 0;  // on first display
inline constexpr std::uint8_t kDropImageOnHide = 1 << 2;
inline constexpr std::uint8_t kDrawBorder = 1 << 3;  // on first display: pixel border
inline constexpr std::uint8_t kDrawFrame = 1 << 4;   // on first display: text frame

inline constexpr std::size_t kMaxTitleLength = 100;
inline constexpr std::size_t kMaxActiveTitleLength = 80;

struct KitWindow {
    KitWindow* next = nullptr;  // link in the list the window is on
    WindowGeometry insets;      // added to the geometry when the window becomes active
    WindowGeometry geometry;
    Real48 xMin, yMin, xSpan, ySpan;
    int currentX = 0, currentY = 0;
    int drawMode = 255, backMode = 0;
    int colourSlot = 0;
    std::string title;  // at most 100 characters
    std::uint8_t flags = 0;
    bool hasLines = false;
    std::vector<std::string> lines;  // one per text row inside the frame
    // What the screen showed under the window (or the window's own content while it is hidden):
    // bytes per row and rows - 1 as two 16-bit little-endian values, then the rows.
    std::unique_ptr<std::uint8_t[]> savedImage;
    int savedImageSize = 0;
    bool imageInGraphics = false;  // the display state the saved image was taken in
    DrawnGlyphs savedTexts;        // the glyphs of the saved image (graphics mode)
    bool textCells = false;        // defined in text cells: its texts are laid out in lines
    std::uint32_t serial = 0;      // tells the windows apart, in the order they were defined
};

// The window lists and the standard windows.
struct WindowLists {
    KitWindow* openWindows = nullptr;     // on screen, topmost first
    KitWindow* definedWindows = nullptr;  // defined but not on screen
    KitWindow* activeWindow = nullptr;    // none after CloseWindow until the next activation
    KitWindow* baseWindow = nullptr;      // the whole screen, on no list
    KitWindow* helpWindow = nullptr;      // the field editor's key help
};
extern WindowLists windows;

// Defining and setting (nothing is drawn). The define operations raise kit error 7 for corners in
// the wrong order and 8 when memory runs out; the set operations raise 3 for an empty reference.
void DefinePixelWindow(KitWindow*& w, int x1, int x2, int y1, int y2);
void DefineTextWindow(KitWindow*& w, int col1, int col2, int row1, int row2);
// A framed text window (two more columns and rows for the frame) showing the given lines, redrawn
// whenever it is opened (flags 0 and 2).
void DefineTextWindowWithLines(KitWindow*& w, int col1, int col2, int row1, int row2,
                               std::span<const std::string_view> lines);
void SetWorldCoordinates(KitWindow* w, Real48 xMin, Real48 xMax, Real48 yMin, Real48 yMax);
void SetWindowModes(KitWindow* w, int drawMode, int backMode);
void SetWindowColourSlot(KitWindow* w, int slot);
void SetWindowTitle(KitWindow* w, std::string_view title);

// Showing. OpenWindow and HideWindow raise kit error 3 for an empty reference.
void OpenWindow(KitWindow* w);
void HideWindow(KitWindow* w);
// Takes w off the screen and frees it; w becomes empty. An empty reference does nothing.
void CloseWindow(KitWindow*& w);
void ActivateWindow(KitWindow* w);

// Drawing in the active window.
void ClearWindow();
void DrawTextFrame();
void DrawWindowBorder();  // graphics mode only (kit error 4)
void ShowWindowLines();
void WriteTextAt(int col, int row, std::string_view s);
void GotoTextCell(int col, int row);

// Internal steps, also used by the menu kit and the axes.
void SwapImage(KitWindow* w);
bool WindowsOverlap(const KitWindow* a, const KitWindow* b);
bool OnList(const KitWindow* list, const KitWindow* w);
// The window whose lines w's texts belong to: the outermost text window on the screen that
// holds w's rectangle (a field's box inside its dialog), else w itself.
const KitWindow* TextGroupOf(const KitWindow* w);
// How many open windows lie under w (all of them when w is not open).
int WindowsUnder(const KitWindow* w);
// Frees every window and empties the lists (InitKit starts afresh with it).
void ResetWindows();
// The base and help windows of a freshly started kit.
void SetUpStandardWindows();

}  // namespace kit
