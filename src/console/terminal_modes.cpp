// The terminal modes list. Each row keeps its bytes in fixed buffers whose lengths a signal
// handler reads: a length is set to 0 before its bytes change and to the new length after, so a
// handler sees either the old bytes, nothing, or the new bytes.
#include "console/terminal_modes.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace console {

namespace terminal_modes {
namespace {

constexpr std::size_t kMaxBytes = 128;
constexpr int kModes = static_cast<int>(Mode::kCount);

struct Bytes {
    char bytes[kMaxBytes];
    volatile std::sig_atomic_t length;
};

struct Row {
    Bytes take, give;
    volatile std::sig_atomic_t taken;
};

// Taken again after a suspend; the rest follows from the redraw.
constexpr bool kSessionMode[kModes] = {false, false, false, false, false, true,
                                       true,  true,  true,  true,  true};

struct List {
    Row rows[kModes];
    int fd = -1, lineFd = -1;
    termios found{}, used{};
    volatile std::sig_atomic_t lineModesTaken = 0;
};

List list;

Row& RowOf(Mode mode) {
    return list.rows[static_cast<int>(mode)];
}

void Store(Bytes& slot, std::string_view bytes) {
    slot.length = 0;
    if (bytes.size() >= kMaxBytes) return;
    std::memcpy(slot.bytes, bytes.data(), bytes.size());
    slot.length = static_cast<std::sig_atomic_t>(bytes.size());
}

void WriteAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(list.fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void Write(const Bytes& slot) {
    WriteAll(slot.bytes, static_cast<std::size_t>(slot.length));
}

void SetLineModes(const termios& modes) {
    while (::tcsetattr(list.lineFd, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

}  // namespace

void Reset(int fd, int lineFd) {
    list.lineModesTaken = 0;
    for (Row& row : list.rows) {
        row.taken = 0;
        row.take.length = 0;
        row.give.length = 0;
    }
    list.fd = fd;
    list.lineFd = lineFd;
}

void Define(Mode mode, std::string_view take, std::string_view give) {
    Row& row = RowOf(mode);
    Store(row.take, take);
    Store(row.give, give);
}

void SetTaken(Mode mode, bool taken) {
    RowOf(mode).taken = taken ? 1 : 0;
}

bool Taken(Mode mode) {
    return RowOf(mode).taken != 0;
}

void DefineLineModes(const termios& found, const termios& used) {
    list.lineModesTaken = 0;
    list.found = found;
    list.used = used;
    list.lineModesTaken = 1;
}

void GiveBack() {
    const int savedErrno = errno;
    if (list.fd >= 0) {
        WriteAll("\030", 1);  // cancels a control sequence cut off half-way
        for (const Row& row : list.rows)
            if (row.taken) Write(row.give);
    }
    if (list.lineModesTaken && list.lineFd >= 0) SetLineModes(list.found);
    errno = savedErrno;
}

void TakeAgain() {
    const int savedErrno = errno;
    if (list.lineModesTaken && list.lineFd >= 0) SetLineModes(list.used);
    if (list.fd >= 0)
        for (int i = kModes - 1; i >= 0; --i)
            if (kSessionMode[i] && list.rows[i].taken) Write(list.rows[i].take);
    errno = savedErrno;
}

}  // namespace terminal_modes

}  // namespace console
