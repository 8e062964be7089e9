// Stand-in until the settings menu lands.
#include "commands/settings_menu.h"
void RunSettingsMenu() {}
void ResetPrinterSettings() {}
