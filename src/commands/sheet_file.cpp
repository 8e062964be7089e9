// Sheet files: the .QRB format, saving through a temporary file, checked loading, the overview.
#include "commands/sheet_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/command_menu.h"
#include "console/console.h"
#include "console/cp865.h"
#include "console/signal_cleanup.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace {

constexpr std::string_view SheetFileHeader = "Tavlekalk Arkformat v1 Spreadsheet";
constexpr std::string_view sheetFileExtension = ".QRB";
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint8_t kNumberSize = 10;
constexpr int kStoredWidthCount = 50;
constexpr int kMinWidth = 3, kMaxWidth = 77;

// The fixed part: the header, then these fields.
constexpr std::size_t kEndOfTextOffset = 34;
constexpr std::size_t kNumberSizeOffset = 35;
constexpr std::size_t kLastColumnOffset = 36;
constexpr std::size_t kLastRowOffset = 38;
constexpr std::size_t kWidthCountOffset = 40;
constexpr std::size_t kWidthsOffset = 42;
// Saving writes the fields in this order, one after the other.
static_assert(SheetFileHeader.size() == kEndOfTextOffset &&
              kNumberSizeOffset == kEndOfTextOffset + 1 &&
              kLastColumnOffset == kNumberSizeOffset + 1 &&
              kLastRowOffset == kLastColumnOffset + 2 && kWidthCountOffset == kLastRowOffset + 2 &&
              kWidthsOffset == kWidthCountOffset + 2);
static_assert(kWidthsOffset + kStoredWidthCount == sheet_file::kFixedPartSize);

// A cell record: column, row, format byte and image size, then the image of the cell record.
constexpr std::size_t kRecordColumnOffset = 0;
constexpr std::size_t kRecordRowOffset = 2;
constexpr std::size_t kRecordFormatOffset = 4;
constexpr std::size_t kRecordSizeOffset = 5;
constexpr std::size_t kRecordHeadSize = 7;
static_assert(kRecordRowOffset == kRecordColumnOffset + 2 &&
              kRecordFormatOffset == kRecordRowOffset + 2 &&
              kRecordSizeOffset == kRecordFormatOffset + 1 &&
              kRecordHeadSize == kRecordSizeOffset + 2);
constexpr unsigned kMaxImageSize = 92;

// Inside the image: status and kind, then a text (length byte and characters) or a value,
// which a formula follows with its text.
constexpr std::size_t kImageStatusOffset = 0;
constexpr std::size_t kImageKindOffset = 1;
constexpr std::size_t kImageTextOffset = 2;
constexpr std::size_t kImageValueOffset = 2;
constexpr std::size_t kImageFormulaOffset = 12;
constexpr unsigned kNumberImageSize = 12;

constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
constexpr std::string_view kMissing = "Filen findes ikke."_cp;
// A save whose data did not reach the disk completely; the old file is left as it was.
constexpr std::string_view kCannotWrite = "Kan ikke skrive filen - intet er ændret."_cp;
// A save into the existing file that stopped part of the way.
constexpr std::string_view kIncomplete = "Filen blev kun delvis skrevet."_cp;

long SystemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
sheet_file::WriteFunction writeFunction = SystemWrite;

unsigned ReadU16(const std::uint8_t* bytes) {
    return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8;
}

void AppendU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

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
    if (fullName.find_first_of("?*") != std::string_view::npos) return Lookup::Missing;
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

unsigned StoredU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadU16(&bytes[offset]);
}

// A text in an image: a length byte at 'offset', then that many characters up to the end.
bool TextFillsImage(const std::uint8_t* image, unsigned size, std::size_t offset) {
    return size > offset && image[offset] <= kMaxTextLength && size == offset + 1 + image[offset];
}

bool ImageIsValid(const std::uint8_t* image, unsigned size) {
    if (size <= kImageKindOffset) return false;
    switch (image[kImageKindOffset]) {
        case TextCell:
            return TextFillsImage(image, size, kImageTextOffset);
        case NumberCell:
            return size == kNumberImageSize;
        case FormulaCell:
            return TextFillsImage(image, size, kImageFormulaOffset);
        default:
            return false;
    }
}

struct StoredRecord {
    int column = 0, row = 0;
    std::uint8_t format = 0;
    const std::uint8_t* image = nullptr;
    unsigned size = 0;
};

// The record at 'pos' of a file whose fixed part is complete. False when the record is cut
// off or cannot be placed in the sheet: a position outside it, an image of another length
// than its contents or of no known kind.
bool ReadRecord(std::span<const std::uint8_t> bytes, std::size_t pos, StoredRecord& record) {
    if (bytes.size() - pos < kRecordHeadSize) return false;
    const unsigned column = StoredU16(bytes, pos + kRecordColumnOffset);
    const unsigned row = StoredU16(bytes, pos + kRecordRowOffset);
    const unsigned size = StoredU16(bytes, pos + kRecordSizeOffset);
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return false;
    if (size > kMaxImageSize || bytes.size() - pos - kRecordHeadSize < size) return false;
    const std::uint8_t* image = &bytes[pos + kRecordHeadSize];
    if (!ImageIsValid(image, size)) return false;
    record = {static_cast<int>(column), static_cast<int>(row), bytes[pos + kRecordFormatOffset],
              image, size};
    return true;
}

// The record at 'pos' of a file that CheckSheetFile has found valid: read without the checks.
StoredRecord CheckedRecordAt(std::span<const std::uint8_t> bytes, std::size_t pos) {
    return {static_cast<int>(StoredU16(bytes, pos + kRecordColumnOffset)),
            static_cast<int>(StoredU16(bytes, pos + kRecordRowOffset)),
            bytes[pos + kRecordFormatOffset], &bytes[pos + kRecordHeadSize],
            StoredU16(bytes, pos + kRecordSizeOffset)};
}

// The stored extent and widths, brought into the sheet's ranges.
std::uint16_t StoredExtent(std::span<const std::uint8_t> bytes, std::size_t offset, int limit) {
    return static_cast<std::uint16_t>(
        std::clamp(static_cast<int>(StoredU16(bytes, offset)), 1, limit));
}
std::uint8_t StoredWidth(std::span<const std::uint8_t> bytes, int column) {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(bytes[kWidthsOffset + column - 1]), kMinWidth, kMaxWidth));
}

// Creates the cell of a stored record; false when the store is exhausted.
bool CreateStoredCell(const StoredRecord& record) {
    const std::uint8_t* image = record.image;
    switch (image[kImageKindOffset]) {
        case TextCell:
            return NewTextCell(record.column, record.row,
                               {reinterpret_cast<const char*>(image + kImageTextOffset + 1),
                                image[kImageTextOffset]});
        case NumberCell:
            return NewNumberCellFromBytes(record.column, record.row, image + kImageValueOffset);
        default:
            return NewFormulaCellFromBytes(
                record.column, record.row,
                {reinterpret_cast<const char*>(image + kImageFormulaOffset + 1),
                 image[kImageFormulaOffset]},
                image + kImageValueOffset);
    }
}

// Every text spills into the empty positions on its right. Done once all cells are in place,
// so that the order of the records does not matter.
void MarkAllSpills() {
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const CellRecord* record = sheet.cells[c][r];
            if (record != nullptr && RecordKind(record) == TextCell) MarkSpill(c, r, false);
        }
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
        long written = writeFunction(fd, data.data() + done, data.size() - done);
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

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* DirectoryName(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

void SyncDirectory(const std::string& directory) {
    int fd = ::open(DirectoryName(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void ShowSaving() {
    SetColor(14);
    WriteAt("Gemmer...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());
    console::ShowNow();  // seen while the file is written and made durable
}

// ---- temporary files

// A save writes an unnamed file in the target's directory and names it only when it is
// complete, just before renaming it over the target; where the file system has no unnamed
// files, it writes under the temporary name from the start. The temporary names are
// ".tavlekalk-<process id>-<count>.tmp".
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

std::string TemporaryName(const std::string& directory) {
    static unsigned counter = 0;
    return directory + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kTemporarySuffix);
}

// The process that made a temporary file of this program, from its name; 0 for other names.
pid_t TemporaryFileOwner(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return 0;
    const std::string_view count = name.substr(dash + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    if (error != std::errc() || end != name.data() + dash) return 0;
    return pid;
}

// Removes this program's temporary files in the directory that a process left which no
// longer runs (killed while saving), where they belong to this user. The program itself holds
// no temporary file between saves, so its own process id counts as gone.
void RemoveStaleTemporaryFiles(const std::string& directory) {
    DIR* listing = ::opendir(DirectoryName(directory));
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t pid = TemporaryFileOwner(entry->d_name);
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

enum class SaveResult { Saved, CannotOpen, CannotWrite, Incomplete };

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

// Writes into the existing file: where its directory takes no new file, where it has other
// names (hard links) that must go on showing it, or where it belongs to someone else.
SaveResult WriteInPlace(const SaveTarget& target, std::string_view content) {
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
    std::size_t written = 0;
    bool ok = WriteAll(fd, content, written) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) return SaveResult::Saved;
    return written == 0 ? SaveResult::CannotWrite : SaveResult::Incomplete;
}

enum class Attempt { Done, Failed, NoTemporaryFile, InPlace };

// Writes the content to a new file beside the target, flushes it and renames it over the
// target, so that the target holds the old content or the new one, and a failure costs nothing.
Attempt ReplaceFile(const SaveTarget& target, std::string_view content, bool unnamed) {
    std::string tempPath;
    const int fd =
        unnamed ? ::open(DirectoryName(target.directory), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                : CreateNamedFile(target.directory, tempPath);
    if (fd < 0) return Attempt::NoTemporaryFile;
    ShowSaving();
    const bool keepsIdentity = !target.exists || TakeOverIdentity(fd, target.info);
    bool ok = keepsIdentity && WriteAll(fd, content) && ::fsync(fd) == 0;
    if (ok && unnamed && !NameUnnamedFile(fd, target.directory, tempPath)) {
        ::close(fd);
        return Attempt::NoTemporaryFile;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempPath.c_str(), target.path.c_str()) == 0;
    if (!ok && !tempPath.empty()) ::unlink(tempPath.c_str());
    SetTemporaryNamed(false);
    if (!keepsIdentity) return Attempt::InPlace;
    if (!ok) return Attempt::Failed;
    SyncDirectory(target.directory);
    return Attempt::Done;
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

SaveResult WriteSheetFile(const std::string& name) {
    SaveTarget target;
    target.path = name;
    target.exists = ::lstat(name.c_str(), &target.info) == 0;
    if (target.exists && S_ISLNK(target.info.st_mode)) {
        // Write the file the link points to and keep the link.
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved) != nullptr) target.path = resolved;
        target.exists = ::stat(target.path.c_str(), &target.info) == 0;
    }
    // Refused: a directory or device, and a write-protected file (even where the program may
    // write any file).
    if (target.exists && (!S_ISREG(target.info.st_mode) || (target.info.st_mode & 0222) == 0 ||
                          ::access(target.path.c_str(), W_OK) != 0))
        return SaveResult::CannotOpen;
    target.directory = DirectoryOf(target.path);

    const std::string content = sheet_file::EncodeSheet();
    const FileSizeSignalIgnored fileSizeSignal;
    console::SetSignalCleanup(RemoveTemporaryFromSignal);
    RemoveStaleTemporaryFiles(target.directory);
    if (target.exists && target.info.st_nlink > 1) return WriteInPlace(target, content);
    for (bool unnamed : {true, false}) {
        if (unnamed && !unnamedFilesAllowed) continue;
        switch (ReplaceFile(target, content, unnamed)) {
            case Attempt::Done:
                return SaveResult::Saved;
            case Attempt::Failed:
                return SaveResult::CannotWrite;
            case Attempt::InPlace:
                return WriteInPlace(target, content);
            case Attempt::NoTemporaryFile:
                break;
        }
    }
    // The directory takes no new file: the existing file is overwritten where it can be.
    return target.exists ? WriteInPlace(target, content) : SaveResult::CannotOpen;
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

void RefuseFile(std::string_view message) {
    ShowError(message);
    DrawGrid(false);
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

void SetWriteFunction(WriteFunction write) {
    writeFunction = write != nullptr ? write : SystemWrite;
}

void AllowUnnamedFiles(bool allowed) {
    unnamedFilesAllowed = allowed;
}

std::string EncodeSheet() {
    std::size_t fileSize = kFixedPartSize;
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c)
            if (const CellRecord* record = sheet.cells[c][r])
                fileSize += kRecordHeadSize + static_cast<std::size_t>(RecordSize(record));
    std::string out;
    out.reserve(fileSize);
    out += SheetFileHeader;
    out += static_cast<char>(kEndOfText);
    out += static_cast<char>(kNumberSize);
    AppendU16(out, sheet.lastColumn);
    AppendU16(out, sheet.lastRow);
    AppendU16(out, kStoredWidthCount);
    for (int c = 1; c <= kColumns; ++c) out += static_cast<char>(sheet.columnWidths[c]);
    // Row by row; within a row from the right, so that a loader sees a text's right-hand
    // neighbours before the text and can compute its spill at once.
    for (int r = 1; r <= sheet.lastRow; ++r) {
        for (int c = sheet.lastColumn; c >= 1; --c) {
            const CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            int size = RecordSize(record);
            AppendU16(out, static_cast<unsigned>(c));
            AppendU16(out, static_cast<unsigned>(r));
            out += static_cast<char>(sheet.formats[c][r]);
            AppendU16(out, static_cast<unsigned>(size));
            out.append(reinterpret_cast<const char*>(RecordBytes(record)),
                       static_cast<std::size_t>(size));
        }
    }
    return out;
}

FileCheck CheckSheetFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < SheetFileHeader.size() ||
        std::memcmp(bytes.data(), SheetFileHeader.data(), SheetFileHeader.size()) != 0)
        return FileCheck::NotSheetFile;
    if (bytes.size() <= kNumberSizeOffset) return FileCheck::Damaged;
    if (bytes[kNumberSizeOffset] != kNumberSize) return FileCheck::WrongNumberSize;
    if (bytes.size() < kFixedPartSize || bytes.size() > kMaxFileSize) return FileCheck::Damaged;

    bool seen[kColumns + 1][kRows + 1]{};
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        StoredRecord record;
        if (!ReadRecord(bytes, pos, record)) return FileCheck::Damaged;
        // Two cells for one position: which one was meant is unknown.
        if (seen[record.column][record.row]) return FileCheck::Damaged;
        seen[record.column][record.row] = true;
        pos += kRecordHeadSize + record.size;
    }
    return FileCheck::Valid;
}

bool LoadSheetImage(std::span<const std::uint8_t> bytes) {
    const FileCheck check = CheckSheetFile(bytes);
    if (check != FileCheck::Valid) {
        RefuseFile(MessageOf(kRefusals, check));
        return false;
    }

    SetColor(14);
    WriteAt("Henter...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());
    console::ShowNow();
    ClearSheet();

    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = StoredWidth(bytes, c);
    // A cell beyond the stored extent widens it.
    int lastColumn = StoredExtent(bytes, kLastColumnOffset, kColumns);
    int lastRow = StoredExtent(bytes, kLastRowOffset, kRows);
    int largestColumn = 1, largestRow = 1;
    bool texts = false;
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        const StoredRecord record = CheckedRecordAt(bytes, pos);
        pos += kRecordHeadSize + record.size;
        sheet.formats[record.column][record.row] = record.format;
        if (!CreateStoredCell(record)) {
            ShowError("Ikke nok hukommelse til hele regnearket."_cp);
            lastColumn = largestColumn;
            lastRow = largestRow;
            sheet.formats[record.column][record.row] = format::kDefault;
            break;
        }
        // Any status but 0 and 1 counts as a failed evaluation.
        texts = texts || record.image[kImageKindOffset] == TextCell;
        const std::uint8_t status = record.image[kImageStatusOffset];
        SetRecordStatus(sheet.cells[record.column][record.row], status == 0 ? 0 : 1);
        largestColumn = std::max(largestColumn, record.column);
        largestRow = std::max(largestRow, record.row);
        lastColumn = std::max(lastColumn, record.column);
        lastRow = std::max(lastRow, record.row);
    }
    sheet.lastColumn = static_cast<std::uint16_t>(lastColumn);
    sheet.lastRow = static_cast<std::uint16_t>(lastRow);
    if (texts) MarkAllSpills();

    ShowFreeMemory();
    sheet.cursorColumn = 1;
    sheet.cursorRow = 1;
    LayoutColumnsFromFirst();
    DrawGrid(false);
    SetColor(15);
    ClearInputLine();
    sheet.modified = false;
    return true;
}

}  // namespace sheet_file

namespace {

void LoadFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadSheetFile(path, bytes)) {
        RefuseFile(kCannotOpen);
        return;
    }
    sheet_file::LoadSheetImage(bytes);
}

}  // namespace

bool SheetFileExists(std::string_view fullName) {
    std::string path;
    return fullName.find_first_of("?*") == std::string_view::npos &&
           sheet_file::FileNameToUtf8(fullName, path) && IsRegularFile(path);
}

SaveOutcome SaveSheet() {
    ShowPrompt("Angiv filnavn til regnearket:"_cp);
    std::string name;
    if (!EditLine(name, "", kMaxTextLength)) return SaveOutcome::Cancelled;
    std::string fullName = name + std::string(sheetFileExtension);
    std::string path;
    if (!sheet_file::FileNameToUtf8(fullName, path)) {
        ShowError(kCannotOpen);
        return SaveOutcome::Failed;
    }
    if (SheetFileExists(fullName)) {
        char answer = 'N';
        if (!AskYesNo(answer, "Filen findes allerede - ønskes overskrevet?"_cp) || answer != 'Y')
            return SaveOutcome::Cancelled;
    }
    const SaveResult result = WriteSheetFile(path);
    SetColor(15);
    ClearInputLine();
    if (const std::string_view message = MessageOf(kSaveFailures, result); !message.empty()) {
        ShowError(message);
        return SaveOutcome::Failed;
    }
    sheet.modified = false;
    return SaveOutcome::Saved;
}

void LoadSheet(std::string_view givenName) {
    std::string name(givenName);
    if (name.empty()) {
        ShowPrompt("Angiv filnavn til regnearket: ? giver en filoversigt."_cp);
        while (name.empty()) {
            if (!EditLine(name, "", kMaxTextLength)) {
                DrawGrid(false);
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
    // A name the code page cannot hold: the file of exactly that name.
    const std::string path = std::string(utf8Name) + std::string(sheetFileExtension);
    if (utf8Name.find_first_of("?*") != std::string_view::npos || !IsRegularFile(path)) {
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
                PadLeft(std::string_view(shown).substr(0, kFieldWidth), kFieldWidth));
            ++count;
            if (pauses && count == 40) {
                // From column 4 the 34 characters fit the 41-wide window; further right they
                // would wrap and scroll the listing up.
                console::PlaceCursor(4, kPauseLine);
                console::WriteText("<ESC> afbryder, <SPACE> fortsætter"_cp);
                KeyCode key = ReadKeyCode();
                // Esc clears the request too, so that the closing line is not written into it.
                if (key == ' ' || key == keys::kEsc) {
                    console::PlaceCursor(1, kPauseLine);
                    console::ClearToLineEnd();
                }
                if (key == keys::kEsc) break;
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
    ReadKeyCode();
    console::PlaceCursor(1, kPauseLine);
    console::ClearToLineEnd();
    console::SetWindow(1, 1, 80, InputLineRow());
    SetColor(15);
}
