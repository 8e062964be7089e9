// Complete files only: an unnamed file (or a temporary name where the file system has none)
// that is linked or renamed to the output's name when written and synced.
#include "convert/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "commands/sheet_file.h"

namespace convert {

namespace {

bool unnamedFilesAllowed = true;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Whether a link may be followed: as the kernel's protected links have it, a link in a
// sticky directory that anyone may write to (/tmp) only when it is the user's own or the
// directory owner's, so that nobody can point another user's output at that user's files.
bool MayFollow(const std::string& link, const struct stat& info) {
    struct stat directory {};
    if (::stat(DirectoryOf(link).c_str(), &directory) != 0) return false;
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return !shared || info.st_uid == ::geteuid() || info.st_uid == directory.st_uid;
}

// The file a name stands for, through its symbolic links; false for a chain that does not end
// or a link that may not be followed.
bool FollowLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        if (!MayFollow(path, info)) return false;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
        const std::string to(link, static_cast<std::size_t>(length));
        path = to.front() == '/' ? to : (path.rfind('/') == std::string::npos
                                             ? to
                                             : path.substr(0, path.rfind('/') + 1) + to);
    }
    return false;
}

// A temporary name of the program's own, which its start removes when a conversion was killed.
std::string TemporaryName(const std::string& directory) {
    return commands::sheet_file::TemporaryFileName(directory == "." ? std::string() : directory);
}

// Makes the names in the directory durable.
void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A written file named 'from' takes the name 'to': renamed over an old file when replacing,
// else linked so that a file that appeared meanwhile is never overwritten.
WriteResult Publish(const std::string& from, const std::string& to, bool replace) {
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? WriteResult::kWritten
                                                                : WriteResult::kCannotWrite;
    if (::link(from.c_str(), to.c_str()) == 0) return WriteResult::kWritten;
    return errno == EEXIST ? WriteResult::kExists : WriteResult::kCannotWrite;
}

// The content in an open new file, synced; the old file's permission bits when there is one.
bool Fill(int fd, std::string_view bytes, const struct stat* old) {
    if (old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0) return false;
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

}  // namespace

void AllowUnnamedOutputFiles(bool allowed) {
    unnamedFilesAllowed = allowed;
}

bool OutputExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool SameFile(const std::string& path, const std::string& other) {
    if (path == "-" || other == "-") return false;
    struct stat one {}, two {};
    return ::stat(path.c_str(), &one) == 0 && ::stat(other.c_str(), &two) == 0 &&
           one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

WriteResult WriteOutputFile(const std::string& name, std::string_view bytes, bool replace) {
    if (name == "-") return WriteAll(STDOUT_FILENO, bytes) ? WriteResult::kWritten
                                                            : WriteResult::kCannotWrite;
    std::string path = name;
    if (!FollowLinks(path)) return WriteResult::kCannotOpen;
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if ((exists || OutputExists(name)) && !replace) return WriteResult::kExists;
    if (exists && !S_ISREG(old.st_mode)) return WriteResult::kCannotOpen;
    if (path.empty() || path.back() == '/') return WriteResult::kCannotOpen;
    const std::string directory = DirectoryOf(path);
    const struct stat* identity = exists ? &old : nullptr;

    std::string temporary;
    int fd = unnamedFilesAllowed ? ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                                 : -1;
    if (fd >= 0) {
        // Named only once complete: first under a temporary name, which then takes the name.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const bool filled = Fill(fd, bytes, identity);
        // A new name is taken at once, and only where no file has it.
        if (filled && !replace &&
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(fd);
            SyncDirectory(directory);
            return WriteResult::kWritten;
        }
        if (filled && !replace && errno == EEXIST) {
            ::close(fd);
            return WriteResult::kExists;
        }
        if (filled) {
            for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
                const std::string candidate = TemporaryName(directory);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(),
                             AT_SYMLINK_FOLLOW) == 0)
                    temporary = candidate;
                else if (errno != EEXIST)
                    break;
            }
        }
        ::close(fd);
        fd = -1;
        if (!filled) return WriteResult::kCannotWrite;
    }
    if (temporary.empty()) {  // no unnamed files here: a named one from the start
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = TemporaryName(directory);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) return WriteResult::kCannotOpen;
        const bool filled = Fill(fd, bytes, identity);
        if (::close(fd) != 0 || !filled) {
            ::unlink(temporary.c_str());
            return WriteResult::kCannotWrite;
        }
    }
    const WriteResult result = Publish(temporary, path, replace);
    if (!replace || result != WriteResult::kWritten) ::unlink(temporary.c_str());
    if (result == WriteResult::kWritten) SyncDirectory(directory);
    return result;
}

}  // namespace convert
