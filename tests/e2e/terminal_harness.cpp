#include "e2e/terminal_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Longer than the program's longest pause (an error message's half-second tone).
constexpr int kQuietMs = 700;

// ANSI colour order back to PC order.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int PcColor(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color))
        return foreground ? 7 : 0;
    if (!VTERM_COLOR_IS_INDEXED(&color)) return -1;
    const int index = color.indexed.idx;
    if (index >= 16) return -1;
    return kPcOfAnsi[index & 7] + (index & 8);
}

}  // namespace

struct HarnessCallbacks {
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* term = static_cast<Terminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) term->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) term->alternateScreen_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) term->cursorShape_ = value->number;
        if (prop == VTERM_PROP_CURSORBLINK) term->cursorBlink_ = value->boolean != 0;
        return 1;
    }
    static int Bell(void* user) {
        ++static_cast<Terminal*>(user)->bells_;
        return 1;
    }
    // Answers to the program's queries go back into the terminal's input.
    static void Output(const char* bytes, size_t length, void* user) {
        auto* term = static_cast<Terminal*>(user);
        if (term->master_ < 0) return;
        const ssize_t n = ::write(term->master_, bytes, length);
        if (n > 0) term->sentSinceSettle_ += n;
    }
};

namespace {
VTermScreenCallbacks screenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = HarnessCallbacks::SetTermProp;
    callbacks.bell = HarnessCallbacks::Bell;
    return callbacks;
}();
}  // namespace

Terminal::Terminal(int rows, int columns) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
    vterm_output_set_callback(vterm_, HarnessCallbacks::Output, this);
    vterm_screen_reset(screen_, 1);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavlekalk-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) workDirectory_ = pattern;
}

bool Terminal::PutFile(const std::string& name, std::string_view bytes) {
    const std::string path = workDirectory_ + "/" + name;
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // A file the test puts there is not one the program wrote.
    if (const auto marks = FileMarks(); marks.count(path) != 0)
        filesAtSettle_[path] = marks.at(path);
    return static_cast<bool>(file);
}

Terminal::~Terminal() {
    if (childPid_ > 0 && !status_.ended) {
        ::kill(pid_, SIGKILL);
        ::kill(childPid_, SIGKILL);
        ::waitpid(childPid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (!workDirectory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(workDirectory_, ignored);
    }
    vterm_free(vterm_);
}

bool Terminal::Launch(const std::vector<std::string>& arguments) {
    if (workDirectory_.empty() || pid_ > 0) return false;

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    std::vector<std::string> argv{program.empty() ? std::string(TAVLEKALK_BINARY) : program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    // What the program writes is counted from here: the files put there before are not its.
    filesAtSettle_ = FileMarks();
    lastActivity_ = Clock::now();
    // Under job control the stand-in shell tells the program's process id through a pipe.
    int pidPipe[2] = {-1, -1};
    if (jobControl && ::pipe2(pidPipe, O_CLOEXEC) != 0) return false;
    childPid_ = pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0 && jobControl) {
        const pid_t job = ::fork();
        if (job < 0) ::_exit(126);
        if (job > 0) {
            // The stand-in shell: waits for its job and ends as it ended.
            ::write(pidPipe[1], &job, sizeof job);
            int raw = 0;
            while (::waitpid(job, &raw, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(raw)) ::_exit(WEXITSTATUS(raw));
            ::signal(WTERMSIG(raw), SIG_DFL);
            ::kill(::getpid(), WTERMSIG(raw));
            ::_exit(126);
        }
        // The job: a process group of its own, in the terminal's foreground.
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
        ::signal(SIGTTOU, SIG_DFL);
    }
    if (pid_ == 0) {
        if (::chdir(workDirectory_.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        if (ignoreHangupSignal) ::signal(SIGHUP, SIG_IGN);
        if (fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    if (jobControl) {
        ::close(pidPipe[1]);
        pid_t job = -1;
        const bool told = ::read(pidPipe[0], &job, sizeof job) == sizeof job;
        ::close(pidPipe[0]);
        if (!told) return false;
        pid_ = job;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    return true;
}

bool Terminal::Start(const std::vector<std::string>& arguments) {
    return Launch(arguments) && Settle();
}

void Terminal::SendBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            sentSinceSettle_ += n;
            lastActivity_ = Clock::now();
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                Pump(10);  // the program is busy writing: read its output so it can go on
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string Terminal::KeyBytes(std::string_view name) {
    // Modifier prefixes, as xterm encodes them: parameter 1 + shift 1, alt 2, ctrl 4.
    int modifiers = 0;
    for (;;) {
        if (name.size() > 6 && name.substr(0, 6) == "Shift-") {
            modifiers |= 1;
            name.remove_prefix(6);
        } else if (name.size() > 4 && name.substr(0, 4) == "Alt-") {
            modifiers |= 2;
            name.remove_prefix(4);
        } else if (name.size() > 5 && name.substr(0, 5) == "Ctrl-") {
            modifiers |= 4;
            name.remove_prefix(5);
        } else {
            break;
        }
    }
    const std::string m = std::to_string(modifiers + 1);
    static const std::map<std::string, char, std::less<>> kCursor = {
        {"Up", 'A'}, {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'}, {"Home", 'H'}, {"End", 'F'}};
    static const std::map<std::string, int, std::less<>> kTilde = {
        {"Ins", 2}, {"Del", 3}, {"PgUp", 5}, {"PgDn", 6}, {"F5", 15},  {"F6", 17},
        {"F7", 18}, {"F8", 19}, {"F9", 20},  {"F10", 21}, {"F11", 23}, {"F12", 24}};
    static const std::map<std::string, char, std::less<>> kSs3 = {
        {"F1", 'P'}, {"F2", 'Q'}, {"F3", 'R'}, {"F4", 'S'}};
    if (auto it = kCursor.find(name); it != kCursor.end())
        return modifiers ? "\x1b[1;" + m + it->second : std::string("\x1b[") + it->second;
    if (auto it = kSs3.find(name); it != kSs3.end())
        return modifiers ? "\x1b[1;" + m + it->second : std::string("\x1bO") + it->second;
    if (auto it = kTilde.find(name); it != kTilde.end())
        return "\x1b[" + std::to_string(it->second) + (modifiers ? ";" + m : "") + "~";
    if (name == "Tab") return modifiers & 1 ? "\x1b[Z" : "\t";
    std::string key;
    if (name == "Enter")
        key = "\r";
    else if (name == "Esc")
        key = "\x1b";
    else if (name == "Backspace")
        key = "\x7f";
    else if (name == "Space")
        key = " ";
    else if (name.size() == 1)
        key = std::string(name);
    else
        return {};
    if (modifiers & 4) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) return {};
        key = std::string(1, static_cast<char>(std::toupper(key[0]) & 0x1F));
    }
    if (modifiers & 2) key = "\x1b" + key;
    return key;
}

void Terminal::Press(std::string_view keyName, int times) {
    const std::string bytes = KeyBytes(keyName);
    if (bytes.empty()) ADD_FAILURE() << "unknown key name: " << keyName;
    for (int i = 0; i < times; ++i) {
        SendBytes(bytes);
        if (bytes == "\x1b" && !Settle()) ADD_FAILURE() << "the program did not settle after Esc";
    }
}

void Terminal::Type(std::string_view text) {
    SendBytes(text);
}

bool Terminal::Pump(int timeoutMs) {
    pollfd poller{master_, POLLIN, 0};
    if (::poll(&poller, 1, timeoutMs) <= 0) return false;
    bool any = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        any = true;
        lastActivity_ = Clock::now();
        output_.append(buffer, static_cast<std::size_t>(n));
        vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    }
    return any;
}

int Terminal::BytesUnread() const {
    int count = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &count) != 0) return 0;
    return count;
}

long long ProcessIo(pid_t pid, const char* counter) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/io");
    const std::string wanted = std::string(counter) + ":";
    std::string name;
    long long value = 0;
    while (file >> name >> value)
        if (name == wanted) return value;
    return -1;
}

// The regular files below the working directory, each with what tells a change.
std::map<std::string, Terminal::FileMark> Terminal::FileMarks() const {
    std::map<std::string, FileMark> marks;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(workDirectory_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        marks[it->path().string()] = {static_cast<unsigned long long>(info.st_ino),
                                      static_cast<unsigned long long>(info.st_size),
                                      info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    }
    return marks;
}

// The bytes of the files in the working directory that are new or changed since the last
// settled moment: what the program wrote there rather than to the terminal.
long long Terminal::FileBytesSinceSettle() const {
    long long bytes = 0;
    for (const auto& [path, mark] : FileMarks()) {
        const auto known = filesAtSettle_.find(path);
        if (known == filesAtSettle_.end() || !(known->second == mark))
            bytes += static_cast<long long>(mark.size);
    }
    return bytes;
}

void Terminal::NoteSettled() {
    readAtSettle_ = ProcessIo(pid_, "rchar");
    writtenAtSettle_ = ProcessIo(pid_, "wchar");
    outputAtSettle_ = output_.size();
    sentSinceSettle_ = 0;
    filesAtSettle_ = FileMarks();
}

void Terminal::SayFallback(const std::string& why) {
    std::fprintf(stderr, "e2e harness: %s; settled after a quiet spell of %d ms instead\n",
                 why.c_str(), kQuietMs);
}

int KeyWaitState(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    if (!(file >> number)) return -1;
    if (number == "running") return 0;
    std::string arg[4];
    for (auto& a : arg) file >> a;
    const long call = std::strtol(number.c_str(), nullptr, 10);
#ifdef SYS_poll
    // The time limit is an int: -1 shows as all ones in the low 32 bits of the register.
    if (call == SYS_poll)
        return (std::strtoull(arg[2].c_str(), nullptr, 16) & 0xFFFFFFFFu) == 0xFFFFFFFFu;
#endif
    if (call == SYS_ppoll) return arg[2] == "0x0";
    return 0;
}

bool SignalPending(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        if (std::strtoull(line.c_str() + 7, nullptr, 16) != 0) return true;
    }
    return false;
}

char ProcessState(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    file >> number >> name >> state;  // the program's name has no blanks
    return state.empty() ? '?' : state[0];
}

bool Sleeping(pid_t pid) {
    return ProcessState(pid) == 'S';
}

bool HasChildren(pid_t pid) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        // The parent's number follows the state, after the name in parentheses.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string state;
        long parent = 0;
        if (fields >> state >> parent && parent == pid) return true;
    }
    return false;
}

ExitStatus Terminal::Status() {
    if (!status_.ended && pid_ > 0) {
        int raw = 0;
        if (::waitpid(childPid_, &raw, WNOHANG) == childPid_) {
            status_.ended = true;
            status_.exited = WIFEXITED(raw);
            status_.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : 0;
            status_.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
        }
    }
    return status_;
}

bool Terminal::Settle(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const auto quiet = std::chrono::milliseconds(kQuietMs);
    // Bytes the program wrote that are not seen: the quiet spell counts from the last change
    // of its write count or of what was read from the terminal, not from the last key, so
    // that output in flight after a long silent computation is read rather than given up on.
    long long lastWritten = -1;
    std::size_t lastShown = 0;
    auto quietSince = Clock::now();
    while (Clock::now() < deadline) {
        Pump(5);
        if (Status().ended) {
            DrainToEnd();
            return true;
        }
        // Order matters: all input read, then a wait for more, then the output counted. The
        // bytes sent reach the program's input queue a little later than the write to the
        // pseudo-terminal, so the bytes it has read are counted too; and what it wrote reaches
        // this side a little later than its write, so its written bytes are counted as well.
        const long long read = ProcessIo(pid_, "rchar");
        const int waiting = KeyWaitState(pid_);
        const long long written = ProcessIo(pid_, "wchar");
        if (read < 0 || waiting < 0 || written < 0) {
            // Where the system hides what the program does (a slow stand-in): asleep, input
            // read, and a quiet spell.
            if (BytesUnread() == 0 && Sleeping(pid_) && Clock::now() - lastActivity_ >= quiet) {
                SayFallback("the system does not show the program's state and I/O counts");
                NoteSettled();
                return true;
            }
            continue;
        }
        if (read - readAtSettle_ < sentSinceSettle_ || BytesUnread() != 0 || !waiting ||
            SignalPending(pid_))
            continue;
        const long long shown = static_cast<long long>(output_.size() - outputAtSettle_);
        const long long missing = (written - writtenAtSettle_) - shown;
        if (missing <= 0 || missing <= FileBytesSinceSettle()) {
            NoteSettled();
            return true;
        }
        if (written != lastWritten || output_.size() != lastShown) {
            lastWritten = written;
            lastShown = output_.size();
            quietSince = Clock::now();
            continue;
        }
        if (Clock::now() - quietSince >= quiet && Clock::now() - lastActivity_ >= quiet) {
            SayFallback(std::to_string(missing) +
                        " bytes the program wrote were seen neither on the terminal nor in its "
                        "working directory");
            NoteSettled();
            return true;
        }
    }
    return false;
}

bool Terminal::WaitFor(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= deadline || Status().ended) return false;
        Pump(20);
    }
    return true;
}

ExitStatus Terminal::WaitForExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!Status().ended && Clock::now() < deadline) Pump(5);
    if (status_.ended) DrainToEnd();
    return status_;
}

// Once the program has ended and this side's own handle on the terminal is closed, reading
// the terminal ends with an error only when everything written to it has been read.
void Terminal::DrainToEnd() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    const auto deadline = Clock::now() + kWaitLimit;
    while (master_ >= 0 && Clock::now() < deadline) {
        pollfd poller{master_, POLLIN, 0};
        if (::poll(&poller, 1, 100) < 0 && errno != EINTR) return;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            return;
        }
    }
}

void Terminal::SendSignal(int signalNumber) {
    if (pid_ > 0 && !Status().ended) ::kill(pid_, signalNumber);
}

bool Terminal::WaitForStop(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        Pump(5);
        if (Status().ended) return false;
        if (ProcessState(pid_) == 'T') {
            while (Pump(0)) {
            }
            return true;
        }
    }
    return false;
}

void Terminal::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends the program SIGWINCH
}

void Terminal::Hangup() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void Terminal::SignalHangup() {
    // As a terminal emulator does: to the terminal's foreground process group.
    const pid_t group = master_ >= 0 ? ::tcgetpgrp(master_) : -1;
    if (group > 0) ::kill(-group, SIGHUP);
}

namespace {
// The line modes of a new pseudo-terminal.
bool NewTerminalLineModes(termios& fresh) {
    int referenceMaster = -1, referenceSlave = -1;
    if (::openpty(&referenceMaster, &referenceSlave, nullptr, nullptr, nullptr) != 0) return false;
    const bool read = ::tcgetattr(referenceSlave, &fresh) == 0;
    ::close(referenceMaster);
    ::close(referenceSlave);
    return read;
}

// Whether the terminal's line modes are those of a new pseudo-terminal.
void CheckLineModes(int master, std::ostringstream& problems) {
    termios now{}, fresh{};
    if (::tcgetattr(master, &now) != 0) {
        problems << "line modes not readable; ";
        return;
    }
    if (!NewTerminalLineModes(fresh)) {
        problems << "line modes of a new terminal not readable; ";
        return;
    }
    if (now.c_iflag != fresh.c_iflag) problems << "input modes changed; ";
    if (now.c_oflag != fresh.c_oflag) problems << "output modes changed; ";
    if (now.c_lflag != fresh.c_lflag) problems << "local modes (echo, line editing) changed; ";
    if (now.c_cc[VMIN] != fresh.c_cc[VMIN] || now.c_cc[VTIME] != fresh.c_cc[VTIME])
        problems << "read timing changed; ";
}
}  // namespace

void Terminal::ShellTakesTerminal() {
    termios fresh{};
    if (master_ >= 0 && NewTerminalLineModes(fresh)) ::tcsetattr(master_, TCSANOW, &fresh);
}

std::string Terminal::RowText(int row) const {
    return Text(1, row, columns_);
}

std::string Terminal::Text(int x, int y, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) AppendUtf8(text, CharAt(x + i, y));
    return text;
}

namespace {
VTermScreenCell CellOf(VTermScreen* screen, int x, int y) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{y - 1, x - 1}, &cell);
    return cell;
}
}  // namespace

char32_t Terminal::CharAt(int x, int y) const {
    const VTermScreenCell cell = CellOf(screen_, x, y);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

int Terminal::Foreground(int x, int y) const {
    const VTermScreenCell cell = CellOf(screen_, x, y);
    const int color = PcColor(cell.attrs.reverse ? cell.bg : cell.fg, !cell.attrs.reverse);
    // An eight-colour terminal shows the light foregrounds as bold.
    return cell.attrs.bold && color >= 0 && color < 8 ? color + 8 : color;
}

int Terminal::Background(int x, int y) const {
    const VTermScreenCell cell = CellOf(screen_, x, y);
    return PcColor(cell.attrs.reverse ? cell.fg : cell.bg, cell.attrs.reverse);
}

bool Terminal::Blink(int x, int y) const {
    return CellOf(screen_, x, y).attrs.blink != 0;
}

int Terminal::Attribute(int x, int y) const {
    return Background(x, y) * 16 + Foreground(x, y) + (Blink(x, y) ? 128 : 0);
}

std::string Terminal::CellColours(int x, int y, bool defaultColoursApart) const {
    const char* digits = Blink(x, y) ? "0123456789ABCDEF" : "0123456789abcdef";
    const int background = Background(x, y), foreground = Foreground(x, y);
    const VTermScreenCell cell = CellOf(screen_, x, y);
    const bool reverse = cell.attrs.reverse != 0;
    const bool defaultBackground = reverse ? VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)
                                           : VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    const bool defaultForeground = reverse ? VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
                                           : VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    std::string colours;
    colours += defaultColoursApart && defaultBackground ? '-'
               : background < 0                         ? '?'
                                                        : digits[background];
    colours += defaultColoursApart && defaultForeground ? '-'
               : foreground < 0                         ? '?'
                                                        : digits[foreground];
    return colours;
}

std::string Terminal::ScreenDump(bool defaultColoursApart) const {
    std::string dump;
    for (int y = 1; y <= rows_; ++y) {
        dump += RowText(y) + "\n";
        for (int x = 1; x <= columns_; ++x) dump += CellColours(x, y, defaultColoursApart);
        dump += "\n";
    }
    return dump;
}

int Terminal::CursorX() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

int Terminal::CursorY() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

std::vector<ControlSequence> Terminal::ControlSequences() const {
    std::vector<ControlSequence> sequences;
    const std::string& s = output_;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\x1b' || s[i + 1] != '[') continue;
        ControlSequence sequence;
        std::size_t j = i + 2;
        while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) sequence.params += s[j++];
        while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) sequence.intermediates += s[j++];
        if (j >= s.size() || s[j] < 0x40 || s[j] > 0x7E) continue;
        sequence.final = s[j];
        sequences.push_back(sequence);
        i = j;
    }
    return sequences;
}

bool Terminal::Restored(std::string* why) const {
    std::ostringstream problems;
    if (master_ >= 0) CheckLineModes(master_, problems);
    if (alternateScreen_) problems << "still on the alternate screen; ";
    if (!cursorVisible_) problems << "cursor hidden; ";
    // Private modes: every one switched on must be off again, except those on by default.
    std::map<int, char> modes;
    std::string lastSgr = "none";
    std::string lastCursorStyle;
    for (const ControlSequence& c : ControlSequences()) {
        if ((c.final == 'h' || c.final == 'l') && !c.params.empty() && c.params[0] == '?') {
            std::stringstream list(c.params.substr(1));
            std::string item;
            while (std::getline(list, item, ';'))
                if (!item.empty()) modes[std::atoi(item.c_str())] = c.final;
        }
        if (c.final == 'm' && c.intermediates.empty() && (c.params.empty() || c.params[0] != '>'))
            lastSgr = c.params;
        if (c.final == 'q' && c.intermediates == " ") lastCursorStyle = c.params;
    }
    for (const auto& [mode, setting] : modes) {
        const bool onByDefault = mode == 7 || mode == 25;
        if ((setting == 'h') != onByDefault)
            problems << "private mode " << mode << " left " << (setting == 'h' ? "on" : "off")
                     << "; ";
    }
    // The last SGR must put colours and attributes back: only 0, 39 (default colour) and 49.
    bool plain = true;
    {
        std::stringstream list(lastSgr == "none" ? "" : lastSgr);
        std::string item;
        while (std::getline(list, item, ';'))
            if (!item.empty() && item != "0" && item != "39" && item != "49") plain = false;
    }
    if (!plain) problems << "attributes left as SGR " << lastSgr << "; ";
    // DECSCUSR 0 (or no parameter) gives the terminal's own default style.
    if (!lastCursorStyle.empty() && lastCursorStyle != "0")
        problems << "cursor style left as " << lastCursorStyle << "; ";
    // The keypad in application mode (ESC =) must be back in numeric mode (ESC >).
    const std::size_t application = output_.rfind("\x1b=");
    const std::size_t numeric = output_.rfind("\x1b>");
    if (application != std::string::npos && (numeric == std::string::npos || numeric < application))
        problems << "keypad left in application mode; ";
    if (why != nullptr) *why = problems.str();
    return problems.str().empty();
}

}  // namespace e2e
