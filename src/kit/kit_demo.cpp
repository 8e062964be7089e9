// The kit's demonstration picture: a framed menu bar, a titled chart window with world
// coordinates, a curve, line styles, circles, boxes, text in the three drawing modes, and
// overlapping windows, one of them hidden again so that what lay under it comes back.
#include "kit/kit_demo.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "console/terminal_backend.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/surface_image.h"
#include "kit/windows.h"

namespace kit {

using console::operator""_cp;

namespace {

Real48 R(double v) {
    return Real48::FromDouble(v);
}

void DrawMenuBar() {
    KitWindow* bar = nullptr;
    DefineTextWindow(bar, 0, display.textMaxCol, 0, 2);
    SetWindowModes(bar, 0, 255);
    SetWindowTitle(bar, "Grafmenu");
    OpenWindow(bar);
    DrawTextFrame();
    WriteTextAt(0, 0, "Variable  Akser  Graftype  Slet    Tegn    Dump    Quit");
}

void DrawChart(KitWindow*& chart) {
    DefinePixelWindow(chart, 0, display.screenMaxX, 0, display.screenMaxY - 24);
    SetWorldCoordinates(chart, -10, 10, -10, 10);
    SetWindowTitle(chart, "Kitdemo: R|dgr|d med fl|de p} gr{sset");
    OpenWindow(chart);
    DrawWindowBorder();
    // Axes through the origin and a dotted grid line every 5 units.
    MoveTo(-10, 0);
    LineTo(10, 0);
    MoveTo(0, -10);
    LineTo(0, 10);
    display.lineStyle = 0xAAAA;
    for (int v = -5; v <= 5; v += 10) {
        MoveTo(-10, v);
        LineTo(10, v);
        MoveTo(v, -10);
        LineTo(v, 10);
    }
    display.lineStyle = 0;
    // A sine curve that leaves the window at both ends (clipped), a dashed and a dash-dotted line.
    MoveTo(-12, R(8 * std::sin(-12 / 2.0)));
    for (int i = -119; i <= 120; ++i) LineTo(R(i / 10.0), R(8 * std::sin(i / 20.0)));
    display.lineStyle = 0xF0F0;
    MoveTo(-10, -9);
    LineTo(10, -3);
    display.lineStyle = 0xFE38;
    MoveTo(-10, -3);
    LineTo(10, -9);
    display.lineStyle = 0;
    // Circles with the board's aspect, a box and a box cut by the window's right edge.
    DrawDeviceCircle(WorldToDeviceX(-6), WorldToDeviceY(5), 40);
    DrawDeviceCircle(WorldToDeviceX(-6), WorldToDeviceY(5), 10);
    DrawRectangle(2, 6, 2, 6);
    DrawRectangle(8, 14, -4, -1);
    DrawTextWorld(R(2.2), R(3.5), "Boks");
    DrawTextWorld(-9, R(-6.5), "Tavlekalk {|} [\\]");
}

void DrawModes() {
    // A set block with text cleared into it, and inverted text over the curve.
    FillRows(active.originX + 8 * 4, active.originY + 8, 8 * 16 - 1, active.originY + 22, 255);
    active.drawMode = 0;
    DrawTextAtPixel(8 * 4 + 4, 12, "Slettet tekst");
    active.drawMode = 1;
    DrawTextAtPixel(8 * 26, 240, "Inverteret");
    DrawDeviceCircle(8 * 31, 244, 30);
    active.drawMode = 255;
}

void DrawOverlappingWindows() {
    static constexpr std::string_view lines[] = {"En tekst i et vindue"_cp,
                                                 "med dobbelt ramme."_cp};
    KitWindow* note = nullptr;
    DefineTextWindowWithLines(note, 60, 83, 30, 31, lines);
    SetWindowTitle(note, "Note");
    OpenWindow(note);
    KitWindow* hidden = nullptr;
    DefinePixelWindow(hidden, 8 * 62, 8 * 78 - 1, 40, 100);
    SetWindowModes(hidden, 255, 255);
    OpenWindow(hidden);
    HideWindow(hidden);  // what lay under it comes back
    KitWindow* box = nullptr;
    DefinePixelWindow(box, 8 * 66, 8 * 86 - 1, 20, 90);
    SetWindowTitle(box, "Vindue");
    OpenWindow(box);
    DrawWindowBorder();
    DrawDeviceCircle(active.width / 2, active.height / 2, 20);
    WriteTextAt(1, 1, "Over noten");
}

}  // namespace

void DrawKitDemo() {
    DrawMenuBar();
    KitWindow* chart = nullptr;
    DrawChart(chart);
    DrawModes();
    DrawOverlappingWindows();
}

int RunKitDemo(const std::string& pngPath) {
    const bool toFile = !pngPath.empty();
    const console::ConsoleBackend* backend =
        toFile ? console::memory_console::Install() : console::terminal_console::Install();
    if (backend == nullptr) return 1;
    console::InitConsole(backend);
    StartKitUnit();
    InitKit(6);
    EnterGraphics();
    DrawKitDemo();
    if (toFile) {
        if (!WritePng(pngPath, SurfaceRows(), SurfaceWidth(), SurfaceHeight())) {
            std::fprintf(stderr, "tavlekalk: %s: Kan ikke skrive filen.\n", pngPath.c_str());
            ExitProgram(1);
        }
    } else {
        console::ReadRawKey();
    }
    LeaveGraphics();
    console::CloseConsole();
    return 0;
}

}  // namespace kit
