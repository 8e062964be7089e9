// Kit windows: definition, stacking with saved images, frames, borders, title bars and text.
#include "kit/windows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/console.h"
#include "console/cp865.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"

namespace kit {

using console::operator""_cp;

// A window has a single next link, so it can stand on one of the two lists at a time: every move
// unlinks it first and then pushes it onto the other. The order of openWindows is the stacking
// order that the image swapping relies on.
WindowLists windows;

namespace {

// The field editor's key help, one line per row inside the help window's frame.
constexpr std::string_view kHelpLines[] = {
    "<HOME>  markør til tekststart"_cp,
    "<END>   markør til tekstslut"_cp,
    "<DEL>   slet tegn på markørens plads"_cp,
    "<INS>   skift mellem overskriv og indsæt"_cp,
    "<^Y>    slet linie fra markørens plads"_cp,
    "<\x11─>    slet tegn til venstre FOR markør"_cp,
    "<\x1B>     ryk markør en plads til venstre"_cp,
    "<\x1A>     ryk markør en plads til højre"_cp,
};

// The double-line frame characters.
constexpr std::string_view kTopLeft = "╔"_cp, kTopRight = "╗"_cp, kBottomLeft = "╚"_cp,
                           kBottomRight = "╝"_cp, kHorizontal = "═"_cp, kVertical = "║"_cp;

// across counts only the horizontal pieces between the corners. A window with textWidth 20 has 21
// cells in a row, so DrawTextFrame asks for 19 pieces and the two corners fill the rest.
std::string FrameLine(std::string_view left, std::size_t across, std::string_view right) {
    std::string line(left);
    for (std::size_t i = 0; i < across; ++i) line += kHorizontal;
    line += right;
    return line;
}

// The comparison is strict: a request exactly as large as the largest free block is refused.
bool MemoryFor(std::size_t bytes) {
    return board.largestFreeBlock > bytes;
}

// The sums replace the old values in to, so activating the same window repeatedly does not add its
// insets twice. Negative width and height insets shrink the area.
void AddGeometry(DrawingState& to, const WindowGeometry& g, const WindowGeometry& inset) {
    to.originX = g.originX + inset.originX;
    to.originY = g.originY + inset.originY;
    to.width = g.width + inset.width;
    to.height = g.height + inset.height;
    to.col0 = g.col0 + inset.col0;
    to.row0 = g.row0 + inset.row0;
    to.textWidth = g.textWidth + inset.textWidth;
    to.textHeight = g.textHeight + inset.textHeight;
}

// With no open window and no base window this passes null on, and ActivateWindow raises kit error
// 3.
void ActivateBaseOrTop() {
    ActivateWindow(windows.openWindows != nullptr ? windows.openWindows : windows.baseWindow);
}

// w must already be off its former list, because its next link is overwritten here.
void PushFront(KitWindow*& list, KitWindow* w) {
    w->next = list;
    list = w;
}

// Low byte first and only 16 bits kept: 300 (0x012C) is stored as 2C 01, and Get16 puts it
// together again.
void Put16(std::uint8_t* p, int v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
int Get16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

bool InsideText(int column, int row) {
    return column >= 0 && row >= 0 && column < console::kScreenWidth &&
           row < console::ScreenHeight();
}

// The size leaves a margin over what ImageShape describes. In text mode, textWidth 9 and
// textHeight 4 mean 10 columns and 5 rows: SaveScreen writes 5 * 20 + 4 = 104 bytes, while this
// returns 6 * 11 * 2 + 4 = 136.
std::size_t ImageSize(const KitWindow* w) {
    const WindowGeometry& g = w->geometry;
    if (display.textModeActive)
        return static_cast<std::size_t>((g.textHeight + 2) * (g.textWidth + 2) * 2 + 4);
    return static_cast<std::size_t>((g.height + 1) * ((g.width + 7) / 8 + 1) + 4);
}

// The bytes per row and rows of the image of w's rectangle in the current display state.
void ImageShape(const KitWindow* w, int& bytesPerRow, int& rows) {
    const WindowGeometry& g = w->geometry;
    if (display.textModeActive) {
        bytesPerRow = (g.textWidth + 1) * 2;
        rows = g.textHeight + 1;
    } else {
        bytesPerRow = (g.width + 7) / 8;
        rows = g.height + 1;
    }
}

// The image bytes of a row, from `first` up to `last`, that lie on the screen in graphics mode.
struct ByteRange {
    int first, last;
};
// A byte that would start left of the screen is skipped whole: originX -12 gives first = 19 / 8 =
// 2, since byte 1 starts at -4. Right of the screen, last is set to -1 outright, because integer
// division rounds towards zero and -1 / 8 would wrongly let byte 0 through. A range with first
// above last is empty.
ByteRange BytesOnScreen(const WindowGeometry& g, int bytes) {
    const int first = g.originX >= 0 ? 0 : (-g.originX + 7) / 8;
    const int last = std::min(bytes - 1, g.originX > display.screenMaxX
                                             ? -1
                                             : (display.screenMaxX - g.originX) / 8);
    return {first, last};
}

// Copies the screen under w's rectangle into image (header, then the rows from the first row on).
void SaveScreen(const KitWindow* w, std::uint8_t* image) {
    const WindowGeometry& g = w->geometry;
    int bytesPerRow = 0, rows = 0;
    ImageShape(w, bytesPerRow, rows);
    Put16(image, bytesPerRow);
    // The header holds the row count less one; RestoreScreen adds the one back.
    Put16(image + 2, rows - 1);
    const ByteRange onScreen = BytesOnScreen(g, bytesPerRow);
    std::uint8_t* p = image + 4;
    for (int r = 0; r < rows; ++r) {
        if (display.textModeActive) {
            // The clamp only keeps the table index within 0 to 24 for rows off the screen. The
            // inside test below uses the unclamped row, so a row above or below the screen is
            // saved as blanks and not as a copy of the edge row.
            const int row = display.textLineTable[std::clamp(g.row0 + r, 0, 24)] / 160;
            for (int i = 0; i < bytesPerRow / 2; ++i) {
                const int column = g.col0 + i;
                const bool inside = InsideText(column, g.row0 + r);
                const console::ScreenCell cell =
                    inside ? console::CellAt(column, row) : console::ScreenCell{' ', 7};
                *p++ = cell.character;
                *p++ = cell.attribute;
            }
        } else {
            // Off the screen the image holds 0.
            std::memset(p, 0, static_cast<std::size_t>(bytesPerRow));
            const int y = g.originY + r;
            if (y >= 0 && y <= display.screenMaxY) {
                const std::uint8_t* row = board.memory + display.yOffset[y];
                for (int b = onScreen.first; b <= onScreen.last; ++b)
                    p[b] = row[display.xOffset[g.originX + 8 * b]];
            }
            p += bytesPerRow;
        }
    }
}

// Writes an image back onto the screen under w: as many rows and bytes per row as both the image
// and the window have.
void RestoreScreen(const KitWindow* w, const std::uint8_t* image) {
    const WindowGeometry& g = w->geometry;
    int bytesPerRow = 0, rows = 0;
    ImageShape(w, bytesPerRow, rows);
    const int savedBytesPerRow = Get16(image), savedRows = Get16(image + 2) + 1;
    const int n = std::min(rows, savedRows), m = std::min(bytesPerRow, savedBytesPerRow);
    const ByteRange onScreen = BytesOnScreen(g, m);
    for (int r = 0; r < n; ++r) {
        // The step between rows is the saved row length, not the shorter of the two, so that rows
        // stay aligned when the window's width differs from the image's.
        const std::uint8_t* p = image + 4 + static_cast<std::size_t>(r) * savedBytesPerRow;
        if (display.textModeActive) {
            for (int i = 0; i < m / 2; ++i) {
                const int column = g.col0 + i, row = g.row0 + r;
                // This test must come before the table lookup, because the row is not clamped here
                // as it is when saving.
                if (InsideText(column, row))
                    console::CellAt(column, display.textLineTable[row] / 160) = {p[2 * i],
                                                                                 p[2 * i + 1]};
            }
        } else {
            const int y = g.originY + r;
            if (y < 0 || y > display.screenMaxY) continue;
            std::uint8_t* row = board.memory + display.yOffset[y];
            for (int b = onScreen.first; b <= onScreen.last; ++b)
                row[display.xOffset[g.originX + 8 * b]] = p[b];
            if (onScreen.first <= onScreen.last) display.surfaceChanged = true;
        }
    }
}

// The surface rectangle an image of w covers in graphics mode: byte columns, and rows from the
// top.
struct SurfaceRectangle {
    int firstColumn, lastColumn, firstRow, lastRow;
};
// Turns y, which grows upwards, into rows counted from the top. With screenMaxY 199, originY 20
// and height 39 the image has 40 rows, so firstRow is 199 - 59 = 140 and lastRow is 199 - 20 =
// 179.
SurfaceRectangle ImageRectangle(const KitWindow* w) {
    const WindowGeometry& g = w->geometry;
    int bytesPerRow = 0, rows = 0;
    ImageShape(w, bytesPerRow, rows);
    return {g.originX / 8, g.originX / 8 + bytesPerRow - 1,
            display.screenMaxY - (g.originY + rows - 1), display.screenMaxY - g.originY};
}

// The glyphs under w's rectangle, kept with its image.
DrawnGlyphs TextsUnder(const KitWindow* w) {
    // In text mode the character cells in the image already carry the text, so there are no glyphs
    // to keep beside it.
    if (display.textModeActive) return {};
    const SurfaceRectangle r = ImageRectangle(w);
    return SurfaceTextsIn(r.firstColumn, r.lastColumn, r.firstRow, r.lastRow);
}

void RestoreTexts(const KitWindow* w, const DrawnGlyphs& saved) {
    if (display.textModeActive) return;
    const SurfaceRectangle r = ImageRectangle(w);
    RestoreSurfaceTexts(r.firstColumn, r.lastColumn, r.firstRow, r.lastRow, saved);
}

// Both a refusal by the kit's own memory figure and a failed allocation end in kit error 8. The
// buffer comes back zeroed and owned by the caller.
std::unique_ptr<std::uint8_t[]> Allocate(std::size_t size) {
    if (!MemoryFor(size)) RaiseKitError(8);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (!buffer) RaiseKitError(8);
    std::memset(buffer.get(), 0, size);
    return buffer;
}

// Takes w off the list; with restack, the windows above w that overlap it are peeled off and
// put back, so that w leaves the screen and keeps its own content. True when w was covered.
bool UnlinkWindow(KitWindow*& list, KitWindow* w, bool restack) {
    std::vector<KitWindow*> remembered;
    // Holding the address of the link, not the window before, lets the head of the list be removed
    // just like one in the middle.
    KitWindow** link = &list;
    while (*link != nullptr && *link != w) {
        KitWindow* q = *link;
        if (restack && WindowsOverlap(w, q)) {
            SwapImage(q);
            remembered.push_back(q);
        }
        link = &q->next;
    }
    const bool covered = !remembered.empty();
    if (covered) {
        SwapImage(w);
        for (auto q = remembered.rbegin(); q != remembered.rend(); ++q) SwapImage(*q);
    }
    if (*link == w) *link = w->next;
    w->next = nullptr;
    return covered;
}

// column and row count from 0 on the whole screen, while the cursor calls count from 1. Characters
// outside the screen are dropped one by one, but the cursor still ends after the full length of s.
void WriteCells(int column, int row, std::string_view s) {
    console::SetTextAttribute(display.colourSlots[active.colourSlot & 15]);
    console::PlaceCursor(column + 1, row + 1);
    console::WriteText({});  // takes the colour over
    // The cells are stored directly, so that every byte shows as its glyph and the last cell of
    // the screen does not scroll it.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (InsideText(c, row))
            console::CellAt(c, row) = {static_cast<std::uint8_t>(s[i]),
                                       console::state.physicalAttribute};
    }
    console::PlaceCursor(column + static_cast<int>(s.size()) + 1, row + 1);
}

}  // namespace

// Compares addresses only and does not read through w; a null w gives false.
bool OnList(const KitWindow* list, const KitWindow* w) {
    for (const KitWindow* q = list; q != nullptr; q = q->next)
        if (q == w) return true;
    return false;
}

// Places the rectangle on whole bytes, clips it to the screen and puts the new record on the
// defined list. w is set last, so an error raised earlier leaves the caller's reference as it was.
// A window that w referred to before is not freed.
void DefinePixelWindow(KitWindow*& w, int x1, int x2, int y1, int y2) {
    if (x1 > x2 || y1 > y2) RaiseKitError(7);
    if (!MemoryFor(sizeof(KitWindow))) RaiseKitError(8);
    // The left edge goes down to a multiple of 8 and the right edge to the last pixel of a byte,
    // so that images can be copied by whole bytes: 13 and 20 become 8 and 23.
    x1 &= ~7;
    x2 = ((x2 + 7) & ~7) - 1;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, display.screenMaxX);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, display.screenMaxY);
    // A rectangle wholly off the screen leaves nothing to cover.
    if (x1 > x2 || y1 > y2) RaiseKitError(7);
    auto* record = new (std::nothrow) KitWindow;
    if (record == nullptr) RaiseKitError(8);
    // The counter is not part of the window lists, so it runs on through ResetWindows and a
    // restarted kit does not hand out the old serials again.
    static std::uint32_t serials = 0;
    record->serial = ++serials;
    WindowGeometry& g = record->geometry;
    g.originX = x1;
    g.originY = y1;
    // Extents are the last offset, not a count: pixels 8 to 23 give width 15 and textWidth 1,
    // which means two text columns. Loops and sizes elsewhere therefore use the extent plus one.
    g.width = x2 - x1;
    g.height = y2 - y1;
    g.col0 = x1 / 8;
    // Text rows count from the top and y from the bottom, so the first row comes from the upper
    // edge y2.
    g.row0 = (display.screenMaxY - y2) / 8;
    g.textWidth = g.width / 8;
    g.textHeight = g.height / 8;
    record->xSpan = g.width;
    record->ySpan = g.height;
    PushFront(windows.definedWindows, record);
    w = record;
}

// Converts cells to pixels and lets DefinePixelWindow do the rest: columns 10 to 19 become x 80 to
// 159. If clipping brings col2 or row2 below the first column or row, the corners are in the wrong
// order and kit error 7 follows.
void DefineTextWindow(KitWindow*& w, int col1, int col2, int row1, int row2) {
    col2 = std::min(col2, display.textMaxCol);
    row2 = std::min(row2, display.textMaxRow);
    DefinePixelWindow(w, 8 * col1, 8 * col2 + 7, display.screenMaxY - (8 * row2 + 7),
                      display.screenMaxY - 8 * row1);
    // The cell geometry is set again from the arguments, so that clipping in pixels does not
    // change the text layout.
    w->geometry.col0 = col1;
    w->geometry.row0 = row1;
    w->textCells = true;
    w->geometry.textWidth = col2 - col1;
    w->geometry.textHeight = row2 - row1;
}

void DefineTextWindowWithLines(KitWindow*& w, int col1, int col2, int row1, int row2,
                               std::span<const std::string_view> lines) {
    DefineTextWindow(w, col1, col2 + 2, row1, row2 + 2);
    w->lines.assign(lines.begin(), lines.end());
    w->hasLines = true;
    // Dropping the image on hiding makes the next opening count as a first display, which is what
    // has the frame and lines drawn again. The flags are assigned, not added to those already set.
    w->flags = kDrawFrameAndLines | kDropImageOnHide;
}

// Only the window's record changes. Drawing works from the copy in active, so new coordinates,
// like new modes, colour slot or title, take effect at the next ActivateWindow.
void SetWorldCoordinates(KitWindow* w, Real48 xMin, Real48 xMax, Real48 yMin, Real48 yMax) {
    if (w == nullptr) RaiseKitError(3);
    w->xMin = xMin;
    w->yMin = yMin;
    w->xSpan = xMax - xMin;
    w->ySpan = yMax - yMin;
    w->currentX = w->currentY = 0;
}

void SetWindowModes(KitWindow* w, int drawMode, int backMode) {
    if (w == nullptr) RaiseKitError(3);
    w->drawMode = drawMode;
    w->backMode = backMode;
}

void SetWindowColourSlot(KitWindow* w, int slot) {
    if (w == nullptr) RaiseKitError(3);
    w->colourSlot = slot & 0xFF;
}

void SetWindowTitle(KitWindow* w, std::string_view title) {
    if (w == nullptr) RaiseKitError(3);
    w->title = std::string(title.substr(0, kMaxTitleLength));
}

// The outgoing window's position is written back before the new values are loaded, so activating
// the window that is already active keeps its position. This writes through windows.activeWindow,
// which must therefore be null or point to a living window.
void ActivateWindow(KitWindow* w) {
    if (w == nullptr) RaiseKitError(3);
    if (windows.activeWindow != nullptr) {
        windows.activeWindow->currentX = active.currentX;
        windows.activeWindow->currentY = active.currentY;
    }
    AddGeometry(active, w->geometry, w->insets);
    active.xMin = w->xMin;
    active.yMin = w->yMin;
    active.xSpan = w->xSpan;
    active.ySpan = w->ySpan;
    active.currentX = w->currentX;
    active.currentY = w->currentY;
    active.drawMode = w->drawMode;
    active.backMode = w->backMode;
    active.colourSlot = w->colourSlot;
    active.title = w->title.substr(0, kMaxActiveTitleLength);
    windows.activeWindow = w;
}

// Exchanges the screen under w with its saved image, so one call shows the window and the next
// takes it off. On a first display there is no image yet: the screen is saved, then w is activated
// and cleared, since ClearWindow works on the active window.
void SwapImage(KitWindow* w) {
    const std::size_t size = ImageSize(w);
    if (!w->savedImage) {
        w->savedImage = Allocate(size);
        w->savedImageSize = static_cast<int>(size);
        w->imageInGraphics = !display.textModeActive;
        SaveScreen(w, w->savedImage.get());
        w->savedTexts = TextsUnder(w);
        ActivateWindow(w);
        ClearWindow();
        return;
    }
    const bool graphics = !display.textModeActive;
    if (w->imageInGraphics != graphics) {
        // An image of the other display state is never shown in this one: only the screen is kept.
        w->savedImage = Allocate(size);
        w->savedImageSize = static_cast<int>(size);
        w->imageInGraphics = graphics;
        SaveScreen(w, w->savedImage.get());
        w->savedTexts = TextsUnder(w);
        return;
    }
    const std::size_t savedSize = static_cast<std::size_t>(w->savedImageSize);
    // SaveScreen overwrites the saved image, so the old one is copied first. Allocating the copy
    // before anything changes also means that kit error 8 leaves both screen and image untouched.
    std::unique_ptr<std::uint8_t[]> copy = Allocate(savedSize);
    std::memcpy(copy.get(), w->savedImage.get(), savedSize);
    // The glyphs on the screen must be collected before RestoreTexts replaces them; they become
    // the saved ones at the end.
    DrawnGlyphs texts = TextsUnder(w);
    SaveScreen(w, w->savedImage.get());
    RestoreScreen(w, copy.get());
    RestoreTexts(w, w->savedTexts);
    w->savedTexts = std::move(texts);
}

// Puts back what lay under w, which is going: its own content is not kept.
void PutBackUnder(KitWindow* w) {
    if (!w->savedImage) return;
    if (w->imageInGraphics != !display.textModeActive) return;  // not shown in this state
    RestoreScreen(w, w->savedImage.get());
    RestoreTexts(w, w->savedTexts);
}

// Compares pixel rectangles in both display states, with extents as last offsets. A window from x
// 8 with width 15 ends at 23, so a neighbour starting at 24 does not overlap it, but one starting
// at 16 does if their y ranges also meet.
bool WindowsOverlap(const KitWindow* a, const KitWindow* b) {
    const WindowGeometry& p = a->geometry;
    const WindowGeometry& q = b->geometry;
    const auto rangesMeet = [](int from1, int extent1, int from2, int extent2) {
        if (from1 == from2) return true;
        return from1 < from2 ? from1 + extent1 >= from2 : from2 + extent2 >= from1;
    };
    return rangesMeet(p.originX, p.width, q.originX, q.width) &&
           rangesMeet(p.originY, p.height, q.originY, q.height);
}

// An open window is raised, a defined one is shown, and a window on neither list only makes the
// base window active.
void OpenWindow(KitWindow* w) {
    if (w == nullptr) RaiseKitError(3);
    if (OnList(windows.openWindows, w)) {
        // True means that unlinking has already swapped w off the screen, so a second swap shows
        // it again, now above the others. An uncovered window needs no redrawing, only its new
        // place in the list.
        if (UnlinkWindow(windows.openWindows, w, true)) SwapImage(w);
        ActivateWindow(w);
        PushFront(windows.openWindows, w);
    } else if (OnList(windows.definedWindows, w)) {
        UnlinkWindow(windows.definedWindows, w, false);
        // Must be read before SwapImage, which creates the image. On later openings the swap
        // brings the window's content back, so nothing is drawn anew.
        const bool first = !w->savedImage;
        SwapImage(w);
        ActivateWindow(w);
        if (first) {
            if (w->flags & kDrawBorder) DrawWindowBorder();
            if (w->flags & kDrawFrame) DrawTextFrame();
            if (w->flags & kDrawFrameAndLines) ShowWindowLines();
        }
        PushFront(windows.openWindows, w);
    } else {
        ActivateWindow(windows.baseWindow);
    }
}

// After the swap the saved image holds the window's own content, ready for the next opening. The
// top window or the base window becomes active even when w was not open.
void HideWindow(KitWindow* w) {
    if (w == nullptr) RaiseKitError(3);
    if (OnList(windows.openWindows, w)) {
        // A covered window was already swapped off while being unlinked; swapping again would
        // bring it back.
        if (!UnlinkWindow(windows.openWindows, w, true)) SwapImage(w);
        if (w->flags & kDropImageOnHide) {
            w->savedImage.reset();
            w->savedImageSize = 0;
            w->savedTexts.clear();
        }
        PushFront(windows.definedWindows, w);
    }
    ActivateBaseOrTop();
}

void CloseWindow(KitWindow*& w) {
    if (w == nullptr) return;
    // Cleared before the record is freed, because the activation at the end would otherwise write
    // the position into it.
    windows.activeWindow = nullptr;
    if (OnList(windows.openWindows, w)) {
        if (!UnlinkWindow(windows.openWindows, w, true)) PutBackUnder(w);
    } else if (OnList(windows.definedWindows, w)) {
        UnlinkWindow(windows.definedWindows, w, false);
    } else {
        // A window on neither list, such as the base window, is not freed and the caller's
        // reference stays set.
        ActivateBaseOrTop();
        return;
    }
    if (windows.helpWindow == w) windows.helpWindow = nullptr;
    delete w;
    w = nullptr;
    ActivateBaseOrTop();
}

// Both extents are last offsets, so the bottom and top rows are included. In text mode a textWidth
// of 9 takes ten blanks for each row.
void ClearWindow() {
    if (!display.textModeActive) {
        FillRows(active.originX, active.originY, active.width, active.originY + active.height,
                 static_cast<std::uint8_t>(active.backMode));
        return;
    }
    const std::string blanks(static_cast<std::size_t>(std::max(active.textWidth + 1, 0)), ' ');
    for (int row = 0; row <= active.textHeight; ++row) WriteTextAt(0, row, blanks);
}

// col and row count from 0 at the upper left of the active area. The clipping to the window here
// applies to text mode; in graphics mode the whole string is handed on.
void WriteTextAt(int col, int row, std::string_view s) {
    if (s.empty()) return;
    if (!display.textModeActive) {
        // Gives the lowest pixel line of the cell, as y grows upwards: with height 79, row 0 lies
        // at 72 and row 1 at 64.
        DrawTextAtPixel(8 * col, active.height - 8 * row - 7, s);
        return;
    }
    const int room = active.textWidth + 1 - col;
    if (room <= 0) return;
    if (static_cast<int>(s.size()) > room) s = s.substr(0, static_cast<std::size_t>(room));
    if (row > active.textHeight) return;
    WriteCells(active.col0 + col, active.row0 + row, s);
}

void GotoTextCell(int col, int row) {
    console::PlaceCursor(active.col0 + col + 1, active.row0 + row + 1);
}

// The insets are cleared and the window reactivated first, so that a frame drawn again lands on
// the outer edge and not inside the earlier one.
void DrawTextFrame() {
    if (windows.activeWindow != nullptr) {
        windows.activeWindow->insets = {};
        ActivateWindow(windows.activeWindow);
    }
    const int w = active.textWidth, h = active.textHeight;
    const auto across = static_cast<std::size_t>(std::max(w - 1, 0));
    std::string top = FrameLine(kTopLeft, across, kTopRight);
    const std::string& title = active.title;
    // Centres the title over the top line: with w = 20 and a title of 6 characters it starts at
    // (22 - 6) / 2 = 8. A title too long starts at 0 and is cut at the end of the line.
    const std::size_t start =
        static_cast<std::size_t>(std::max(0, (w + 2 - static_cast<int>(title.size())) / 2));
    for (std::size_t i = 0; i < title.size() && start + i < top.size(); ++i)
        top[start + i] = title[i];
    WriteTextAt(0, 0, top);
    for (int row = 1; row <= h - 1; ++row) {
        WriteTextAt(0, row, kVertical);
        WriteTextAt(w, row, kVertical);
    }
    WriteTextAt(0, h, FrameLine(kBottomLeft, across, kBottomRight));
    if (windows.activeWindow != nullptr) {
        // One cell is taken off each side, in pixels and in cells: a textWidth of 20 becomes 18.
        // Reactivating makes later text fall inside the frame.
        windows.activeWindow->insets = {8, 8, -16, -16, 1, 1, -2, -2};
        ActivateWindow(windows.activeWindow);
    }
}

// DrawTextFrame leaves the inside of the frame active, so row 0 is the first row below the top
// line. Without lines only the frame is drawn.
void ShowWindowLines() {
    DrawTextFrame();
    const KitWindow* w = windows.activeWindow;
    if (w == nullptr || !w->hasLines) return;
    const auto capacity = static_cast<std::size_t>(std::max(active.textWidth, 0));
    for (int row = 0; row <= active.textHeight; ++row) {
        if (static_cast<std::size_t>(row) >= w->lines.size()) break;
        WriteTextAt(0, row, std::string_view(w->lines[row]).substr(0, capacity));
    }
}

// Clears the insets first, for the same reason as the text frame, then draws outwards from the
// full rectangle and leaves the inside active.
void DrawWindowBorder() {
    if (display.textModeActive) RaiseKitError(4);
    KitWindow* w = windows.activeWindow;
    if (w != nullptr) {
        w->insets = {};
        ActivateWindow(w);
    }
    if (!active.title.empty()) {
        // The title bar: a solid bar over the top 10 rows, a cleared outline round it and the
        // title in dark letters on it.
        const int col = std::max(0, (active.width / 8 - static_cast<int>(active.title.size())) / 2);
        FillRows(active.originX, active.originY + active.height - 9, active.width,
                 active.originY + active.height, 255);
        // Mode 0 makes the outline and title dark on the solid bar. The window's own mode is put
        // back before its border is drawn.
        const int mode = active.drawMode;
        active.drawMode = 0;
        DrawBox(0, active.height - 9, active.width, active.height);
        // WriteTextAt measures from active.height, so this moves the title one pixel down. The
        // further 9 below take the whole bar off the area to be bordered.
        active.height -= 1;
        WriteTextAt(col, 0, active.title);
        active.drawMode = mode;
        active.height -= 9;
        // With height 99 the bar covers 90 to 99 and the border 0 to 89; together with the insets
        // below, the inside becomes 1 to 87. Without a title it is 1 to 98.
        if (w != nullptr) w->insets.height = -11;
    }
    DrawBox(0, 0, active.width, active.height);
    if (w != nullptr) {
        w->insets.originX += 1;
        w->insets.originY += 1;
        w->insets.width -= 2;
        w->insets.height -= 2;
        ActivateWindow(w);
    }
}

const KitWindow* TextGroupOf(const KitWindow* w) {
    const auto holds = [](const KitWindow* outer, const KitWindow* inner) {
        const WindowGeometry& a = outer->geometry;
        const WindowGeometry& b = inner->geometry;
        return a.originX <= b.originX && b.originX + b.width <= a.originX + a.width &&
               a.originY <= b.originY && b.originY + b.height <= a.originY + a.height;
    };
    // Each window is tested against the group found so far, not against w, so the result can only
    // grow outwards. w itself may be met on the way, which changes nothing.
    const KitWindow* group = w;
    for (const KitWindow* q = windows.openWindows; q != nullptr; q = q->next)
        if (q->textCells && holds(q, group)) group = q;
    return group;
}

int WindowsUnder(const KitWindow* w) {
    int under = 0;
    bool found = false;
    // found is set after the count, so w is not counted itself: in the order A, w, B, C the answer
    // is 2.
    for (const KitWindow* q = windows.openWindows; q != nullptr; q = q->next) {
        if (found) ++under;
        found = found || q == w;
    }
    if (found) return under;
    for (const KitWindow* q = windows.openWindows; q != nullptr; q = q->next) ++under;
    return under;
}

// Only memory is released; the screen is not restored. The base window is on no list and needs its
// own delete, while the help window goes with the list it is on.
void ResetWindows() {
    for (KitWindow** list : {&windows.openWindows, &windows.definedWindows}) {
        while (*list != nullptr) {
            KitWindow* q = *list;
            *list = q->next;
            delete q;
        }
    }
    delete windows.baseWindow;
    windows = WindowLists{};
    active = DrawingState{};
}

// The display limits must be set before this call, since both windows are measured from them.
void SetUpStandardWindows() {
    DefinePixelWindow(windows.baseWindow, 0, display.screenMaxX, 0, display.screenMaxY);
    // Defining put the base window on the defined list. Taking it off keeps OpenWindow, HideWindow
    // and CloseWindow from treating it as an ordinary window.
    UnlinkWindow(windows.definedWindows, windows.baseWindow, false);
    // The frame adds two columns and rows, so the window reaches textMaxCol and rows 0 to 9,
    // leaving eight rows inside for the eight help lines.
    DefineTextWindowWithLines(windows.helpWindow, display.textMaxCol - 42, display.textMaxCol - 2,
                              0, 7, kHelpLines);
    SetColourPair(2, 0, 6);
    SetWindowColourSlot(windows.helpWindow, 2);
    SetWindowModes(windows.helpWindow, 0, 255);
    ActivateWindow(windows.baseWindow);
}

}  // namespace kit
