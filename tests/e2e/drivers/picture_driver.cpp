// A test driver for pictures in the terminal: the console layer on the terminal back-end,
// with "Tekst" in the cells. Keys: b shows a 720 x 344 board picture (a frame and a
// diagonal), s a small 4 x 8 one, h hides the picture, q ends.
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/terminal_backend.h"

namespace {

std::vector<std::uint8_t> Board() {
    std::vector<std::uint8_t> rows(90 * 344, 0);
    auto set = [&](int x, int y) {
        rows[y * 90 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    };
    for (int x = 0; x < 720; ++x) {
        set(x, 0);
        set(x, 343);
        if (x / 2 < 344) set(x, x / 2);
    }
    for (int y = 0; y < 344; ++y) {
        set(0, y);
        set(719, y);
    }
    return rows;
}

}  // namespace

int main() {
    const console::ConsoleBackend* backend = console::terminal_console::Install();
    if (backend == nullptr) return 1;
    console::InitConsole(backend);
    console::WriteText("Tekst");
    const std::vector<std::uint8_t> board = Board();
    // (0,0) and (1,1) in the first character, the bottom pair of the second.
    const std::uint8_t small[8] = {0x80, 0x40, 0, 0, 0, 0, 0, 0x30};
    for (;;) {
        switch (console::ReadRawKey()) {
            case 'b':
                console::ShowPicture(board.data(), 720, 344);
                break;
            case 's':
                console::ShowPicture(small, 4, 8);
                break;
            case 'h':
                console::HidePicture();
                break;
            case 'q':
                console::CloseConsole();
                return 0;
            default:
                break;
        }
    }
}
