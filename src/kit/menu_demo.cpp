// The menu kit's demonstration: the axes and the menus of the kit working together.
#include "kit/menu_demo.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "console/terminal_backend.h"
#include "kit/axes.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/menus.h"
#include "kit/surface_image.h"
#include "kit/windows.h"

namespace kit {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace {

// Puts the menu kit to work in one small program: a chart window with a curve, and a menu bar
// whose fields edit the settings the chart is drawn from. The menu definitions hold pointers into
// the static demo object, so a value accepted in the dialog shows at the next DrawChart.
// SetUpMenuDemo must come before RunMenuDemoLoop, which runs the menu, acts on the returned path
// and redraws. RunMenuDemo starts console and kit, then runs the loop in the terminal or lets
// queued keys drive it in memory for a picture.
struct DemoSettings {
    Real48 xMin = -10, xMax = 10, xUnit = 1;
    Real48 yMin = -10, yMax = 10, yUnit = 2;
    bool grid = true;
    bool points = false;  // the curve as points instead of lines
    std::string title = "Kitdemo: akser, gitter og menuer";
};

struct Demo {
    DemoSettings settings;
    KitWindow* chart = nullptr;
    MenuRoot* root = nullptr;
    MenuEntry bar[4] = {{'A', "Akser  "}, {'G', "Graftype  "}, {'T', "Tegn    "}, {'Q', "Quit  "}};
    MenuEntry axes[2] = {{'O', "Overskrift "}, {'K', "Koordinatsystem "}};
    MenuEntry types[2] = {{'L', "Linier   <"}, {'P', "Punkter   "}};
};
Demo demo;

// The index of a line is its row in the dialog: the labels stand on the even rows 2 to 14, where
// DefineDemoMenu puts the fields. A line added or removed here parts the labels from their fields.
constexpr std::string_view kAxesHeading[] = {"Fastlæg koordinatsystem :"_cp,
                                             "-------------------------",
                                             "x-min",
                                             "",
                                             "x-max",
                                             "",
                                             "x-enhed",
                                             "",
                                             "y-min",
                                             "",
                                             "y-max",
                                             "",
                                             "y-enhed",
                                             "",
                                             "gitter TIL/FRA"};
constexpr std::string_view kOk[] = {"OK"};

// Parents are attached before their children, because a path is walked through what is already
// attached: "AK4" needs the bar, the menu at "A" and the dialog at "AK".
void DefineDemoMenu() {
    ResetMenus();
    DefineMenuRoot(demo.root, 0, 0, "Kitdemo");
    DefineMenu(demo.bar, "", EntryKind::MenuBar);
    DefineMenu(demo.axes, "A", EntryKind::PullDown);
    DefineMenu(demo.types, "G", EntryKind::PullDown);
    DefineTextPrompt(78, demo.settings.title, "AO");
    DefineDialog(10, 2, 9, "AK");
    DefineTextBlock(0, 0, 40, kAxesHeading, "AK0");
    Real48* fields[] = {&demo.settings.xMin, &demo.settings.xMax, &demo.settings.xUnit,
                        &demo.settings.yMin, &demo.settings.yMax, &demo.settings.yUnit};
    // Field i goes to row 2 + 2i and hot key '1' + i. For i = 3, y-min, that is row 8 and path
    // "AK4".
    for (int i = 0; i < 6; ++i)
        DefineRealField(15, 2 + 2 * i, 10, *fields[i], std::string("AK") + char('1' + i));
    DefineToggleField(30, 14, demo.settings.grid, "AK7");
    DefineTextBlock(30, 0, 2, kOk, "AK8");
}

void DrawChart() {
    const DemoSettings& s = demo.settings;
    DefinePixelWindow(demo.chart, 0, display.screenMaxX, 0, display.screenMaxY - 24);
    SetWorldCoordinates(demo.chart, s.xMin, s.xMax, s.yMin, s.yMax);
    SetWindowTitle(demo.chart, s.title);
    OpenWindow(demo.chart);
    DrawAxes(s.xUnit, s.yUnit, s.grid);
    // A damped wave across the x range.
    const double from = s.xMin.ToDouble(), to = s.xMax.ToDouble();
    // The range is cut into 160 steps, so 161 points include both ends. With -10 to 10 a step is
    // 0.125, and i = 80 gives x = 0.
    for (int i = 0; i <= 160; ++i) {
        const double x = from + (to - from) * i / 160;
        const Real48 y = Real48::FromDouble(8 * std::sin(x) * std::exp(-std::fabs(x) / 12));
        if (s.points)
            DrawDeviceCircle(WorldToDeviceX(Real48::FromDouble(x)), WorldToDeviceY(y), 3);
        else if (i == 0) {
            // The first point sets the pen without drawing; a LineTo here would join the curve to
            // wherever the pen was left before.
            MoveTo(Real48::FromDouble(x), y);
        } else {
            LineTo(Real48::FromDouble(x), y);
        }
    }
}

void ChooseCurve(bool points) {
    demo.settings.points = points;
    // The last character of each caption is its mark, so the captions must not be empty. The menu
    // reads them when it opens, and the new mark shows the next time.
    demo.types[0].caption.back() = points ? ' ' : '<';
    demo.types[1].caption.back() = points ? '<' : ' ';
}

}  // namespace

void SetUpMenuDemo() {
    // This comes before the menu is defined: the definitions take addresses inside demo, and the
    // kit writes to its entries.
    demo = Demo{};
    DefineDemoMenu();
    DrawChart();
}

void RunMenuDemoLoop() {
    for (;;) {
        RunMenu();
        const std::string& choice = menus.menuChoice;
        if (choice == "Q") break;
        if (choice == "GL" || choice == "GP") ChooseCurve(choice == "GP");
        // Other paths, such as "AK1" after the dialog, fall through to the next RunMenu. Their new
        // settings are already stored but stay undrawn until one of these three choices.
        if (choice == "T" || choice == "GL" || choice == "GP") {
            CloseWindow(demo.chart);
            DrawChart();
        }
    }
    CloseWindow(demo.chart);
}

std::vector<std::uint8_t> MenuDemoPicture() {
    SetUpMenuDemo();
    std::vector<std::uint8_t> picture;
    // Akser, Koordinatsystem: the dialog opens with its first field; then away and Quit.
    memory_console::QueueText("ak");
    memory_console::SetOnEmptyQueue([&picture] {
        // The queue runs empty with the first field open. The test keeps that first picture should
        // the queue run empty again.
        if (picture.empty()) picture = SurfaceRows();
        // Esc leaves the field and with it the dialog, which ends that RunMenu with "AK1". The
        // loop starts the menu again, and q then chooses Quit.
        memory_console::QueueKey(27);
        memory_console::QueueKey('q');
    });
    RunMenuDemoLoop();
    // The callback refers to the local picture, so it must be removed before this function
    // returns.
    memory_console::SetOnEmptyQueue(nullptr);
    return picture;
}

int RunMenuDemo(const std::string& pngPath) {
    const bool toFile = !pngPath.empty();
    const console::ConsoleBackend* backend =
        toFile ? memory_console::Install() : console::terminal_console::Install();
    if (backend == nullptr) return 1;
    console::InitConsole(backend);
    console::SetBreakCheck(false);
    StartKitUnit();
    InitKit(6);
    EnterGraphics();
    if (toFile) {
        // The picture is an argument, so the whole menu run is over before WritePng begins.
        if (!WritePng(pngPath, MenuDemoPicture(), SurfaceWidth(), SurfaceHeight())) {
            std::fprintf(stderr, "tavlekalk: %s: Kan ikke skrive filen.\n", pngPath.c_str());
            ExitProgram(1);
        }
    } else {
        SetUpMenuDemo();
        RunMenuDemoLoop();
    }
    LeaveGraphics();
    console::CloseConsole();
    return 0;
}

}  // namespace kit
