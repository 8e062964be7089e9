// The settings menu: recalculation now, the formula view, the printer model, the tall layout.
#include "commands/settings_menu.h"

#include <iterator>

#include "console/cp865.h"
#include "core/sheet.h"
#include "input/key_reader.h"
#include "input/recalculation.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/screen_layout.h"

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
    RecalculateOnScreen();
}

void ToggleFormulaView() {
    ShowFormulaIndicator(!sheet.formulaView);
    DrawGrid(true);
}

// Beregn, Formel, Skift printer and, where the display offers it, Toggle 43-line mode.
constexpr void (*kSettingsActions[])() = {RecalculateNow, ToggleFormulaView, SwitchPrinterModel,
                                          ToggleTallLayout};

}  // namespace

void RunSettingsMenu() {
    const int choice =
        ChooseMenuLetter(screenHelpers.settingsMenuText, screenHelpers.settingsMenuLetters);
    if (choice > 0 && choice <= static_cast<int>(std::size(kSettingsActions)))
        kSettingsActions[choice - 1]();
}

void SwitchPrinterModel() {
    const PrinterModelEntry& other =
        kPrinterModels[printerSettings.printerModel == PrinterModel::MP140 ? 1 : 0];
    char answer = 'N';
    if (AskYesNo(answer, other.changeQuestion) && answer == 'Y') ChoosePrinterModel(other);
}

void ResetPrinterSettings() {
    ChoosePrinterModel(kPrinterModels[0]);
}
