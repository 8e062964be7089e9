#pragma once
// For benchmarks: the terminal back-end on an xterm of the given size whose output goes to a
// file standing in for the terminal, so that the bytes it sends can be counted.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"

namespace bench {

// Starts the back-end and the console layer; false when they did not start. outputFd is the
// file's descriptor.
inline bool StartTerminalOnFile(int rows, int columns, int& outputFd) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LINES", std::to_string(rows).c_str(), 1);
    ::setenv("COLUMNS", std::to_string(columns).c_str(), 1);
    char path[] = "/tmp/tavlekalk-bench-XXXXXX";
    outputFd = ::mkstemp(path);
    if (outputFd < 0) return false;
    ::unlink(path);
    console::terminal_console::Options options;
    options.inputFd = ::open("/dev/null", O_RDONLY);
    options.outputFd = outputFd;
    options.requireTerminal = false;
    options.catchSignals = false;
    const console::ConsoleBackend* backend = console::terminal_console::Install(options);
    if (backend == nullptr) return false;
    console::InitConsole(backend);
    return true;
}

// Empties the file so that a long run does not fill the disk.
inline void ForgetOutput(int outputFd) {
    if (::ftruncate(outputFd, 0) == 0) ::lseek(outputFd, 0, SEEK_SET);
}

}  // namespace bench
