// Program entry: tavlekalk [sheet name without extension]
#include <cstdio>
#include <cstring>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "kit/kit_demo.h"
#include "kit/menu_demo.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Brug: tavlekalk [regneark]\n"
            "Tavlekalk - regneark med grafik. Regnearket hentes fra <regneark>.QRB.\n"
            "F1 giver kommandolinien, F2 retter cellen, piletasterne flytter markøren.\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavlekalk %s\n", TAVLEKALK_VERSION);
        return 0;
    }
    // A developer's switch: the graphics kit's demonstration picture, shown or written as PNG.
    if (argc > 1 && std::strcmp(argv[1], "--kit-demo") == 0)
        return kit::RunKitDemo(argc > 2 ? argv[2] : "");
    // And the menu kit's: axes with a grid under a menu bar, run by keys or written as PNG.
    if (argc > 1 && std::strcmp(argv[1], "--kit-menu-demo") == 0)
        return kit::RunMenuDemo(argc > 2 ? argv[2] : "");
    const console::ConsoleBackend* backend = terminal_console::Install();
    if (backend == nullptr) return 1;
    console::InitConsole(backend);
    StartProgram(argc > 1 ? argv[1] : "");
    RunMainLoop();
    EndProgram();
    console::CloseConsole();
    return 0;
}
