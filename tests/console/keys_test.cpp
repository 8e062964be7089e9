// Key reading, Ctrl-Break, tone and delay on the in-memory back-end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/memory_backend.h"
#include "support/memory_screen.h"

namespace console {

// An extended key takes two reads, first 0 and then its scan code, so F1 arrives as 0 and 59. A
// queued key with both values 0 stands for Ctrl-Break.
TEST(ReadRawKey, ReportsExtendedKeysInTwoStepsAndCtrlBreakAsThree) {
    StartMemoryConsole();
    memory_console::QueueText("a\x91");
    memory_console::QueueExtended(59);  // F1
    memory_console::QueueKey(0, 0);     // Ctrl-Break
    memory_console::QueueKey(13, 28);
    EXPECT_EQ(ReadRawKey(), 'a');
    EXPECT_EQ(ReadRawKey(), 0x91);
    EXPECT_EQ(ReadRawKey(), 0);
    // The read that returned 0 already took F1 off the queue. Only the Ctrl-Break entry and the
    // key 13 are left.
    EXPECT_EQ(memory_console::PendingKeys(), 2u);  // the scan code comes without a new read
    EXPECT_EQ(ReadRawKey(), 59);
    // With checking on, reading the Ctrl-Break entry would end the process, as the death test
    // below shows. With it off, the read returns 3 and leaves no break pending.
    state.breakCheck = false;
    EXPECT_EQ(ReadRawKey(), 3);
    EXPECT_FALSE(state.breakPressed);
    EXPECT_EQ(ReadRawKey(), 13);
}

TEST(ReadRawKey, ShowsTheScreenBeforeWaitingButNotBeforeAKeyTypedAhead) {
    StartMemoryConsole();
    // Refills the queue with an extended key whenever a read finds it empty. Without this the read
    // would end the process.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueExtended(72); };
    WriteText("x");
    const int presents = memory_console::state.presents;
    ReadRawKey();
    EXPECT_EQ(memory_console::state.presents, presents + 1);
    EXPECT_EQ(memory_console::PresentedRowText(1).substr(0, 1), "x");
    ReadRawKey();  // the pending scan code needs no wait
    EXPECT_EQ(memory_console::state.presents, presents + 1);

    memory_console::QueueText("ab");
    WriteText("y");
    EXPECT_EQ(ReadRawKey(), 'a');  // keys waiting: nothing is shown
    EXPECT_EQ(ReadRawKey(), 'b');
    EXPECT_EQ(memory_console::state.presents, presents + 1);
    // The written y is not in the presented copy yet, because both reads found a key waiting.
    EXPECT_EQ(memory_console::PresentedRowText(1).substr(0, 2), "x ");
    EXPECT_EQ(ReadRawKey(), 0);  // none left: shown before the wait
    EXPECT_EQ(memory_console::state.presents, presents + 2);
    EXPECT_EQ(memory_console::PresentedRowText(1).substr(0, 2), "xy");
    memory_console::state.onEmptyQueue = nullptr;
}

// The callback runs inside the read, and the key it queues satisfies that same read, so one call
// is enough.
TEST(ReadRawKey, AsksForMoreKeysWhenTheQueueRunsDry) {
    StartMemoryConsole();
    int calls = 0;
    memory_console::state.onEmptyQueue = [&] {
        ++calls;
        memory_console::QueueText("z");
    };
    EXPECT_EQ(ReadRawKey(), 'z');
    EXPECT_EQ(calls, 1);
}

TEST(ReadRawKeyDeathTest, AnExhaustedQueueEndsTheTestInsteadOfHanging) {
    EXPECT_DEATH(
        {
            StartMemoryConsole();
            ReadRawKey();
        },
        "memory console: key queue exhausted");
}

// In the child: prints what the break left behind when the process ends.
void ReportBreak() {
    // Goes to stderr because the exit tests match their pattern against the child's stderr.
    std::fprintf(stderr, "row1=[%s] pending=%zu shut=%d\n", ScreenRow(1).c_str(),
                 memory_console::PendingKeys(), memory_console::state.shutDown ? 1 : 0);
}

// The break is queued ahead of xyz, so pending=0 shows that the unread keys were discarded and not
// merely read first.
TEST(BreakCheckDeathTest, CtrlBreakWithCheckingOnEmptiesKeysWritesCaretCAndEnds) {
    EXPECT_EXIT(
        {
            StartMemoryConsole();
            std::atexit(ReportBreak);
            memory_console::QueueKey(0, 0);
            memory_console::QueueText("xyz");
            ReadRawKey();
        },
        testing::ExitedWithCode(0), "row1=\\[\\^C\\] pending=0 shut=1");
}

// The signal comes before the write, yet ab stands ahead of ^C: the text is finished before the
// break is acted on.
TEST(BreakCheckDeathTest, BreakSignalledDuringOutputEndsAfterTheWrite) {
    EXPECT_EXIT(
        {
            StartMemoryConsole();
            std::atexit(ReportBreak);
            SignalBreak();
            WriteText("ab");
        },
        testing::ExitedWithCode(0), "row1=\\[ab\\^C\\] pending=0 shut=1");
}

TEST(SignalBreak, IsIgnoredWhileBreakCheckingIsOff) {
    StartMemoryConsole();
    state.breakCheck = false;
    SignalBreak();
    WriteText("ok");
    EXPECT_EQ(ScreenRow(1), "ok");
}

TEST(Tone, SendsTheDivisorToTheSoundChip) {
    StartMemoryConsole();
    StartTone(0);
    EXPECT_TRUE(memory_console::state.soundBytes.empty());
    StartTone(1000);  // divisor 62
    StopTone();
    StartTone(100);  // divisor 625 = 39 * 16 + 1
    // Divisor 62 is 3 * 16 + 14, so 0x8E carries the low four bits and 0x03 the rest. 0x90 turns
    // the volume up and 0x9F, from StopTone, silences it. The second tone is never stopped, so the
    // list ends with 0x90.
    EXPECT_EQ(memory_console::state.soundBytes,
              (std::vector<std::uint8_t>{0x8E, 0x03, 0x90, 0x9F, 0x81, 39, 0x90}));
}

TEST(WaitMilliseconds, WaitsTheNearestWholeNumberOfTicksOnTheVirtualClock) {
    memory_console::Options options;
    options.ticksPerSecond = 50;  // 20 ms per tick
    StartMemoryConsole(options);
    const int presents = memory_console::state.presents;
    WaitMilliseconds(500);
    EXPECT_EQ(memory_console::state.clockTicks, 25);
    EXPECT_EQ(memory_console::state.presents, presents + 1);
    WaitMilliseconds(29);  // 1.45 ticks
    EXPECT_EQ(memory_console::state.clockTicks, 26);
    WaitMilliseconds(30);  // 1.5 ticks
    EXPECT_EQ(memory_console::state.clockTicks, 28);
    // 9 ms is 0.45 ticks, which rounds to none, so the clock stays at 28 ticks, or 28 * 20 = 560
    // ms.
    WaitMilliseconds(9);
    EXPECT_EQ(memory_console::state.clockTicks, 28);
    EXPECT_EQ(memory_console::state.clockMs, 560);
}

}  // namespace console
