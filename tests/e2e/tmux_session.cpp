/*
 * Runs the program in a tmux server of its own and attaches a tmux client to it, so a test can
 * type keys and see the pane as a user's terminal shows it. Start creates the session detached,
 * learns the pane's process and terminal, then launches the client; key presses and waits rely on
 * what it stored. Commands to the server go through Tmux, one child process per call. Press and
 * the waiting methods share a byte count that tells when the program has read what was sent.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace e2e {

// The client gets one row more than the pane, for tmux's status line: 25 rows make a client of 26.
TmuxSession::TmuxSession(int rows, int clientColumns)
    : rows_(rows), client_(rows + 1, clientColumns), tmux_(TmuxPath()) {
    static int servers = 0;
    // The process id keeps test processes apart and the counter keeps sessions within one process
    // apart, so no two share a server.
    socket_ = "tavlekalk-test-" + std::to_string(::getpid()) + "-" + std::to_string(++servers);
}

TmuxSession::~TmuxSession() {
    if (paneFd_ >= 0) ::close(paneFd_);
    if (!started_) return;
    std::string socketPath;
    // Asked before the server is killed, since afterwards nothing is left to answer.
    Tmux({"display-message", "-p", "#{socket_path}"}, &socketPath);
    Tmux({"kill-server"});
    // tmux leaves its socket behind.
    socketPath = socketPath.substr(0, socketPath.find('\n'));
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
}

std::string TmuxSession::TmuxPath() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/tmux";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool TmuxSession::Start(const std::string& terminalType,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment,
                        const std::vector<std::pair<std::string, std::string>>& options) {
    if (tmux_.empty()) return false;
    std::vector<std::string> command{"new-session", "-d", "-s", "tk", "-x", "80", "-y",
                                     std::to_string(rows_), "-c", client_.WorkDirectory(),
                                     "env", "-u", "LINES", "-u", "COLUMNS",
                                     "TERM=" + terminalType};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(TAVLEKALK_BINARY);
    command.insert(command.end(), arguments.begin(), arguments.end());
    // A lone ";" separates tmux commands, so the options are set by the same call that creates the
    // session.
    for (const auto& [name, value] : options)
        command.insert(command.end(), {";", "set", "-g", name, value});
    // Kept even if a later step fails, so that the destructor still ends the server.
    started_ = Tmux(command);
    std::string pid;
    if (!started_ || !Tmux({"display-message", "-p", "-t", "tk", "#{pane_pid}"}, &pid) ||
        !Tmux({"display-message", "-p", "-t", "tk", "#{pane_tty}"}, &paneTerminal_))
        return false;
    pid_ = static_cast<pid_t>(std::atoi(pid.c_str()));
    paneTerminal_ = paneTerminal_.substr(0, paneTerminal_.find('\n'));
    paneFd_ = ::open(paneTerminal_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (paneFd_ < 0) return false;
    client_.program = tmux_;
    // tmux refuses to attach while TMUX names a session, as it does when the tests themselves run
    // inside tmux.
    client_.environment = {{"TMUX", ""}};
    return client_.Launch({"-L", socket_, "attach", "-t", "tk"});
}

bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* output) {
    int pipe[2];
    if (tmux_.empty() || ::pipe(pipe) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::unsetenv("TMUX");
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<std::string> argv{tmux_, "-L", socket_, "-f", "/dev/null"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Read to the end before waiting for the child: one with more output than the pipe holds would
    // otherwise never exit.
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    if (output != nullptr) *output = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long long TmuxSession::Press(const std::vector<std::string>& keys) {
    // The starting count is taken only at the first press after a completed wait. Presses of 3 and
    // then 2 bytes leave sent_ at 5, measured from that one start.
    if (readBeforeKeys_ < 0) readBeforeKeys_ = ProcessIo(pid_, "rchar");
    std::vector<std::string> command{"send-keys", "-t", "tk", "-H"};
    long long sent = 0;
    for (const std::string& key : keys) {
        const std::string named = Terminal::KeyBytes(key);
        // Where KeyBytes gives nothing, the key's own characters are sent.
        for (unsigned char byte : named.empty() ? key : named) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            command.push_back(hex);
            ++sent;
        }
    }
    EXPECT_TRUE(Tmux(command));
    sent_ += sent;
    return sent;
}

bool TmuxSession::ProgramWaits() const {
    int unread = 0;
    // An empty terminal queue is not enough, because keys may still be on their way through tmux;
    // the read count must also have grown by the bytes sent.
    return (readBeforeKeys_ < 0 || ProcessIo(pid_, "rchar") - readBeforeKeys_ >= sent_) &&
           ::ioctl(paneFd_, FIONREAD, &unread) == 0 && unread == 0 && KeyWaitState(pid_) == 1 &&
           !SignalPending(pid_) && !HasChildren(pid_);
}

bool TmuxSession::WaitUntilProgramWaits() {
    if (!client_.WaitFor([&] { return ProgramWaits(); })) return false;
    readBeforeKeys_ = -1;
    sent_ = 0;
    return true;
}

std::string TmuxSession::Capture() {
    std::string text;
    Tmux({"capture-pane", "-p", "-t", "tk"}, &text);
    return text;
}

}  // namespace e2e
