// World coordinates, clipping and the drawing primitives on the pixel surface.
#include "kit/drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "console/cp865.h"
#include "kit/graphics_screen.h"
#include "kit/surface_texts.h"
#include "kit/windows.h"

namespace kit {

using console::operator""_cp;

DrawingState active;

namespace {

void RequireGraphics() {
    if (display.textModeActive) RaiseKitError(4);
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// The pixel rule: 255 sets, 0 clears, anything else inverts.
void PlotBit(std::uint8_t& byte, std::uint8_t mask) {
    if (active.drawMode == kSetPixels)
        byte |= mask;
    else if (active.drawMode == kClearPixels)
        byte &= static_cast<std::uint8_t>(~mask);
    else
        byte ^= mask;
}

// The glyph rule, by the low byte of the drawing mode as a signed value: negative stores the
// glyph row, 0 its complement, positive inverts the screen byte with it.
void WriteGlyphByte(std::uint8_t& byte, std::uint8_t glyph) {
    // 255 turns into -1 here and stores the glyph. This rule and PlotBit part on other values: 200
    // is -56 here and stores, while PlotBit inverts with it.
    const auto mode = static_cast<std::int8_t>(active.drawMode & 0xFF);
    if (mode < 0)
        byte = glyph;
    else if (mode == 0)
        byte = static_cast<std::uint8_t>(~glyph);
    else
        byte ^= glyph;
}

// One bit for each edge passed, 0 for a point inside or on an edge. Two ends that share a bit lie
// beyond the same edge, so nothing between them can be visible.
int Outcode(int x, int y, int width, int height) {
    int code = 0;
    if (x > width) code |= 4;
    if (x < 0) code |= 8;
    if (y > height) code |= 1;
    if (y < 0) code |= 2;
    return code;
}

// a + ClampTrunc(Real48(d) * (Real48(n) / Real48(m))): the quotient first, then the product.
int MoveAlong(int a, int d, int n, int m) {
    // m must not be 0. ClipLine guarantees that: the moved end is beyond an edge that the other
    // end is not beyond, so their coordinates across that edge differ.
    return a + ClampTrunc(Real48(d) * (Real48(n) / Real48(m)));
}

}  // namespace

int WorldToDeviceX(Real48 x) {
    // With xMin 0, xSpan 10 and width 400, x = 2.5 gives 100. The result may lie outside the
    // window; clipping is left to the drawing calls.
    return ClampTrunc((x - active.xMin) * Real48(active.width) / active.xSpan);
}

int WorldToDeviceY(Real48 y) {
    return ClampTrunc((y - active.yMin) * Real48(active.height) / active.ySpan);
}

void MoveTo(Real48 x, Real48 y) {
    RequireGraphics();
    active.currentX = WorldToDeviceX(x);
    active.currentY = WorldToDeviceY(y);
}

void LineTo(Real48 x, Real48 y) {
    RequireGraphics();
    const int toX = WorldToDeviceX(x), toY = WorldToDeviceY(y);
    DrawLine(active.currentX, active.currentY, toX, toY);
    // Keeping the unclipped end lets the next line start from its true point, so a path that
    // leaves the window and returns keeps its slopes.
    active.currentX = toX;
    active.currentY = toY;
}

void DrawRectangle(Real48 x1, Real48 x2, Real48 y1, Real48 y2) {
    RequireGraphics();
    // The order changes here: this function takes both x values first, DrawBox takes corner by
    // corner.
    DrawBox(WorldToDeviceX(x1), WorldToDeviceY(y1), WorldToDeviceX(x2), WorldToDeviceY(y2));
}

void DrawCircle(Real48 xc, Real48 yc, Real48 r) {
    RequireGraphics();
    DrawDeviceCircle(WorldToDeviceX(xc), WorldToDeviceY(yc), WorldToDeviceY(r));
}

void DrawTextWorld(Real48 x, Real48 y, std::string_view s) {
    RequireGraphics();
    DrawTextAtPixel(WorldToDeviceX(x), WorldToDeviceY(y), s);
}

void PlotPixel(int x, int y) {
    if (x < 0 || y < 0 || x > active.width || y > active.height) return;
    PlotAbsolute(active.originX + x, active.originY + y);
}

bool ClipLine(int& x1, int& y1, int& x2, int& y2, int width, int height) {
    // Computed once, since the loop moves just the first end. The swap below exchanges the codes
    // along with the points.
    int c2 = Outcode(x2, y2, width, height);
    // Each pass puts one end on an edge; rounding can leave an end just outside, so the passes
    // are bounded rather than trusted to converge.
    for (int pass = 0; pass < 16; ++pass) {
        int c1 = Outcode(x1, y1, width, height);
        if (c1 == 0 && c2 == 0) return true;
        if ((c1 & c2) != 0) return false;
        // The end to move must be the first one. The caller's ends can therefore come back
        // exchanged, and a dashed line then starts its pattern at the other end.
        if (c1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(c1, c2);
        }
        // One edge is handled per pass. For (0,0)-(200,100) in a 100 by 100 area the ends are
        // swapped, then (200,100) moves to (100,50), and the next pass finds both ends inside.
        if (c1 & 1) {
            x1 = MoveAlong(x1, x2 - x1, height - y1, y2 - y1);
            y1 = height;
        } else if (c1 & 2) {
            x1 = MoveAlong(x1, x2 - x1, 0 - y1, y2 - y1);
            y1 = 0;
        } else if (c1 & 4) {
            y1 = MoveAlong(y1, y2 - y1, width - x1, x2 - x1);
            x1 = width;
        } else {
            y1 = MoveAlong(y1, y2 - y1, 0 - x1, x2 - x1);
            x1 = 0;
        }
    }
    return false;
}

void DrawLine(int x1, int y1, int x2, int y2) {
    if (!ClipLine(x1, y1, x2, y2, active.width, active.height)) return;
    DrawSegment(active.originX + x1, active.originY + y1, active.originX + x2, active.originY + y2);
}

void DrawBox(int x1, int y1, int x2, int y2) {
    // Corners in the wrong order are taken in the right one, so that the edges clamp alike.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    bool left = true, bottom = true, right = true, top = true;
    if (x1 < 0) x1 = 0, left = false;
    if (y1 < 0) y1 = 0, bottom = false;
    if (x2 > active.width) x2 = active.width, right = false;
    if (y2 > active.height) y2 = active.height, top = false;
    if (x1 > x2 || y1 > y2) return;  // wholly outside the area
    x1 += active.originX;
    x2 += active.originX;
    y1 += active.originY;
    y2 += active.originY;
    // The sides go round the box, each starting where the one before it ended, but DrawSegment
    // restarts the line pattern for every side.
    if (bottom) DrawSegment(x1, y1, x2, y1);
    if (right) DrawSegment(x2, y1, x2, y2);
    if (top) DrawSegment(x2, y2, x1, y2);
    if (left) DrawSegment(x1, y2, x1, y1);
}

int ISqrtRound(int n) {
    if (n <= 0) return 0;
    // The floating-point root is just a first guess; the two loops correct it to the exact floor.
    // long long keeps (m + 1) squared from overflowing near the top of int.
    auto m = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    while (m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    // The midpoint squared is m * m + m + 0.25, so whole numbers up to m * m + m are nearer to m:
    // 6 gives 2, 7 gives 3.
    return static_cast<int>(n <= m * m + m ? m : m + 1);
}

void DrawDeviceCircle(int cx, int cy, int r) {
    if (r > 32767) return;  // beyond any window; r * r must stay exact
    const long long aspect = display.aspect;
    int s = 0, b = 0;
    // Walks a down from r, and for each a covers the b values up to the new root, mirroring every
    // point eight ways until b passes a. For r = 5, a = 4 covers b = 0 to 2 and a = 3 covers b =
    // 3; then b is 4 and the loop ends. A radius of 0 or less plots nothing.
    for (int a = r; a >= b; --a) {
        const int t = ISqrtRound(r * r - a * a);
        b = s;
        s = t;
        for (; b < s; ++b) {
            // The aspect is a percentage applied to horizontal offsets, while vertical ones stay
            // as they are: at 150, an offset of 4 becomes 6.
            const int big = static_cast<int>(aspect * a / 100);
            const int small = static_cast<int>(aspect * b / 100);
            PlotPixel(cx + big, cy + b);
            PlotPixel(cx + small, cy + a);
            PlotPixel(cx - big, cy + b);
            PlotPixel(cx - small, cy + a);
            PlotPixel(cx - big, cy - b);
            PlotPixel(cx - small, cy - a);
            PlotPixel(cx + big, cy - b);
            PlotPixel(cx + small, cy - a);
        }
    }
}

// Letters are paired by position, which works because the _cp text holds one code page byte per
// letter.
std::uint8_t ReplaceDanish(std::uint8_t c) {
    static constexpr std::string_view from = "{|}[\\]";
    static constexpr std::string_view to = "æøåÆØÅ"_cp;
    const std::size_t i = from.find(static_cast<char>(c));
    return i == std::string_view::npos ? c : static_cast<std::uint8_t>(to[i]);
}

void DrawTextAtPixel(int x, int y, std::string_view s) {
    // The first cell has to fit across the width, or nothing is drawn. Longer text is cut to the
    // cells from x to the right edge: width 100 and x 60 leave 41 pixels, so 5 characters.
    if (x < 0 || x + 7 > active.width) return;
    std::size_t count = s.size();
    if (x + 7 + 8 * static_cast<long long>(count) > active.width)
        count = std::min<std::size_t>(count, static_cast<std::size_t>((active.width - x + 1) / 8));
    if (y < 0 || y + 7 > active.height) return;
    // Glyph rows are written as whole screen bytes, so the text moves right to the next byte
    // boundary: absolute x 10 becomes byte 2, pixel 16.
    const int firstByte = (active.originX + x + 7) / 8;
    const int topY = active.originY + y + 7;
    const KitWindow* window = windows.activeWindow;
    const bool textWindow = window != nullptr && window->textCells;
    const KitWindow* owner = textWindow ? TextGroupOf(window) : window;
    const std::uint32_t group = owner == nullptr ? 0 : owner->serial;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = ReplaceDanish(static_cast<std::uint8_t>(s[i]));
        const int px = 8 * (firstByte + static_cast<int>(i));
        int lit = 0, around = 0, rows = 0;
        for (int k = 0; k < 8; ++k) {
            const int py = topY - k;
            if (!OnScreen(px, py)) continue;
            std::uint8_t& byte = SurfaceByte(px, py);
            WriteGlyphByte(byte, display.glyphs[c][k]);
            const auto outside = static_cast<std::uint8_t>(~display.glyphs[c][k]);
            // Counted after the write, so the result is judged as it appears on the screen. With
            // 40 background pixels in the glyph, 21 lit ones mark it as inverted and 20 do not.
            lit += std::popcount(static_cast<std::uint8_t>(byte & outside));
            around += std::popcount(outside);
            ++rows;
        }
        if (rows < 8) continue;  // only whole glyphs are texts
        DrawnGlyph glyph;
        glyph.column = static_cast<std::int16_t>(px / 8);
        // Surface y grows upward, while the recorded rows count down from the top of the screen.
        glyph.top = static_cast<std::int16_t>(display.screenMaxY - topY);
        glyph.character = c;
        glyph.inverted = 2 * lit > around;
        glyph.inTextWindow = textWindow;
        glyph.group = group;
        if (textWindow) {
            const WindowGeometry& g = owner->geometry;
            glyph.windowLeft = static_cast<std::int16_t>(g.originX);
            glyph.windowRight = static_cast<std::int16_t>(g.originX + g.width);
            glyph.windowTop =
                static_cast<std::int16_t>(display.screenMaxY - (g.originY + g.height));
            glyph.windowBottom = static_cast<std::int16_t>(display.screenMaxY - g.originY);
            glyph.windowLayer = static_cast<std::int16_t>(WindowsUnder(owner));
        }
        // The flag is true for the inverting modes, where the earlier screen contents still shape
        // the result; the storing modes overwrite them.
        RecordGlyph(glyph, static_cast<std::int8_t>(active.drawMode & 0xFF) > 0);
    }
}

void PlotAbsolute(int x, int y) {
    // DrawSegment does not clip, so this test is what keeps its points inside the surface.
    if (!OnScreen(x, y)) return;
    PlotBit(SurfaceByte(x, y), PixelMask(x));
}

void DrawSegment(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), sx = Sign(x2 - x1);
    const int dy = std::abs(y2 - y1), sy = Sign(y2 - y1);
    // Works on a copy, so each segment begins at the start of the pattern and the shared style
    // stays unchanged.
    std::uint16_t pattern = display.lineStyle;
    int x = x1, y = y1;
    // Rotates the pattern left; the bit that left the top decides: 0 plots, 1 is a gap.
    const auto step = [&pattern, &x, &y] {
        const bool gap = (pattern & 0x8000) != 0;
        pattern = static_cast<std::uint16_t>((pattern << 1) | (gap ? 1 : 0));
        if (!gap) PlotAbsolute(x, y);
    };
    // Steps the major axis a to its end, moving the minor axis b when the error term says so:
    // x-major when dy < dx, else y-major (the single point and dx = dy among them).
    const auto run = [&step](int& a, int aEnd, int sa, int da, int& b, int sb, int db) {
        // Integer error stepping: e tells whether the minor axis is due. From (0,0) to (4,2) it
        // starts at 0 and the points are (0,0), (1,1), (2,1), (3,2), (4,2).
        int e = 2 * db - da;
        for (;;) {
            step();
            // Tested after plotting, so the last point is drawn too, and a single point ends here
            // before its zero step could loop forever.
            if (a == aEnd) break;
            a += sa;
            if (e < 0) {
                e += 2 * db;
            } else {
                e += 2 * db - 2 * da;
                b += sb;
            }
        }
    };
    if (dy < dx)
        run(x, x2, sx, dx, y, sy, dy);
    else
        run(y, y2, sy, dy, x, sx, dx);
}

void FillRows(int x, int yFrom, int w, int yTo, std::uint8_t value) {
    const long long count = (static_cast<long long>(w) + 7) / 8;
    if (count <= 0) return;
    // Rounds down for negative x too: -1 belongs to byte -1, where plain division would give 0.
    // Bytes left of the screen still use up the count, so x = -8 with w = 24 fills bytes 0 and 1.
    const long long firstByte = x >= 0 ? x / 8 : -((7 - static_cast<long long>(x)) / 8);
    const long long lastByte = std::min<long long>(firstByte + count - 1, display.screenMaxX / 8);
    const int rowFrom = std::max(yFrom, 0), rowTo = std::min(yTo, display.screenMaxY);
    for (int y = rowFrom; y <= rowTo; ++y)
        for (long long c = std::max(firstByte, 0LL); c <= lastByte; ++c)
            SurfaceByte(static_cast<int>(8 * c), y) = value;
    // Recorded texts under the filled area go with its pixels. The rows are flipped to count from
    // the top, so rowTo becomes the upper one.
    if (rowFrom <= rowTo && std::max(firstByte, 0LL) <= lastByte)
        EraseSurfaceTexts(static_cast<int>(std::max(firstByte, 0LL)), static_cast<int>(lastByte),
                          display.screenMaxY - rowTo, display.screenMaxY - rowFrom);
}

bool ReadScreenPixel(int x, int y) {
    // Off the screen the answer is false in either mode, even when clear pixels would count as
    // true.
    if (!OnScreen(x, y)) return false;
    const bool set = (SurfaceByteValue(x, y) & PixelMask(x)) != 0;
    return set == (active.drawMode != 0);
}

}  // namespace kit
