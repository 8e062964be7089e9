#pragma once
// The settings menu ("Diverse") and the printer model with its control sequences.

#include <string_view>

namespace commands {

enum class PrinterModel { MP140, MP180 };

// The sheet's printer setting; the two sequences always match the model.
struct PrinterSettings {
    PrinterModel printerModel = PrinterModel::MP140;
    std::string_view widePrintSequence = "\x1bQ";  // sent before printing 132 characters a line
    std::string_view printEndSequence = "\x1bN";   // sent at the end of every print job
};

extern PrinterSettings printerSettings;

void RunSettingsMenu();
// Asks whether to change to the other model; yes switches the model and its sequences.
void SwitchPrinterModel();
// Back to the default printer model (part of clearing the sheet, and so of loading one).
void ResetPrinterSettings();

}  // namespace commands
