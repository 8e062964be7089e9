// Sheet files: the .QRB format, saving through a temporary file, checked loading, the overview.
#include "commands/sheet_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/command_menu.h"
#include "commands/settings_menu.h"
#include "console/console.h"
#include "console/cp865.h"
#include "console/signal_cleanup.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "screen/change_display.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace commands {

using console::operator""_cp;

namespace cp865 = console::cp865;

using input::AskYesNo;
using input::ShowError;

using screen::ClearInputLine;
using screen::InputLineRow;
using screen::SetColor;

using core::sheet;

namespace {

constexpr std::string_view sheetFileExtension = ".QRB";
constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
constexpr std::string_view kMissing = "Filen findes ikke."_cp;
// A save whose data did not reach the disk completely; the old file is left as it was.
constexpr std::string_view kCannotWrite = "Kan ikke skrive filen - intet er ændret."_cp;
// A save into the existing file that stopped part of the way.
constexpr std::string_view kIncomplete = "Filen blev kun delvis skrevet."_cp;

long SystemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int SystemTruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int SystemSync(int fd) {
    return ::fsync(fd);
}
int SystemRename(const char* from, const char* to) {
    return ::rename(from, to);
}
// The calls that change files while saving.
sheet_file::WriteCalls calls = {SystemWrite, SystemTruncate, SystemSync, SystemRename};

// Upper case of a code page 865 letter, for comparing names that came from case-blind disks.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    static constexpr unsigned char kPairs[][2] = {{129, 154}, {130, 144}, {132, 142},
                                                  {134, 143}, {135, 128}, {145, 146},
                                                  {148, 153}, {155, 157}, {164, 165}};
    for (const auto& pair : kPairs)
        if (c == pair[0]) return pair[1];
    return c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) !=
            FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

enum class Lookup { Found, Missing, BadName };

// The file to load for a typed name: exactly that name, or else the one file in its directory
// whose name differs from it only in letter case.
Lookup FindSheetFile(std::string_view fullName, std::string& path) {
    if (!sheet_file::FileNameToUtf8(fullName, path)) return Lookup::BadName;
    if (IsRegularFile(path)) return Lookup::Found;

    std::size_t slash = fullName.rfind('/');
    std::string_view directoryPart =
        slash == std::string_view::npos ? std::string_view() : fullName.substr(0, slash + 1);
    std::string_view baseName =
        slash == std::string_view::npos ? fullName : fullName.substr(slash + 1);
    std::string directory;
    sheet_file::FileNameToUtf8(directoryPart, directory);

    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return Lookup::Missing;
    std::string match;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!SameNameIgnoringCase(sheet_file::FileNameFromUtf8(entry->d_name), baseName)) continue;
        std::string candidate = directory + entry->d_name;
        if (!IsRegularFile(candidate)) continue;
        match = candidate;
        ++matches;
    }
    ::closedir(listing);
    if (matches != 1) return Lookup::Missing;
    path = match;
    return Lookup::Found;
}

// Reads at most one byte more than any valid file holds, so a huge file is refused unread.
bool ReadSheetFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bytes.assign(sheet_file::kMaxFileSize + 1, 0);
    std::size_t length = 0;
    while (ok && length < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(length);
    return ok;
}

// The tables of messages for the outcomes of checking, finding and writing a file.
template <class Code>
struct MessageOfCode {
    Code code;
    std::string_view message;
};

// The message of the code in the table; empty for a code without one (success).
template <class Code, std::size_t N>
std::string_view MessageOf(const MessageOfCode<Code> (&table)[N], Code code) {
    for (const MessageOfCode<Code>& entry : table)
        if (entry.code == code) return entry.message;
    return {};
}

constexpr MessageOfCode<sheet_file::FileCheck> kRefusals[] = {
    {sheet_file::FileCheck::NotSheetFile, "Det er ikke et Tavlekalk regneark."_cp},
    {sheet_file::FileCheck::WrongNumberSize, "De reelle tal er i forkert format."_cp},
    {sheet_file::FileCheck::Damaged, "Filen er beskadiget."_cp},
};

// Every byte, through as many writes as it takes; 'done' tells how many reached the file.
bool WriteAll(int fd, std::string_view data, std::size_t& done) {
    done = 0;
    while (done < data.size()) {
        long written = calls.write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    return WriteAll(fd, data, done);
}

bool WriteAllAt(int fd, off_t offset, std::string_view data, std::size_t& done) {
    done = 0;
    return ::lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, data, done);
}

// Copies the whole of an open file to fd.
bool CopyFile(int from, int to) {
    static char buffer[64 * 1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!WriteAll(to, {buffer, static_cast<std::size_t>(got)})) return false;
        offset += got;
    }
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* DirectoryName(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

// Makes the names in the directory durable.
bool SyncDirectory(const std::string& directory) {
    int fd = ::open(DirectoryName(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = calls.sync(fd) == 0;
    ::close(fd);
    return synced;
}

void ShowSaving() {
    SetColor(14);
    screen::WriteAt("Gemmer...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());
    console::ShowNow();  // seen while the file is written and made durable
}

// ---- temporary files

// A save writes an unnamed file in the target's directory and names it only when it is
// complete, just before renaming it over the target; where the file system has no unnamed
// files, it writes under the temporary name from the start. The temporary names are
// ".tavlekalk-<host>-<process id>-<count>.tmp": the host name tells a machine's own files
// from those of other machines sharing the directory.
constexpr std::string_view kTemporaryPrefix = ".tavlekalk-";
constexpr std::string_view kTemporarySuffix = ".tmp";

bool unnamedFilesAllowed = true;

// The temporary name while it exists, for the signal handlers: a kill that can be caught
// removes the file.
char temporaryPath[PATH_MAX];
volatile std::sig_atomic_t temporaryNamed = 0;

void RemoveTemporaryFromSignal() {
    if (temporaryNamed) ::unlink(temporaryPath);
}

bool SetTemporaryPath(const std::string& path) {
    temporaryNamed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof temporaryPath) return false;
    std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
    return true;
}

void SetTemporaryNamed(bool named) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryNamed = named ? 1 : 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// This machine's name as it stands in temporary names: letters, digits, '.', '_' and '-' as
// they are, any other byte as '%' and two hex digits, so that no two machine names meet.
// Empty when the system gives no name.
const std::string& HostNamePart() {
    static const std::string part = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0) return std::string();
        std::string encoded;
        for (const char c : std::string_view(host)) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 128 && std::isalnum(byte) != 0) || c == '.' || c == '_' || c == '-') {
                encoded += c;
            } else {
                constexpr std::string_view kHex = "0123456789ABCDEF";
                encoded += '%';
                encoded += kHex[byte >> 4];
                encoded += kHex[byte & 15];
            }
        }
        return encoded;
    }();
    return part;
}

std::string TemporaryName(const std::string& directory) {
    static unsigned counter = 0;
    return directory + std::string(kTemporaryPrefix) + HostNamePart() + "-" +
           std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           std::string(kTemporarySuffix);
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process on this machine that made a temporary file of this program, from its name; 0
// for any other name, and for the files of other machines (whose names, after this one's
// host name and '-', never hold digits, '-' and digits alone).
pid_t LocalTemporaryFileOwner(std::string_view name) {
    const std::string& host = HostNamePart();
    if (host.empty() || !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    if (!name.starts_with(host) || name.substr(host.size(), 1) != "-") return 0;
    name.remove_prefix(host.size() + 1);
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !AllDigits(name.substr(0, dash)) ||
        !AllDigits(name.substr(dash + 1)))
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc() && end == name.data() + dash ? pid : 0;
}

// Removes this program's temporary files in the directory that a process on this machine left
// which no longer runs (killed while saving), where they are regular files of this user. The
// program itself holds no temporary file between saves, so its own process id counts as gone.
void RemoveStaleTemporaryFiles(const std::string& directory) {
    DIR* listing = ::opendir(DirectoryName(directory));
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = LocalTemporaryFileOwner(entry->d_name);
        if (pid <= 0) continue;
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

// A new file in the directory under a temporary name; -1 when the directory takes none.
int CreateNamedFile(const std::string& directory, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryName(directory);
        if (!SetTemporaryPath(tempPath)) return -1;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) SetTemporaryNamed(true);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives a complete unnamed file a temporary name in its directory.
bool NameUnnamedFile(int fd, const std::string& directory, std::string& tempPath) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryName(directory);
        if (!SetTemporaryPath(tempPath)) return false;
        int linked =
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)  // no /proc: the call that needs privileges
            linked = ::linkat(fd, "", AT_FDCWD, tempPath.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            SetTemporaryNamed(true);
            return true;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return false;
}

// ---- writing

struct SaveTarget {
    std::string path;       // the file written: a link's target
    std::string directory;  // its directory: empty for the current one, else ending in '/'
    bool exists = false;
    struct stat info {};
};

// The file a name stands for: through every symbolic link to the name it leads to, which need
// not exist yet (a save then creates it). False for a chain of links that does not end.
bool FollowLinks(const std::string& name, SaveTarget& target) {
    target.path = name;
    for (int hop = 0; hop < 40; ++hop) {
        target.exists = ::lstat(target.path.c_str(), &target.info) == 0;
        if (!target.exists || !S_ISLNK(target.info.st_mode)) {
            target.directory = DirectoryOf(target.path);
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
        const std::string to(link, static_cast<std::size_t>(length));
        target.path = to.front() == '/' ? to : DirectoryOf(target.path) + to;
    }
    return false;
}

std::string BackupPath(const std::string& path) {
    return path + ".bak";
}

// A regular file that passes every check of a sheet file, read whole into 'bytes'.
bool ReadIntactSheetFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return IsRegularFile(path) && ReadSheetFile(path, bytes) &&
           sheet_file::CheckSheetFile(bytes) == sheet_file::FileCheck::Valid;
}

// NoBackup: the file would be written into, and no backup of it could be made; nothing has
// been changed.
enum class SaveResult { Saved, CannotOpen, CannotWrite, Incomplete, NoBackup };

// The new file gets the old one's owner, group and permission bits. False when the owner or
// group cannot be kept: replacing the file would then change who it belongs to.
bool TakeOverIdentity(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// What a new file receives: the sheet's bytes, or a copy of an open file (a backup).
struct Content {
    std::string_view bytes;
    int copyOf = -1;
};

bool WriteContent(int fd, const Content& content) {
    return content.copyOf < 0 ? WriteAll(fd, content.bytes) : CopyFile(content.copyOf, fd);
}

// Whose a new file is: 'identity' is the file whose owner, group and permissions it takes
// (none: the new file's own). Where they cannot be kept, a backup is made readable by its
// maker alone; a replacement is not made at all.
struct Ownership {
    const struct stat* identity = nullptr;
    bool privateOtherwise = false;
};

enum class Attempt { Done, Failed, NoTemporaryFile, InPlace };

// Writes the content to a new file beside the target, flushes it and renames it over the
// target, so that the target holds the old content or the new one, and a failure costs nothing.
Attempt ReplaceFile(const SaveTarget& target, const Content& content, Ownership owner,
                    bool unnamed) {
    std::string tempPath;
    const int fd =
        unnamed ? ::open(DirectoryName(target.directory), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                : CreateNamedFile(target.directory, tempPath);
    if (fd < 0) return Attempt::NoTemporaryFile;
    ShowSaving();
    bool keepsIdentity = owner.identity == nullptr || TakeOverIdentity(fd, *owner.identity);
    if (!keepsIdentity && owner.privateOtherwise) keepsIdentity = ::fchmod(fd, 0600) == 0;
    bool ok = keepsIdentity && WriteContent(fd, content) && calls.sync(fd) == 0;
    if (ok && unnamed && !NameUnnamedFile(fd, target.directory, tempPath)) {
        ::close(fd);
        return Attempt::NoTemporaryFile;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && calls.rename(tempPath.c_str(), target.path.c_str()) == 0;
    if (!ok && !tempPath.empty()) ::unlink(tempPath.c_str());
    SetTemporaryNamed(false);
    if (!keepsIdentity) return Attempt::InPlace;
    return ok ? Attempt::Done : Attempt::Failed;
}

// ReplaceFile with an unnamed file, else (where the file system has none) a named one.
Attempt WriteBeside(const SaveTarget& target, const Content& content, Ownership owner) {
    if (unnamedFilesAllowed) {
        const Attempt attempt = ReplaceFile(target, content, owner, true);
        if (attempt != Attempt::NoTemporaryFile) return attempt;
    }
    return ReplaceFile(target, content, owner, false);
}

enum class Backup { Made, Kept, Impossible };

// Before a save writes into a file: a complete copy of it beside it as NAME.bak. The copy is
// written and synced under a temporary name and takes the name only then, so that a backup
// is always whole. Where the file already fails the sheet checks and a sound backup lies
// beside it (a save into it was cut off), that backup is kept: it holds the content to save.
Backup MakeBackup(const SaveTarget& target) {
    SaveTarget backup;
    backup.path = BackupPath(target.path);
    backup.directory = target.directory;
    backup.exists = ::lstat(backup.path.c_str(), &backup.info) == 0;
    if (backup.exists) {
        std::vector<std::uint8_t> bytes;
        if (!ReadIntactSheetFile(target.path, bytes) && ReadIntactSheetFile(backup.path, bytes))
            return Backup::Kept;
    }
    const int source = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source < 0) return Backup::Impossible;
    Content copy;
    copy.copyOf = source;
    const bool made = WriteBeside(backup, copy, {&target.info, true}) == Attempt::Done;
    ::close(source);
    if (!made) return Backup::Impossible;
    // The backup's name must be on disk before the file changes.
    if (!SyncDirectory(target.directory)) {
        ::unlink(backup.path.c_str());
        return Backup::Impossible;
    }
    return Backup::Made;
}

// Writes the content over the file's own bytes. The first byte becomes 0 before anything else
// and gets its value last, each step synced, so that until the whole content is on disk the
// file fails the sheet checks: a save cut off anywhere leaves the old file, the new one, or
// one that the loader refuses (and offers the backup for). 'changed': a byte was written.
bool WriteOver(int fd, std::string_view content, bool& changed) {
    constexpr char kUnfinished = '\0';
    std::size_t done = 0;
    const bool marked = WriteAllAt(fd, 0, {&kUnfinished, 1}, done);
    changed = done > 0;
    if (!marked) return false;
    return calls.sync(fd) == 0 && WriteAllAt(fd, 1, content.substr(1), done) &&
           calls.truncate(fd, static_cast<off_t>(content.size())) == 0 && calls.sync(fd) == 0 &&
           WriteAllAt(fd, 0, content.substr(0, 1), done) && calls.sync(fd) == 0;
}

// Writes into the existing file: where its directory takes no new file, where it has other
// names (hard links) that must go on showing it, or where it belongs to someone else. A backup
// beside it holds the old content until the new is on disk; without one ('unprotected' not
// given) nothing is written.
SaveResult WriteInPlace(const SaveTarget& target, std::string_view content, bool unprotected) {
    const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return SaveResult::CannotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return SaveResult::CannotOpen;
    }
    ShowSaving();
    // Room for the whole content first, so that a full disk is found before a byte changes.
    const auto size = static_cast<off_t>(content.size());
    int reserved;
    do reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    while (reserved != 0 && errno == EINTR);
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        ::close(fd);
        return SaveResult::CannotWrite;
    }
    const Backup backup = MakeBackup(target);
    if (backup == Backup::Impossible && !unprotected) {
        ::close(fd);
        return SaveResult::NoBackup;
    }
    bool changed = false;
    bool ok = WriteOver(fd, content, changed);
    ok = ::close(fd) == 0 && ok;
    // A kept backup goes only once the file is sound again.
    if ((ok && backup != Backup::Impossible) || (!changed && backup == Backup::Made))
        ::unlink(BackupPath(target.path).c_str());
    if (ok) return SaveResult::Saved;
    return changed ? SaveResult::Incomplete : SaveResult::CannotWrite;
}

// While saving, a file size limit makes a write fail (and the save report it) instead of
// ending the program.
struct FileSizeSignalIgnored {
    struct sigaction previous {};
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &previous);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
};

// Saves the sheet under the name (UTF-8), through a link to the file it leads to.
// 'unprotected': the user has agreed to a write into the file without a backup.
SaveResult WriteSheetFile(const std::string& name, bool unprotected) {
    SaveTarget target;
    if (!FollowLinks(name, target)) return SaveResult::CannotOpen;
    // Refused: a directory or device, and a write-protected file (even where the program may
    // write any file).
    if (target.exists && (!S_ISREG(target.info.st_mode) || (target.info.st_mode & 0222) == 0 ||
                          ::access(target.path.c_str(), W_OK) != 0))
        return SaveResult::CannotOpen;

    const std::string content = sheet_file::EncodeSheet();
    const FileSizeSignalIgnored fileSizeSignal;
    console::SetSignalCleanup(RemoveTemporaryFromSignal);
    RemoveStaleTemporaryFiles(target.directory);
    if (target.exists && target.info.st_nlink > 1)
        return WriteInPlace(target, content, unprotected);
    Content bytes;
    bytes.bytes = content;
    switch (WriteBeside(target, bytes, {target.exists ? &target.info : nullptr, false})) {
        case Attempt::Done:
            SyncDirectory(target.directory);
            return SaveResult::Saved;
        case Attempt::Failed:
            return SaveResult::CannotWrite;
        case Attempt::InPlace:
            return WriteInPlace(target, content, unprotected);
        case Attempt::NoTemporaryFile:
            break;
    }
    // The directory takes no new file: the existing file is overwritten where it can be.
    return target.exists ? WriteInPlace(target, content, unprotected) : SaveResult::CannotOpen;
}

// An entry of the overview: a visible file or directory whose extension is QRB in any case.
bool IsListed(const char* name) {
    std::size_t length = std::strlen(name);
    if (name[0] == '.' || length < sheetFileExtension.size()) return false;
    if (!SameNameIgnoringCase(std::string_view(name + length - sheetFileExtension.size()),
                              sheetFileExtension))
        return false;
    struct stat info {};
    return ::stat(name, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

// The overview may have covered the grid.
void RefuseFile(std::string_view message) {
    ShowError(message);
    screen::RedrawGrid();
}

constexpr MessageOfCode<SaveResult> kSaveFailures[] = {
    {SaveResult::CannotOpen, kCannotOpen},
    {SaveResult::CannotWrite, kCannotWrite},
    {SaveResult::Incomplete, kIncomplete},
};

constexpr MessageOfCode<Lookup> kLookupFailures[] = {
    {Lookup::Missing, kMissing},
    {Lookup::BadName, kCannotOpen},
};

// A name from the command line (UTF-8) in code page 865; false when the code page cannot
// hold one of its characters or it is not UTF-8.
bool FromUtf8(std::string_view text, std::string& converted) {
    converted.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const int code = cp865::FromUnicode(cp865::DecodeUtf8(text, i));
        if (code < 0) return false;
        converted += static_cast<char>(code);
    }
    return true;
}

}  // namespace

namespace sheet_file {

bool FileNameToUtf8(std::string_view cp865Name, std::string& utf8Name) {
    utf8Name.clear();
    for (char byte : cp865Name) {
        auto code = static_cast<unsigned char>(byte);
        if (code < 32 || code == 127) return false;
        cp865::AppendUtf8(utf8Name, cp865::kUnicode[code]);
    }
    return true;
}

std::string FileNameFromUtf8(std::string_view utf8Name) {
    std::string name;
    std::size_t i = 0;
    while (i < utf8Name.size()) {
        char32_t c = cp865::DecodeUtf8(utf8Name, i);
        const int code = c >= 32 && c != 127 ? cp865::FromUnicode(c) : -1;
        name += code < 0 ? '?' : static_cast<char>(code);
    }
    return name;
}

void SetWriteCalls(const WriteCalls& given) {
    calls.write = given.write != nullptr ? given.write : SystemWrite;
    calls.truncate = given.truncate != nullptr ? given.truncate : SystemTruncate;
    calls.sync = given.sync != nullptr ? given.sync : SystemSync;
    calls.rename = given.rename != nullptr ? given.rename : SystemRename;
}

void SetWriteFunction(WriteFunction write) {
    calls.write = write != nullptr ? write : SystemWrite;
}

void AllowUnnamedFiles(bool allowed) {
    unnamedFilesAllowed = allowed;
}

bool FindNamedSheetFile(std::string_view utf8Name, std::string& path) {
    const std::string extension(sheetFileExtension);
    std::string name, back;
    if (FromUtf8(utf8Name, name) && FileNameToUtf8(name, back) && back == utf8Name)
        return FindSheetFile(name + extension, path) == Lookup::Found;
    // A name the code page cannot hold: the file of exactly that name.
    path = std::string(utf8Name) + extension;
    return IsRegularFile(path);
}

bool ReadWholeSheetFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return ReadSheetFile(path, bytes);
}

std::string TemporaryFileName(const std::string& directory) {
    return TemporaryName(directory);
}

bool LoadSheetImage(std::span<const std::uint8_t> bytes, operations::Loaded loaded) {
    const FileCheck check = CheckSheetFile(bytes);
    if (check != FileCheck::Valid) {
        RefuseFile(MessageOf(kRefusals, check));
        return false;
    }

    SetColor(14);
    screen::WriteAt("Henter...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());
    console::ShowNow();
    ResetPrinterSettings();
    const operations::Outcome outcome = operations::LoadSheet(bytes, loaded);
    screen::ShowAutoIndicator(sheet.autoRecalc);
    screen::ShowFormulaIndicator(sheet.formulaView);
    screen::ShowFreeMemory();
    input::HandOver(outcome);
    SetColor(15);
    ClearInputLine();
    return true;
}

}  // namespace sheet_file

namespace {

// A file that fails its checks while a sound backup lies beside it (a save into the file was
// cut off): J loads the backup instead, as a changed sheet, since the file does not hold it.
bool LoadBackupInstead(const std::string& path) {
    SaveTarget file;
    std::vector<std::uint8_t> backup;
    if (!FollowLinks(path, file) || !ReadIntactSheetFile(BackupPath(file.path), backup))
        return false;
    char answer = 'N';
    const bool yes =
        AskYesNo(answer, "Filen er beskadiget. Hent sikkerhedskopien?"_cp) && answer == 'Y';
    SetColor(15);
    console::PlaceCursor(1, screen::PromptLineRow());
    console::ClearToLineEnd();
    return yes && sheet_file::LoadSheetImage(backup, operations::Loaded::kAsChanged);
}

void LoadFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadSheetFile(path, bytes)) {
        RefuseFile(kCannotOpen);
        return;
    }
    if (sheet_file::CheckSheetFile(bytes) != sheet_file::FileCheck::Valid &&
        LoadBackupInstead(path))
        return;
    sheet_file::LoadSheetImage(bytes);
}

}  // namespace

// '?' and '*' are characters of the name like any other.
bool SheetFileExists(std::string_view fullName) {
    std::string path;
    return sheet_file::FileNameToUtf8(fullName, path) && IsRegularFile(path);
}

void RemoveLeftoverTemporaryFiles(std::string_view utf8SheetName) {
    RemoveStaleTemporaryFiles("");
    if (utf8SheetName.empty()) return;
    const std::string named = std::string(utf8SheetName) + std::string(sheetFileExtension);
    RemoveStaleTemporaryFiles(DirectoryOf(named));
    // A save through a link writes beside the file it leads to.
    SaveTarget target;
    if (FollowLinks(named, target) && target.directory != DirectoryOf(named))
        RemoveStaleTemporaryFiles(target.directory);
}

SaveOutcome SaveSheet() {
    screen::ShowPrompt("Angiv filnavn til regnearket:"_cp);
    std::string name;
    // An empty name (also one typed only in characters the code page lacks) saves nothing.
    if (!input::EditLine(name, "", core::kMaxTextLength) || name.empty())
        return SaveOutcome::Cancelled;
    std::string fullName = name + std::string(sheetFileExtension);
    std::string path;
    // A name that ends in a directory leaves no name for the file.
    if (name.back() == '/' || !sheet_file::FileNameToUtf8(fullName, path)) {
        ShowError(kCannotOpen);
        return SaveOutcome::Failed;
    }
    if (SheetFileExists(fullName)) {
        char answer = 'N';
        if (!AskYesNo(answer, "Filen findes allerede - ønskes overskrevet?"_cp) || answer != 'Y')
            return SaveOutcome::Cancelled;
    }
    SaveResult result = WriteSheetFile(path, false);
    SetColor(15);
    ClearInputLine();
    if (result == SaveResult::NoBackup) {
        char answer = 'N';
        if (!AskYesNo(answer, "Kan ikke lave en sikkerhedskopi - gem alligevel?"_cp) ||
            answer != 'Y')
            return SaveOutcome::Failed;
        result = WriteSheetFile(path, true);
        SetColor(15);
        ClearInputLine();
    }
    if (const std::string_view message = MessageOf(kSaveFailures, result); !message.empty()) {
        ShowError(message);
        return SaveOutcome::Failed;
    }
    operations::SheetSaved();
    return SaveOutcome::Saved;
}

void LoadSheet(std::string_view givenName) {
    std::string name(givenName);
    if (name.empty()) {
        screen::ShowPrompt("Angiv filnavn til regnearket: ? giver en filoversigt."_cp);
        while (name.empty()) {
            if (!input::EditLine(name, "", core::kMaxTextLength)) {
                screen::RedrawGrid();
                return;
            }
            if (name == "?") {
                ListSheetFiles();
                name.clear();
            }
        }
    }
    std::string path;
    const Lookup lookup = FindSheetFile(name + std::string(sheetFileExtension), path);
    if (const std::string_view message = MessageOf(kLookupFailures, lookup); !message.empty()) {
        RefuseFile(message);
        return;
    }
    LoadFile(path);
}

void LoadSheetNamedOnCommandLine(std::string_view utf8Name) {
    std::string name, back;
    if (FromUtf8(utf8Name, name) && sheet_file::FileNameToUtf8(name, back) && back == utf8Name) {
        LoadSheet(name);
        return;
    }
    std::string path;
    if (!sheet_file::FindNamedSheetFile(utf8Name, path)) {
        RefuseFile(kMissing);
        return;
    }
    LoadFile(path);
}

void ListSheetFiles() {
    constexpr int kPauseLine = 13;
    constexpr std::size_t kFieldWidth = 10;
    console::SetWindow(20, 6, 60, 18);
    SetColor(31);
    console::ClearConsoleWindow();
    if (DIR* listing = ::opendir(".")) {
        int count = 0;
        bool pauses = true;
        while (const dirent* entry = ::readdir(listing)) {
            if (!IsListed(entry->d_name)) continue;
            if (count > 0 && count % 4 == 0) console::WriteText("\r\n");
            std::string shown = sheet_file::FileNameFromUtf8(entry->d_name);
            shown.resize(shown.size() - sheetFileExtension.size());
            // A longer name is cut to its field, so that the columns stay; any byte of it shows
            // as its glyph.
            console::WriteGlyphs(
                core::PadLeft(std::string_view(shown).substr(0, kFieldWidth), kFieldWidth));
            ++count;
            if (pauses && count == 40) {
                // From column 4 the 34 characters fit the 41-wide window; further right they
                // would wrap and scroll the listing up.
                console::PlaceCursor(4, kPauseLine);
                console::WriteText("<ESC> afbryder, <SPACE> fortsætter"_cp);
                core::KeyCode key = input::ReadKeyCode();
                // Esc clears the request too, so that the closing line is not written into it.
                if (key == ' ' || key == core::keys::kEsc) {
                    console::PlaceCursor(1, kPauseLine);
                    console::ClearToLineEnd();
                }
                if (key == core::keys::kEsc) break;
                if (key == ' ')
                    count = 0;
                else
                    pauses = false;
            }
        }
        ::closedir(listing);
    }
    console::PlaceCursor(14, kPauseLine);
    console::WriteText("Tryk på en tast."_cp);
    input::ReadKeyCode();
    console::PlaceCursor(1, kPauseLine);
    console::ClearToLineEnd();
    console::SetWindow(1, 1, 80, InputLineRow());
    SetColor(15);
}

}  // namespace commands
