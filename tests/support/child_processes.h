#pragma once
// The test program's own child processes (stand-in spoolers that were started and not yet
// collected), and a generous wait for one to end.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace child_processes {

inline std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "children");
        pid_t pid = 0;
        while (file >> pid) children.push_back(pid);
    }
    return children;
}

// Whether the child has ended or ends within ten seconds; it is collected then.
inline bool EndsSoon(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    pollfd end{fd, POLLIN, 0};
    const bool ended = ::poll(&end, 1, 10000) == 1;
    ::close(fd);
    if (ended) ::waitpid(pid, nullptr, 0);
    return ended;
}

// Whether the child is running (not ended, not stopped short of its end).
inline bool Running(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    file >> id >> name >> state;
    return !state.empty() && state != "Z" && state != "X";
}

// Ends the child's process group and collects the child.
inline void EndGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace child_processes
