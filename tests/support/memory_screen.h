#pragma once
// Test helpers: start the console layer on the in-memory back-end and read its screen.
//   StartMemoryConsole();                      // PC-compatible colour screen
//   memory_console::QueueText("abc\r");
//   EXPECT_EQ(ScreenRow(25), "...");

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"

// A fresh in-memory back-end (keys, clock, records all empty) and a freshly started console;
// the program ends as the program's entry point has it end.
inline void StartMemoryConsole(const console::memory_console::Options& options = {}) {
    console::SetEndHandler([](int status) { std::exit(status); });
    console::InitConsole(console::memory_console::Install(options));
}

// From now on the key is typed whenever the program waits for one, and only then: every read
// of a key is a wait, as when nothing was typed ahead.
inline void TypeAtEveryWait(char key = 'k') {
    console::memory_console::state.onEmptyQueue = [key] {
        console::memory_console::QueueKey(static_cast<std::uint8_t>(key));
    };
}

// One screen row (1-based) without its trailing blanks.
inline std::string ScreenRow(int row) {
    std::string text = console::memory_console::RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
