#pragma once
// The settings menu ("Diverse") and the printer model.
void RunSettingsMenu();
// Back to the default printer model (part of clearing the sheet).
void ResetPrinterSettings();
