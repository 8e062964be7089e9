/*
 * Runs ShowError on the in-memory console and checks its tone, its delay, the message row and the
 * cleanup. What is on the screen during the wait can be seen only from onEmptyQueue, which copies
 * it and then queues the key that lets ShowError return.
 */
#include "input/error_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp865.h"
#include "input/key_reader.h"
#include "support/screen_fixture.h"

namespace input {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace {

class ErrorMessageTest : public ScreenTest {};

using memory_console::ColorAt;

}  // namespace

TEST_F(ErrorMessageTest, ShowErrorBeepsBlinksAndConsumesOneKey) {
    const std::string_view message = "Ikke nok hukommelse til hele regnearket.";  // the longest
    const std::string row24 = memory_console::RowText(24);
    std::string shown;
    std::uint8_t color = 0;
    int cursorX = 0;
    long long clockAtKey = 0;
    memory_console::state.onEmptyQueue = [&] {
        shown = memory_console::RowText(25);
        color = ColorAt(1, 25);
        cursorX = console::WhereX();
        clockAtKey = memory_console::state.clockMs;
        memory_console::QueueExtended(59);  // F1: the whole extended key goes
    };
    // A copy of the sound output so far, so that only the bytes added by ShowError are compared.
    const std::vector<std::uint8_t> before = memory_console::state.soundBytes;
    const long long start = memory_console::state.clockMs;
    ShowError(message);
    // The callback holds references to locals and would queue another F1 the next time the queue
    // ran dry.
    memory_console::state.onEmptyQueue = nullptr;

    std::vector<std::uint8_t> tone(
        memory_console::state.soundBytes.begin() + static_cast<long>(before.size()),
        memory_console::state.soundBytes.end());
    EXPECT_EQ(tone, (std::vector<std::uint8_t>{0x8E, 0x03, 0x90, 0x9F}));
    EXPECT_EQ(clockAtKey - start, 500);
    const std::string expected =
        std::string(message) + "  " + std::string("Tryk på en tast for at fortsætte."_cp);
    EXPECT_EQ(shown, expected + std::string(80 - expected.size(), ' '));
    EXPECT_EQ(color, 140);
    // The two spaces and the 33-character prompt follow the message, and the cursor stands one
    // column further: 40 + 36 = 76.
    EXPECT_EQ(cursorX, static_cast<int>(message.size()) + 36);
    EXPECT_EQ(memory_console::RowText(24), row24);  // nothing scrolled
    // Afterwards the input line is blank and the next key is the next one typed.
    EXPECT_EQ(ScreenRow(25), "");
    EXPECT_EQ(ColorAt(1, 25), 15);
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
    memory_console::QueueKey('x');
    // Getting x first shows that no part of the F1 key was left over.
    EXPECT_EQ(ReadKeyCode(), 'x');
}

}  // namespace input
