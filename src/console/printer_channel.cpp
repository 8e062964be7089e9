// The printer channel: a print job's bytes to the spooler's standard input or into a file.
#include "console/printer_channel.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/console.h"

extern char** environ;

namespace console {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr const char* kSpooler = "lp";

struct PrintJob {
    bool open = false;
    int fd = -1;
    pid_t spooler = -1;  // -1 for a print file
    bool failed = false;
    std::string block;
    struct sigaction savedPipeAction {};
};

PrintJob job;

// The search path as execvp reads it: PATH, or the system's default path when it is unset.
std::string SearchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    char fallback[256] = "";
    const std::size_t length = confstr(_CS_PATH, fallback, sizeof fallback);
    return length > 0 && length <= sizeof fallback ? fallback : "/bin:/usr/bin";
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

void Flush() {
    std::size_t done = 0;
    while (!job.failed && done < job.block.size()) {
        const ssize_t written = ::write(job.fd, job.block.data() + done, job.block.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            job.failed = true;  // a full disk, or a spooler that has gone (EPIPE)
        else
            done += static_cast<std::size_t>(written);
    }
    job.block.clear();
}

void StartJob(int fd, pid_t spooler) {
    job.open = true;
    job.fd = fd;
    job.spooler = spooler;
    job.failed = false;
    job.block.clear();
    job.block.reserve(kBlockSize);
}

// Starts the spooler on the pipe's reading end: standard input from it, output discarded,
// SIGPIPE back to its default, no signal blocked, and in a session of its own, so that it
// cannot read from or write to the terminal the program draws on (a password question).
bool SpawnSpooler(int inputFd, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    bool ok =
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID) == 0;
    char* arguments[] = {const_cast<char*>(kSpooler), const_cast<char*>("-o"),
                         const_cast<char*>("raw"), nullptr};
    ok = ok && posix_spawnp(&pid, kSpooler, &actions, &attributes, arguments, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

}  // namespace

bool PrinterInstalled() {
    const std::string path = SearchPath();
    std::string_view rest = path;
    for (;;) {
        const std::size_t end = rest.find(':');
        std::string_view directory = rest.substr(0, end);
        if (directory.empty()) directory = ".";  // an empty entry is the current directory
        std::string candidate(directory);
        candidate += '/';
        candidate += kSpooler;
        if (IsExecutableFile(candidate)) return true;
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

bool OpenPrinterJob() {
    if (job.open) return false;
    console::ShowNow();  // the spooler may keep the program waiting
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    pid_t pid = -1;
    if (!SpawnSpooler(pipeFds[0], pid)) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    ::close(pipeFds[0]);
    // A spooler that ends before it has read everything makes the write fail, not the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &job.savedPipeAction);
    StartJob(pipeFds[1], pid);
    return true;
}

bool OpenPrintFile(const std::string& utf8Path) {
    if (job.open) return false;
    const int fd =
        ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    StartJob(fd, -1);
    return true;
}

void PrintBytes(std::string_view bytes) {
    if (!job.open || job.failed) return;
    while (!bytes.empty()) {
        const std::size_t room = kBlockSize - job.block.size();
        const std::size_t part = bytes.size() < room ? bytes.size() : room;
        job.block.append(bytes.substr(0, part));
        bytes.remove_prefix(part);
        if (job.block.size() == kBlockSize) Flush();
        if (job.failed) return;
    }
}

bool ClosePrintJob() {
    if (!job.open) return false;
    Flush();
    if (::close(job.fd) != 0) job.failed = true;
    if (job.spooler > 0) {
        int status = 0;
        pid_t ended;
        do {
            ended = ::waitpid(job.spooler, &status, 0);
        } while (ended < 0 && errno == EINTR);
        if (ended != job.spooler || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            job.failed = true;
        ::sigaction(SIGPIPE, &job.savedPipeAction, nullptr);
    }
    job.open = false;
    job.fd = -1;
    job.spooler = -1;
    job.block = std::string();
    return !job.failed;
}

bool PrintJobOpen() {
    return job.open;
}

}  // namespace console
