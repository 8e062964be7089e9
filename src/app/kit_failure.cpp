// The save offer before a kit error ends the program.
#include "app/kit_failure.h"

#include <new>

#include "commands/command_menu.h"
#include "console/console.h"
#include "core/memory_reserve.h"
#include "core/sheet.h"
#include "kit/graphics_screen.h"
#include "screen/screen_helpers.h"

namespace app {

using core::sheet;

void OfferSaveAtKitError(int code) {
    core::memory_reserve::GiveBack();  // the save may need what the kit could not get
    if (!sheet.modified) return;
    // The kit has left a text screen of its own; the questions take the sheet's bottom lines.
    console::SetWindow(1, 1, console::kScreenWidth, screen::InputLineRow());
    screen::SetColor(15);
    console::ClearConsoleWindow();
    screen::WriteAt(kit::kKitErrorHeading, 1, 1);
    screen::WriteAt(kit::KitErrorMessage(code), 1, 2);
    // The program cannot go on, so a failed save is not the end of the offer.
    // A save refused memory is offered again too, but not without end where even the
    // question finds none.
    for (int refusals = 0; refusals < 3;) {
        try {
            if (commands::AskSaveChanges()) return;
        } catch (const std::bad_alloc&) {
            ++refusals;
        }
    }
}

}  // namespace app
