#pragma once
// Test helpers for the graphics kit: a kit started on the in-memory console with the font file
// the build made, pixel reading, and running a piece of code in a child process to see how the
// program ends (exit code and standard output).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/windows.h"
#include "support/memory_screen.h"

namespace kit {

// A started kit on the chosen board, in text mode, with a solid line style.
inline void StartKit(bool highResolution = true) {
    StartMemoryConsole();
    static BoardModel fresh;
    board = fresh;
    board.highResolution = highResolution;
    board.fontPath = TAVLEKALK_TEST_FONT;
    InitKit(6);
    display.lineStyle = 0;
}

// The same in graphics mode: the base window is active and the surface is clear.
inline void StartGraphics(bool highResolution = true) {
    StartKit(highResolution);
    EnterGraphics();
}

// Whether the pixel's bit is set, read from the board memory by the layout: strips 16 pixels
// wide of 16-bit little-endian words from the top row down, left 8 pixels in the high byte.
inline bool PixelSet(int x, int y) {
    const int offset =
        (x / 16) * display.stripBytes + 2 * (display.screenMaxY - y) + (x % 16 < 8 ? 1 : 0);
    return (board.memory[offset] >> (7 - x % 8)) & 1;
}

using PixelSetList = std::set<std::pair<int, int>>;

// Every set pixel in the rectangle, relative to (x0, y0).
inline PixelSetList SetPixels(int x0, int y0, int x1, int y1) {
    PixelSetList pixels;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (PixelSet(x, y)) pixels.insert({x - x0, y - y0});
    return pixels;
}

struct ChildOutcome {
    int exitCode = -1;   // -1 when the child did not exit normally
    std::string output;  // what it wrote to standard output
    std::string errors;  // and to standard error
};

// Runs body in a child process with standard output and standard error captured; body is
// expected to end the process (a child that returns from it ends with code 99).
inline ChildOutcome RunInChild(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // Standard error goes to an unnamed file, read after the child ended.
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        dup2(fileno(errors), 2);
        console::SetEndHandler([](int status) { std::exit(status); });  // as the program does
        body();
        std::fflush(stdout);
        _exit(99);
    }
    close(fds[1]);
    ChildOutcome outcome;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    std::rewind(errors);
    while ((n = static_cast<ssize_t>(std::fread(buffer, 1, sizeof buffer, errors))) > 0)
        outcome.errors.append(buffer, static_cast<std::size_t>(n));
    std::fclose(errors);
    return outcome;
}

// The two lines of a kit error, as UTF-8 on standard output.
inline std::string KitErrorOutput(const std::string& message) {
    return "Fejl ved anvendelsen af TGK-graf :\n" + (message.empty() ? "" : message + "\n");
}

}  // namespace kit
