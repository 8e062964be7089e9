// The graph program's menu tree, its run and the dispatch of the menu's choices.
#include "graphs/graph_menu.h"

#include <new>
#include <string>

#include "console/cp865.h"
#include "core/memory_reserve.h"
#include "graphs/charts.h"
#include "graphs/graph_hardcopy.h"
#include "graphs/graph_message.h"
#include "graphs/graph_settings.h"
#include "kit/axes.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/windows.h"

namespace graphs {

using console::operator""_cp;

// InitGraphModule fills the tree and passes its entries to the kit. MarkChartType later edits the
// captions in place, without defining the menus again.
GraphMenuTree graphMenu;
kit::MenuRoot* graphMenuRoot = nullptr;

namespace {

using kit::MenuEntry;

constexpr std::uint8_t kGraphMode = 6;
constexpr int kKitOutOfMemory = 8;
// RebuildChartWindow in charts.cpp subtracts the same 24 as a literal, so the two must change
// together.
constexpr int kMenuBarPixels = 24;
// Each caption in the types menu is therefore padded to ten characters; a shorter one would be
// written past its end.
constexpr std::size_t kMarkPosition = 9;  // the tenth character of a chart type's caption
constexpr int kTitleWidth = 78;

// The captions of the tree, trailing blanks included.
MenuEntry Entry(char hotKey, std::string_view caption) {
    // The caption becomes a string owned by the entry, which is what lets MarkChartType overwrite
    // a character in it.
    MenuEntry e;
    e.hotKey = static_cast<std::uint8_t>(hotKey);
    e.caption = std::string(caption);
    return e;
}

void SetCaptions() {
    // The types menu is indexed by ChartType value, so its order must follow that enum, and the
    // blank '@' entry fills index 0. Assigning the whole tree also wipes a mark left by an earlier
    // initialization.
    graphMenu = GraphMenuTree{
        {Entry('V', "Variable  "), Entry('A', "Akser  "), Entry('G', "Graftype  "),
         Entry('S', "Slet    "), Entry('T', "Tegn    "), Entry('D', "Dump    "),
         Entry('Q', "Quit  ")},
        {Entry('O', "Overskrift "), Entry('K', "Koordinatsystem ")},
        {Entry('@', "          "), Entry('L', "Linier    "), Entry('P', "Punkter   "),
         Entry('S', "Søjle     "_cp), Entry('C', "Cirkel    ")},
        {Entry('1', "1 Mp-140 vandret"), Entry('2', "2 Mp-140 lodret "),
         Entry('3', "3 Mp-180 vandret"), Entry('4', "4 Mp-180 lodret ")},
    };
}

// The dialogs' fixed texts (the kit keeps references to them).
// clang-format off
constexpr std::string_view kVariablesText[] = {
    "Indlæsning af variable : "_cp,
    "------------------------ ",
    "Første celle til x-aksen "_cp,
    "                         ",
    "Sidste celle til x-aksen ",
    "                         ",
    "Første celle til y-aksen "_cp,
    "                         ",
    "Søjlevis/Rækkevis        "_cp,
};
// clang-format on
constexpr std::string_view kCoordinatesText[] = {
    "Fastlæg koordinatsystem :"_cp,
    "-------------------------",
    "x-min      ",
    "  ",
    "x-max      ",
    "  ",
    "x-enhed    ",
    "  ",
    "y-min      ",
    "  ",
    "y-max      ",
    "  ",
    "y-enhed    ",
    "  ",
    "gitter TIL/FRA ",
    "  ",
    "Lineær regression TIL/FRA "_cp,
    "",
};
constexpr std::string_view kOkText[] = {"OK"};
constexpr int kDialogTextWidth = 40;

constexpr std::string_view kSeriesError = "  Fejl i variabelangivelse!    <RETURN> ";

// Each field's row equals the index of its label in kVariablesText: the last x cell's label is
// element 4 and its field is on row 4. Inserting a text line means moving the fields below it.
void DefineVariablesDialog() {
    GraphSettings& g = graphSettings;
    kit::DefineDialog(0, 2, 6, "V");
    kit::DefineTextBlock(0, 0, kDialogTextWidth, kVariablesText, "V0");
    kit::DefineTextField(30, 2, 5, g.firstXCell, "V1");
    kit::DefineTextField(30, 4, 5, g.lastXCell, "V2");
    kit::DefineTextField(30, 6, 5, g.firstYCell, "V3");
    kit::DefineToggleField(30, 8, g.columnWise, "V4");
    kit::DefineTextBlock(30, 0, 2, kOkText, "V5");
}

// The coordinate system's number fields, all at column 15 and 10 wide.
struct AxisField {
    int row;
    // A pointer to member, so the table can be constexpr and is applied to the settings object
    // only when the dialog is defined.
    kit::Real48 GraphSettings::*value;
    std::string_view path;
};
// The rows match the label positions in kCoordinatesText, where x-min is element 2 and y-enhed
// element 12.
constexpr AxisField kAxisFields[] = {
    {2, &GraphSettings::xAxisMin, "AK1"},  {4, &GraphSettings::xAxisMax, "AK2"},
    {6, &GraphSettings::xAxisUnit, "AK3"}, {8, &GraphSettings::yAxisMin, "AK4"},
    {10, &GraphSettings::yAxisMax, "AK5"}, {12, &GraphSettings::yAxisUnit, "AK6"},
};

void DefineCoordinatesDialog() {
    GraphSettings& g = graphSettings;
    kit::DefineDialog(10, 2, 10, "AK");
    kit::DefineTextBlock(0, 0, kDialogTextWidth, kCoordinatesText, "AK0");
    for (const AxisField& f : kAxisFields) kit::DefineRealField(15, f.row, 10, g.*f.value, f.path);
    // The two toggles stand at column 30 rather than 15 because their labels are longer; the
    // regression label alone takes 26 characters.
    kit::DefineToggleField(30, 14, g.gridOn, "AK7");
    kit::DefineToggleField(30, 16, g.regressionOn, "AK8");
    kit::DefineTextBlock(30, 0, 2, kOkText, "AK9");
}

// The "<" on the current chart type's caption, a blank on the others.
void MarkChartType() {
    // Every type's caption is written, not just the chosen one, so the previous mark disappears
    // without having to be remembered.
    for (int type = LineChart; type <= PieChart; ++type)
        graphMenu.types[type].caption[kMarkPosition] = type == graphSettings.chartType ? '<' : ' ';
}

void DrawSeries() {
    kit::active.drawMode = kit::kSetPixels;
    // A rejected series ends here after its message, so DrawChart runs only on cells that
    // CheckSeries has accepted.
    if (!ValidateSeries()) return;
    kit::active.drawMode = kit::kSetPixels;
    DrawChart();
}

// Setting the window up again also restores the world coordinates from the settings, which the bar
// and pie charts replace with their own.
void ClearChart() {
    kit::CloseWindow(chartWindow);
    SetUpChartWindow(true);
}

struct GraphAction {
    std::string_view choice;
    void (*action)();
};
// A choice is the hot key in the menu bar followed by the one in the pull-down, so GL is G and
// then L. The dump entries list landscape first while DumpLayout numbers portrait first: D1 sends
// layout 2 and D2 layout 1. The enum names, not the digits, make the link.
constexpr GraphAction kGraphActions[] = {
    {"T", DrawSeries},
    {"S", ClearChart},
    {"D1", [] { DumpGraph(kMp140Landscape); }},
    {"D2", [] { DumpGraph(kMp140Portrait); }},
    {"D3", [] { DumpGraph(kMp180Landscape); }},
    {"D4", [] { DumpGraph(kMp180Portrait); }},
    {"GL", [] { SetChartType(LineChart); }},
    {"GP", [] { SetChartType(PointChart); }},
    {"GS", [] { SetChartType(BarChart); }},
    {"GC", [] { SetChartType(PieChart); }},
};
// Kept out of the action table because it has to end the menu loop, which an action returning
// nothing cannot do.
constexpr std::string_view kQuit = "Q";

}  // namespace

// Memory refused anywhere in the graph program is the kit's lack of memory: its error 8, which
// ends the program (with the reserve given back, so that the sheet can still be saved first).
void InitGraphModule() try {
    kit::InitKit(kGraphMode);
    chartWindow = nullptr;  // the kit starts without windows
    kit::ResetMenus();
    // The entries must have their captions before the DefineMenu calls below pass them on.
    SetCaptions();
    kit::DefineMenuRoot(graphMenuRoot, 0, 0, "Grafmenu");
    kit::DefineMenu(graphMenu.bar, "", kit::EntryKind::MenuBar);
    kit::DefineMenu(graphMenu.axes, "A", kit::EntryKind::PullDown);
    kit::DefineMenu(graphMenu.types, "G", kit::EntryKind::PullDown);
    kit::DefineMenu(graphMenu.dump, "D", kit::EntryKind::PullDown);
    kit::DefineTextPrompt(kTitleWidth, graphSettings.chartTitle, "AO");
    DefineVariablesDialog();
    DefineCoordinatesDialog();
    ResetGraphSettings();
    // Reads the chart type, so it has to follow the reset of the settings.
    MarkChartType();
} catch (const std::bad_alloc&) {
    core::memory_reserve::GiveBack();
    kit::RaiseKitError(kKitOutOfMemory);
}

// The world coordinates are set before the axes are drawn, since the axes are laid out in them.
// The cleared flag only adds the SetWindowModes call; everything else is the same for a first
// set-up and for clearing.
void SetUpChartWindow(bool cleared) {
    const GraphSettings& g = graphSettings;
    kit::DefinePixelWindow(chartWindow, 0, kit::display.screenMaxX, 0,
                           kit::display.screenMaxY - kMenuBarPixels);
    kit::SetWorldCoordinates(chartWindow, g.xAxisMin, g.xAxisMax, g.yAxisMin, g.yAxisMax);
    kit::SetWindowTitle(chartWindow, g.chartTitle);
    if (cleared) kit::SetWindowModes(chartWindow, kit::kSetPixels, 0);
    kit::OpenWindow(chartWindow);
    kit::DrawAxes(g.xAxisUnit, g.yAxisUnit, g.gridOn);
}

// Couples the check with its message, so a caller only has to stop on false.
bool ValidateSeries() {
    if (CheckSeries()) return true;
    ShowGraphMessage(kSeriesError);
    return false;
}

void SetChartType(int type) {
    // The range check guards both the cast and the caption index. A type outside it leaves the
    // setting and the mark alone, and a valid one shows in the chart only at the next drawing.
    if (type < LineChart || type > PieChart) return;
    graphSettings.chartType = static_cast<ChartType>(type);
    MarkChartType();
}

// False means leave the graph program. Choices are compared whole, so a dialog's choice such as V
// or AK matches no action and simply lets the menu run again.
bool ActOnGraphChoice(std::string_view choice) {
    if (choice == kQuit) return false;
    for (const GraphAction& a : kGraphActions)
        if (a.choice == choice) a.action();
    return true;  // anything else does nothing
}

void RunGraph() try {
    kit::EnterGraphics();
    SetUpChartWindow();
    // A normal run ends with Q as the choice, so it is cleared before the menu starts anew.
    kit::menus.menuChoice.clear();
    do {
        kit::RunMenu();
    } while (ActOnGraphChoice(kit::menus.menuChoice));
    kit::CloseWindow(chartWindow);
    kit::LeaveGraphics();
} catch (const std::bad_alloc&) {
    core::memory_reserve::GiveBack();
    kit::RaiseKitError(kKitOutOfMemory);
}

}  // namespace graphs
