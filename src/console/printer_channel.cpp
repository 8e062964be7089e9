// The printer channel: a print job's bytes to the spooler's standard input or into a file.
// Every write is non-blocking: while a pipe is full or a device busy the program waits with
// the keyboard watched, so that Esc cancels a job that does not go on, and a spooler that has
// had every byte gets a limited time to end.
#include "console/printer_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <vector>

#include "console/console.h"

extern char** environ;

namespace console {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr const char* kSpooler = "lp";
constexpr std::uint8_t kEsc = 27;
// A device that says it takes bytes but then does not is asked again after this long.
constexpr int kRetryMs = 100;

struct PrintJob {
    bool open = false;
    int fd = -1;          // where the bytes go: the pipe's writing end, or the file
    int pipeReader = -1;  // the pipe's reading end, kept to see what the spooler left unread
    int spoolerEnd = -1;  // readable once the spooler has ended (-1 where the system has none)
    pid_t spooler = -1;   // -1 for a print file
    bool ended = false;   // the spooler's end has been collected
    int status = 0;       // and how it ended
    bool failed = false;
    std::string block;
    struct sigaction savedPipeAction {};
    struct sigaction savedFileSizeAction {};
};

PrintJob job;
// Spoolers that were left to end on their own, collected once they have.
std::vector<pid_t> leftRunning;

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

void CloseDescriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void CollectLeftRunning() {
    std::erase_if(leftRunning, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Whether the spooler has ended; its status is collected the first time.
bool SpoolerEnded() {
    if (job.spooler <= 0 || job.ended) return true;
    pid_t ended;
    do {
        ended = ::waitpid(job.spooler, &job.status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) return false;
    if (ended < 0) job.status = -1;  // collected elsewhere: its status is unknown
    job.ended = true;
    return true;
}

// Esc, or a spooler given up on: the job fails. A cancelled spooler's process group is ended;
// either way the program does not wait for it.
void GiveUpSpooler(bool cancelled) {
    job.failed = true;
    if (SpoolerEnded()) return;
    if (cancelled) ::kill(-job.spooler, SIGKILL);
    if (!SpoolerEnded()) leftRunning.push_back(job.spooler);
    job.ended = true;
    job.status = -1;
}

// One wait for the descriptors or the keyboard. Keys typed meanwhile are read: Esc cancels the
// job (false), every other key is dropped.
bool WaitWatchingKeys(pollfd* fds, int count, int timeoutMs) {
    WaitForKeyOr(fds, count, timeoutMs);
    while (KeyWaiting()) {
        const std::uint8_t key = ReadRawKey();
        if (key == 0)
            ReadRawKey();  // an extended key's scan code
        else if (key == kEsc)
            return false;
    }
    return true;
}

// A full pipe or a busy device: waits until it takes bytes again, the spooler ends (it will
// read nothing more), or Esc cancels. A device that said it had room and took nothing is asked
// again after a while instead. False when the job cannot go on.
bool WaitForRoom(bool askAgainSoon) {
    pollfd fds[2];
    int count = 0;
    if (job.spoolerEnd >= 0) fds[count++] = {job.spoolerEnd, POLLIN, 0};
    if (!askAgainSoon) fds[count++] = {job.fd, POLLOUT, 0};
    // Without a descriptor for its end, the spooler is looked at every little while.
    const bool poll = askAgainSoon || (job.spooler > 0 && job.spoolerEnd < 0);
    if (!WaitWatchingKeys(fds, count, poll ? kRetryMs : -1)) {
        GiveUpSpooler(true);
        return false;
    }
    if (job.spooler > 0 && SpoolerEnded()) {
        job.failed = true;
        return false;
    }
    return true;
}

void Flush() {
    std::size_t done = 0;
    bool tookNothing = false;  // the last wait said there was room, and there was none
    while (!job.failed && done < job.block.size()) {
        const ssize_t written = ::write(job.fd, job.block.data() + done, job.block.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            tookNothing = false;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!WaitForRoom(tookNothing)) break;
            tookNothing = true;
        } else {
            job.failed = true;  // a full disk, a file too large, a device that went away
        }
    }
    job.block.clear();
}

// The job's input is closed: the spooler is given kSpoolerEndMs to end, the keyboard watched.
void WaitForSpoolerEnd() {
    const std::int64_t start = Milliseconds();
    while (!SpoolerEnded()) {
        const std::int64_t left = kSpoolerEndMs - (Milliseconds() - start);
        if (left <= 0) {
            GiveUpSpooler(false);
            return;
        }
        pollfd end{job.spoolerEnd, POLLIN, 0};
        const int wait = job.spoolerEnd >= 0
                             ? static_cast<int>(left)
                             : static_cast<int>(std::min<std::int64_t>(left, kRetryMs));
        if (!WaitWatchingKeys(&end, job.spoolerEnd >= 0 ? 1 : 0, wait)) {
            GiveUpSpooler(true);
            return;
        }
    }
}

// While a job is open, a writer without a reader (a spooler gone, a FIFO closed) and a file at
// its size limit make a write fail instead of ending the program.
void IgnoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &job.savedPipeAction);
    ::sigaction(SIGXFSZ, &ignore, &job.savedFileSizeAction);
}

void RestoreWriteSignals() {
    ::sigaction(SIGPIPE, &job.savedPipeAction, nullptr);
    ::sigaction(SIGXFSZ, &job.savedFileSizeAction, nullptr);
}

void StartJob(int fd, pid_t spooler, int pipeReader) {
    job = PrintJob{};
    job.open = true;
    job.fd = fd;
    job.spooler = spooler;
    job.pipeReader = pipeReader;
#ifdef SYS_pidfd_open
    if (spooler > 0) job.spoolerEnd = static_cast<int>(::syscall(SYS_pidfd_open, spooler, 0));
#endif
    try {
        job.block.reserve(kBlockSize);
    } catch (const std::bad_alloc&) {
        // The block grows as the bytes come, as far as memory goes.
    }
    IgnoreWriteSignals();
}

// Starts the spooler on the pipe's reading end: standard input from it, output discarded,
// SIGPIPE back to its default, no signal blocked, and in a session of its own, so that it
// cannot read from or write to the terminal the program draws on (a password question), and
// so that its process group can be ended with it.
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
    sigaddset(&defaults, SIGXFSZ);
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
    CollectLeftRunning();
    ShowNow();  // the spooler may keep the program waiting
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    pid_t pid = -1;
    if (!SpawnSpooler(pipeFds[0], pid)) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
    StartJob(pipeFds[1], pid, pipeFds[0]);
    return true;
}

bool OpenPrintFile(const std::string& utf8Path) {
    if (job.open) return false;
    // Non-blocking: a FIFO without a reader is refused at once (ENXIO) instead of waiting in
    // the open, and a busy device is waited for with the keyboard watched.
    const int fd = ::open(utf8Path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    StartJob(fd, -1, -1);
    return true;
}

void PrintBytes(std::string_view bytes) {
    if (!job.open || job.failed) return;
    while (!bytes.empty()) {
        const std::size_t room = kBlockSize - job.block.size();
        const std::size_t part = bytes.size() < room ? bytes.size() : room;
        try {
            job.block.append(bytes.substr(0, part));
        } catch (const std::bad_alloc&) {
            job.failed = true;  // no memory to take the bytes in: the job is not complete
            return;
        }
        bytes.remove_prefix(part);
        if (job.block.size() == kBlockSize) Flush();
        if (job.failed) return;
    }
}

void CancelPrintJob() {
    if (!job.open) return;
    GiveUpSpooler(true);
    ClosePrintJob();
}

bool ClosePrintJob() {
    if (!job.open) return false;
    Flush();
    if (::close(job.fd) != 0) job.failed = true;
    job.fd = -1;
    if (job.spooler > 0) {
        if (!job.failed) WaitForSpoolerEnd();
        if (!job.failed) {
            // A spooler that ended well but left bytes in the pipe did not print them all.
            int unread = 0;
            const bool drained = ::ioctl(job.pipeReader, FIONREAD, &unread) == 0 && unread == 0;
            if (!drained || !WIFEXITED(job.status) || WEXITSTATUS(job.status) != 0)
                job.failed = true;
        }
        if (!job.ended) GiveUpSpooler(false);
    }
    CloseDescriptor(job.pipeReader);
    CloseDescriptor(job.spoolerEnd);
    RestoreWriteSignals();
    const bool ok = !job.failed;
    job = PrintJob{};
    return ok;
}

bool PrintJobOpen() {
    return job.open;
}

}  // namespace console
