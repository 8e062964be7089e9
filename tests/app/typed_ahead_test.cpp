// Keys typed ahead: the screen is shown once, after the last of them, and what they do is what
// the same keys do when each one waits to be typed until the screen before it was shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "core/sheet.h"

namespace app {

namespace keys = core::keys;
namespace memory_console = console::memory_console;
using core::KeyCode;

namespace {

// The raw keys the keyboard delivers for key codes (an extended key as one key).
std::vector<console::RawKey> RawKeys(const std::vector<KeyCode>& codes) {
    std::vector<console::RawKey> raw;
    for (KeyCode code : codes)
        raw.push_back(code >= 128 ? console::RawKey{0, static_cast<std::uint8_t>(code - 128)}
                                  : console::RawKey{code, 0});
    return raw;
}

void Append(std::vector<KeyCode>& keys, std::string_view text) {
    for (char c : text) keys.push_back(static_cast<KeyCode>(c));
}

// Numbers and formulas typed in, a held Down and Right that scroll, a width refused (its
// error takes the next key, "x") and then given, a question that ignores "x" and is answered
// with Esc (the sheet is cleared without saving) and the clearing undone, a jump, an undone
// entry.
std::vector<KeyCode> Session() {
    std::vector<KeyCode> k;
    Append(k, "5\ra1*3\ra2+a1\r");
    k.push_back(keys::kRight);
    Append(k, "Tekst\r");
    k.insert(k.end(), 30, keys::kDown);
    k.insert(k.end(), 12, keys::kRight);
    k.push_back(keys::kHome);
    k.push_back(keys::kF1);
    Append(k, "KB99\rx");
    k.insert(k.end(), {keys::kBackspace, keys::kBackspace});
    Append(k, "12\r");
    k.push_back(keys::kF1);
    Append(k, "ASx");
    k.insert(k.end(), {keys::kEsc, keys::kCtrlZ});
    k.push_back(keys::kF1);
    Append(k, "HC5\ra1+1\r7\r");
    k.insert(k.end(), {keys::kCtrlZ, keys::kDown, keys::kDown, keys::kRight});
    return k;
}

struct Outcome {
    console::ScreenCells presented;
    std::vector<std::string> cells;  // every cell's place, text and value, column by column
    int columnWidth;                 // column A's
    int presents;
};

Outcome Finish() {
    Outcome outcome{};
    std::memcpy(outcome.presented, memory_console::state.presented, sizeof outcome.presented);
    for (int column = 1; column <= core::kColumns; ++column)
        for (int row = 1; row <= core::kRows; ++row)
            if (const core::CellRecord* record = core::CellAt(column, row))
                outcome.cells.push_back(std::to_string(column) + "," + std::to_string(row) + " " +
                                        core::RecordText(record) + " = " +
                                        std::to_string(core::RecordValue(record).ToDouble()));
    outcome.columnWidth = core::sheet.columnWidths[1];
    outcome.presents = memory_console::state.presents;
    return outcome;
}

// The keys all waiting in the input before the program reads the first.
Outcome TypedAhead(const std::vector<KeyCode>& codes) {
    for (const console::RawKey& key : RawKeys(codes))
        memory_console::QueueKey(key.character, key.scanCode);
    const int before = memory_console::state.presents;
    RunQueuedKeys();
    Outcome outcome = Finish();
    outcome.presents -= before;
    return outcome;
}

// Each key typed only when the program waits for it; then Esc ends the loop.
Outcome OneAtATime(const std::vector<KeyCode>& codes) {
    const std::vector<console::RawKey> raw = RawKeys(codes);
    std::size_t next = 0;
    memory_console::state.onEmptyQueue = [&] {
        if (next < raw.size()) {
            memory_console::QueueKey(raw[next].character, raw[next].scanCode);
            ++next;
            return;
        }
        quitRequested = true;
        memory_console::QueueKey(keys::kEsc);
    };
    const int before = memory_console::state.presents;
    RunMainLoop();
    memory_console::state.onEmptyQueue = nullptr;
    Outcome outcome = Finish();
    outcome.presents -= before;
    return outcome;
}

class TypedAheadTest : public CoreTest {
  protected:
    void StartAgain() {
        TearDown();
        SetUp();
    }
};

}  // namespace

TEST_F(TypedAheadTest, EndsOnTheScreenAndSheetThatKeysTypedOneAtATimeGive) {
    const std::vector<KeyCode> keys = Session();
    const Outcome single = OneAtATime(keys);
    StartAgain();
    const Outcome ahead = TypedAhead(keys);

    EXPECT_EQ(std::memcmp(ahead.presented, single.presented, sizeof ahead.presented), 0);
    EXPECT_EQ(ahead.cells, single.cells);
    // The width 99 was refused and the "x" after it taken by the error: 12 was given.
    EXPECT_EQ(single.columnWidth, 12);
    EXPECT_EQ(ahead.columnWidth, 12);
    // Neither x started an entry, the clearing was undone, and the last undo took back the 7
    // in C6.
    EXPECT_EQ(single.cells, (std::vector<std::string>{
                                "1,1  = 5.000000", "1,2 A1*3 = 15.000000", "1,3 A2+A1 = 20.000000",
                                "2,4 Tekst = 0.000000", "3,5 A1+1 = 6.000000"}));
    // Typed ahead, the screen is shown only at the last key wait, during the refused width's
    // tone and with the notice of the six entries' recalculations.
    EXPECT_GE(single.presents, static_cast<int>(keys.size()));
    EXPECT_EQ(ahead.presents, 1 + 1 + 6);
}

TEST_F(TypedAheadTest, AHeldKeyIsShownOnceAfterItsLastRepeat) {
    const std::vector<KeyCode> downs(250, keys::kDown);
    const Outcome ahead = TypedAhead(downs);
    EXPECT_EQ(ahead.presents, 1);
    EXPECT_EQ(screen::view.cursorRow, 100);
    EXPECT_EQ(memory_console::PresentedRowText(22).substr(0, 3), "100");
}

}  // namespace app
