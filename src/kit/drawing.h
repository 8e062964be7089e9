#pragma once
// World coordinates and drawing primitives of the graphics kit. Everything draws into the active
// window (kit/windows.h), whose drawing state is kept in `active`: the window's device origin
// and extent, its world range, current point and drawing modes.
//
// Window-relative device coordinates run x = 0 .. width and y = 0 .. height (both ends included)
// from the window's lower-left pixel (originX, originY). Nothing any primitive is given makes it
// write outside the pixel surface.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/real48.h"

namespace kit {

// Drawing modes: 255 sets pixels, 0 clears them, any other value inverts them.
inline constexpr int kSetPixels = 255;
inline constexpr int kClearPixels = 0;

// The drawing state of the active window: a copy of its record with the insets added.
struct DrawingState {
    int originX = 0, originY = 0;       // device position of the lower-left pixel
    int width = 0, height = 0;          // the area covers x = 0 .. width, y = 0 .. height
    int col0 = 0, row0 = 0;             // text cell of the upper-left corner
    int textWidth = 0, textHeight = 0;  // last text column and row, relative
    Real48 xMin, yMin, xSpan, ySpan;    // world coordinates
    int currentX = 0, currentY = 0;     // current point, window-relative pixels
    int drawMode = kSetPixels;
    int backMode = 0;    // byte written by window clearing
    int colourSlot = 0;  // colour slot of the window's text in text mode
    std::string title;   // at most 80 characters
};
extern DrawingState active;

// World to window-relative device: ClampTrunc((v - min) * extent / span), in Real48 in this order.
int WorldToDeviceX(Real48 x);
int WorldToDeviceY(Real48 y);

// World-coordinate drawing; each raises kit error 4 in text mode.
void MoveTo(Real48 x, Real48 y);
// Line from the current point; the current point becomes the converted (unclipped) end.
void LineTo(Real48 x, Real48 y);
void DrawRectangle(Real48 x1, Real48 x2, Real48 y1, Real48 y2);
// The radius goes through the full vertical conversion, origin included.
void DrawCircle(Real48 xc, Real48 yc, Real48 r);
void DrawTextWorld(Real48 x, Real48 y, std::string_view s);

// Window-relative device drawing.
void PlotPixel(int x, int y);                   // only inside 0..width, 0..height
void DrawLine(int x1, int y1, int x2, int y2);  // clipped to the drawing area
// Rectangle outline; a corner beyond the area moves to its edge and that side is left out.
void DrawBox(int x1, int y1, int x2, int y2);
void DrawDeviceCircle(int cx, int cy, int r);
// 8 x 8 text whose first cell has its lower-left corner at (x, y); { | } [ \ ] show as the
// Danish letters ae o-slash a-ring and their capitals.
void DrawTextAtPixel(int x, int y, std::string_view s);

// Absolute device drawing (screen pixels, no window).
void PlotAbsolute(int x, int y);
void DrawSegment(int x1, int y1, int x2, int y2);  // no clipping; both ends plotted
// For each row yFrom .. yTo: `value` into (w + 7) / 8 bytes from the byte of pixel x.
void FillRows(int x, int yFrom, int w, int yTo, std::uint8_t value);
// The pixel as the drawing mode sees it: set and drawMode != 0, or clear and drawMode == 0.
bool ReadScreenPixel(int x, int y);

// Cohen-Sutherland clipping of a segment to 0..width, 0..height; false when nothing is left.
bool ClipLine(int& x1, int& y1, int& x2, int& y2, int width, int height);
// The integer nearest to the square root of n (n >= 0; 0 for negative n).
int ISqrtRound(int n);
// The character { | } [ \ ] replaced by its Danish letter; others unchanged.
std::uint8_t ReplaceDanish(std::uint8_t c);

}  // namespace kit
