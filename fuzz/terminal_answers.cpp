// Arbitrary terminal input as the answers to the start-up questions: the filter must never
// crash, hang or hold more than a bounded number of bytes; the bytes it passes on to the key
// decoder are the input's own bytes in their order; what it records stays in range. The
// recorded answers then lay out a small picture for a small window, which must never crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal_backend.h"
#include "console/terminal_picture.h"
#include "console/terminal_probe.h"

namespace terminal_console = console::terminal_console;
namespace terminal_graphics = console::terminal_graphics;

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Whether every byte of part appears in whole in the same order.
bool IsSubsequence(const std::string& part, const std::string& whole) {
    std::size_t at = 0;
    for (char c : part) {
        while (at < whole.size() && whole[at] != c) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    const int columns = provider.ConsumeIntegralInRange<int>(1, 40);
    const int rows = provider.ConsumeIntegralInRange<int>(1, 20);
    const int windowWidth = provider.ConsumeIntegralInRange<int>(0, 400);
    const int windowHeight = provider.ConsumeIntegralInRange<int>(0, 400);
    const std::string input = provider.ConsumeRemainingBytesAsString();

    terminal_graphics::AnswerFilter filter;
    std::string keyBytes;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        terminal_graphics::FilterAnswers(filter, std::string_view(input).substr(at, piece),
                                         keyBytes);
        Check(filter.pending.size() <= 1024 + piece);
    }
    terminal_graphics::FlushAnswers(filter, keyBytes);
    Check(filter.pending.empty());
    Check(IsSubsequence(keyBytes, input));
    const terminal_graphics::ProbeAnswers& answers = filter.answers;
    Check(answers.cellWidth >= 0 && answers.cellWidth <= 1000);
    Check(answers.cellHeight >= 0 && answers.cellHeight <= 1000);
    Check(answers.areaWidth >= 0 && answers.areaHeight >= 0);

    // What passes on is decoded into keys as the back-end does: mouse reports in pixels where
    // the answers tell the terminal has them, as over an image.
    terminal_console::KeyDecoder decoder;
    if (answers.mousePixels) {
        decoder.pixelCellWidth = answers.cellWidth;
        decoder.pixelCellHeight = answers.cellHeight;
    }
    std::vector<console::RawKey> keys;
    terminal_console::DecodeKeys(decoder, keyBytes, keys);
    terminal_console::FlushKeys(decoder, keys);
    // Each mouse report and paste is one event with its key; a paste ends with the input.
    Check(!decoder.pasting && decoder.pending.empty());
    std::size_t eventKeys = 0;
    for (const console::RawKey& key : keys) {
        Check(key.character != 0 || key.scanCode != 0);
        if (key.character == 0 && key.scanCode == console::kEventScanCode) ++eventKeys;
    }
    Check(eventKeys == decoder.events.size());
    for (const console::InputEvent& event : decoder.events) {
        if (event.kind == console::InputEvent::Kind::kPaste) {
            Check(!event.paste.empty() && event.paste.size() <= keyBytes.size());
            for (char c : event.paste) Check(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 32);
        } else {
            const console::MouseEvent& mouse = event.mouse;
            Check(mouse.column >= 1 && mouse.row >= 1);
            if (mouse.pointX >= 0)
                Check(decoder.pixelCellWidth > 0 &&
                      mouse.column == mouse.pointX / decoder.pixelCellWidth + 1 &&
                      mouse.row == mouse.pointY / decoder.pixelCellHeight + 1);
        }
    }

    // A picture from the input's first bytes, laid out for the window with these answers.
    const int width = static_cast<int>(input.size() % 61) + 1;
    const int height = static_cast<int>(input.size() % 37) + 1;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>((width + 7) / 8) * height);
    for (std::size_t i = 0; i < picture.size() && i < input.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(input[i]);
    terminal_graphics::TerminalRoom room;
    const terminal_graphics::PictureKind kind = terminal_graphics::RoomAndKind(
        answers, 80, 25, windowWidth, windowHeight, columns, rows, room);
    const terminal_graphics::PictureScreen screen =
        terminal_graphics::LayOutPicture({picture.data(), width, height}, kind, room);
    Check(screen.shownWidth >= 0 && screen.shownHeight >= 0);
    if (kind == terminal_graphics::PictureKind::kBraille) {
        Check(screen.braille.columnCount <= columns);
        Check(screen.braille.rowCount <= (rows > 1 ? rows - 1 : 1));
    } else {
        Check(screen.shownWidth <= columns * room.cellWidth && screen.shownWidth <= 4096);
        Check(screen.shownHeight <= (rows > 1 ? rows - 1 : 1) * room.cellHeight &&
              screen.shownHeight <= 4096);
    }
    // A click points at a pixel of the picture, or at none.
    const terminal_graphics::PictureGeometry geometry =
        terminal_graphics::GeometryOf(screen, width, height);
    for (const console::InputEvent& event : decoder.events) {
        const console::MouseEvent& mouse = event.mouse;
        int x = -1, y = -1;
        if (event.kind == console::InputEvent::Kind::kMouse &&
            terminal_graphics::PixelOfCell(geometry, {}, mouse.column - 1, mouse.row - 1, x, y,
                                           mouse.pointX, mouse.pointY))
            Check(x >= 0 && y >= 0 && x < width && y < height);
    }
    return 0;
}
