// The settings menu: recalculation now, the formula view, the printer model, the tall layout.
#include "commands/settings_menu.h"

#include <iterator>

#include "console/console.h"
#include "console/cp865.h"
#include "core/sheet.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "input/recalculation.h"
#include "operations/sheet_operations.h"
#include "screen/grid_display.h"
#include "screen/screen_layout.h"

namespace commands {

using console::operator""_cp;

using core::sheet;

PrinterSettings printerSettings;

namespace {

struct PrinterModelEntry {
    PrinterModel model;
    std::string_view widePrintSequence;
    std::string_view printEndSequence;
    std::string_view changeQuestion;  // asked while the other model is chosen
};

constexpr PrinterModelEntry kPrinterModels[] = {
    {PrinterModel::MP140, "\x1bQ", "\x1bN", "Ønsker du at ændre til  MP140 ?"_cp},
    {PrinterModel::MP180, "\x1d", "\x1e", "Ønsker du at ændre til  MP180 ?"_cp},
};

void ChoosePrinterModel(const PrinterModelEntry& entry) {
    printerSettings.printerModel = entry.model;
    printerSettings.widePrintSequence = entry.widePrintSequence;
    printerSettings.printEndSequence = entry.printEndSequence;
}

void RecalculateNow() {
    input::RecalculateOnScreen();
}

void ToggleFormulaView() {
    input::HandOver(operations::SetFormulaView(!sheet.formulaView));
    screen::ShowFormulaIndicator(sheet.formulaView);
}

// The menu's line: the fourth item only where the display offers the 43-line mode.
constexpr std::string_view kSettingsMenuText = "Beregn, Formel, Skift printer , Toggle 43-line mode";
constexpr std::size_t kShortSettingsMenu = 29;  // "Beregn, Formel, Skift printer"

// Beregn, Formel, Skift printer and, where the display offers it, Toggle 43-line mode.
constexpr void (*kSettingsActions[])() = {RecalculateNow, ToggleFormulaView, SwitchPrinterModel,
                                          screen::ToggleTallLayout};

}  // namespace

void RunSettingsMenu() {
    const bool tall = console::HasEga();
    const int choice = input::ChooseMenuLetter(
        tall ? kSettingsMenuText : kSettingsMenuText.substr(0, kShortSettingsMenu),
        tall ? "BFST" : "BFS");
    if (choice > 0 && choice <= static_cast<int>(std::size(kSettingsActions)))
        kSettingsActions[choice - 1]();
}

void SwitchPrinterModel() {
    const PrinterModelEntry& other =
        kPrinterModels[printerSettings.printerModel == PrinterModel::MP140 ? 1 : 0];
    char answer = 'N';
    if (input::AskYesNo(answer, other.changeQuestion) && answer == 'Y') ChoosePrinterModel(other);
}

void ResetPrinterSettings() {
    ChoosePrinterModel(kPrinterModels[0]);
}

}  // namespace commands
