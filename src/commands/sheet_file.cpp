// Sheet files: the .QRB format, saving through a temporary file, checked loading, the overview.
#include "commands/sheet_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/command_menu.h"
#include "console/console.h"
#include "console/cp865.h"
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
constexpr int kMaxImageSize = 92;
constexpr int kRecordHeadSize = 7;
constexpr int kMinWidth = 3, kMaxWidth = 77;
constexpr int kMaxDecimals = 8;

constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
// A save whose data did not reach the disk completely; the old file is left as it was.
constexpr std::string_view kCannotWrite = "Kan ikke skrive filen - intet er ændret."_cp;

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

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

bool ImageIsValid(const std::uint8_t* image, unsigned size) {
    if (size < 2 || image[0] > 1) return false;
    switch (image[1]) {
        case TextCell:
            return size >= 3 && image[2] <= kMaxTextLength && size == image[2] + 3u;
        case NumberCell:
            return size == 12;
        case FormulaCell:
            return size >= 13 && image[12] <= kMaxTextLength && size == image[12] + 13u;
        default:
            return false;
    }
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        long written = writeFunction(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new, empty file beside the target that nobody else uses.
int CreateTemporaryFile(const std::string& directory, std::string& tempPath) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = directory + ".tavlekalk-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter++) + ".tmp";
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncDirectory(const std::string& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

enum class SaveResult { Saved, CannotOpen, CannotWrite };

// Writes the sheet to a temporary file in the target's directory, flushes it and renames it
// over the target, so that a failed write never costs the previous file.
SaveResult WriteSheetFile(const std::string& name) {
    std::string target = name;
    struct stat info {};
    bool exists = ::lstat(target.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        // Replace the file the link points to and keep the link.
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
        exists = ::stat(target.c_str(), &info) == 0;
    }
    // A target the program could not open for writing is refused as before: a directory or
    // device, or a write-protected file.
    if (exists && (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return SaveResult::CannotOpen;

    std::string directory = DirectoryOf(target);
    std::string tempPath;
    int fd = CreateTemporaryFile(directory, tempPath);
    if (fd < 0) return SaveResult::CannotOpen;

    SetColor(14);
    WriteAt("Gemmer...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());

    bool ok = !exists || ::fchmod(fd, info.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, sheet_file::EncodeSheet()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return SaveResult::CannotWrite;
    }
    SyncDirectory(directory);
    return SaveResult::Saved;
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

}  // namespace

namespace sheet_file {

bool FileNameToUtf8(std::string_view cp865Name, std::string& utf8Name) {
    utf8Name.clear();
    for (char byte : cp865Name) {
        auto code = static_cast<unsigned char>(byte);
        if (code < 32 || code == 127) return false;
        AppendUtf8(utf8Name, cp865::kUnicode[code]);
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

std::string EncodeSheet() {
    std::string out(SheetFileHeader);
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
    if (bytes.size() < SheetFileHeader.size() + 2) return FileCheck::NotSheetFile;
    if (bytes[SheetFileHeader.size() + 1] != kNumberSize) return FileCheck::WrongNumberSize;
    if (bytes.size() < kFixedPartSize || bytes.size() > kMaxFileSize)
        return FileCheck::NotSheetFile;

    unsigned lastColumn = ReadU16(&bytes[36]), lastRow = ReadU16(&bytes[38]);
    if (lastColumn < 1 || lastColumn > kColumns || lastRow < 1 || lastRow > kRows)
        return FileCheck::NotSheetFile;
    for (int c = 0; c < kColumns; ++c)
        if (bytes[42 + c] < kMinWidth || bytes[42 + c] > kMaxWidth) return FileCheck::NotSheetFile;

    bool seen[kColumns + 1][kRows + 1]{};
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < kRecordHeadSize) return FileCheck::NotSheetFile;
        const std::uint8_t* record = &bytes[pos];
        unsigned column = ReadU16(record), row = ReadU16(record + 2), size = ReadU16(record + 5);
        if (column < 1 || column > lastColumn || row < 1 || row > lastRow || seen[column][row])
            return FileCheck::NotSheetFile;
        seen[column][row] = true;
        if ((record[4] & format::kDecimalsMask) > kMaxDecimals) return FileCheck::NotSheetFile;
        if (size > kMaxImageSize || bytes.size() - pos - kRecordHeadSize < size)
            return FileCheck::NotSheetFile;
        if (!ImageIsValid(record + kRecordHeadSize, size)) return FileCheck::NotSheetFile;
        pos += kRecordHeadSize + size;
    }
    return FileCheck::Valid;
}

bool LoadSheetImage(std::span<const std::uint8_t> bytes) {
    FileCheck check = CheckSheetFile(bytes);
    if (check == FileCheck::WrongNumberSize) {
        RefuseFile("De reelle tal er i forkert format."_cp);
        return false;
    }
    if (check != FileCheck::Valid) {
        RefuseFile("Det er ikke et DUZozuv regneark."_cp);
        return false;
    }

    SetColor(14);
    WriteAt("Henter...", 1, InputLineRow());
    console::PlaceCursor(10, InputLineRow());
    ClearSheet();

    sheet.lastColumn = static_cast<std::uint16_t>(ReadU16(&bytes[36]));
    sheet.lastRow = static_cast<std::uint16_t>(ReadU16(&bytes[38]));
    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = bytes[41 + c];

    int largestColumn = 1, largestRow = 1;
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        const std::uint8_t* record = &bytes[pos];
        int column = static_cast<int>(ReadU16(record)), row = static_cast<int>(ReadU16(record + 2));
        unsigned size = ReadU16(record + 5);
        const std::uint8_t* image = record + kRecordHeadSize;
        pos += kRecordHeadSize + size;

        sheet.formats[column][row] = record[4];
        bool created = false;
        switch (image[1]) {
            case TextCell:
                created =
                    NewTextCell(column, row, {reinterpret_cast<const char*>(image + 3), image[2]});
                break;
            case NumberCell:
                created = NewNumberCell(column, row, Real80FromBytes(image + 2));
                break;
            default:
                created = NewFormulaCell(column, row,
                                         {reinterpret_cast<const char*>(image + 13), image[12]},
                                         Real80FromBytes(image + 2));
                break;
        }
        if (!created) {
            ShowError("Ikke nok hukommelse til hele regnearket."_cp);
            sheet.lastColumn = static_cast<std::uint16_t>(largestColumn);
            sheet.lastRow = static_cast<std::uint16_t>(largestRow);
            sheet.formats[column][row] = format::kDefault;
            break;
        }
        SetRecordStatus(sheet.cells[column][row], image[0]);
        if (image[1] == TextCell) MarkSpill(column, row, false);
        largestColumn = std::max(largestColumn, column);
        largestRow = std::max(largestRow, row);
    }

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
    switch (WriteSheetFile(path)) {
        case SaveResult::CannotOpen:
            ShowError(kCannotOpen);
            return SaveOutcome::Failed;
        case SaveResult::CannotWrite:
            SetColor(15);
            ClearInputLine();
            ShowError(kCannotWrite);
            return SaveOutcome::Failed;
        case SaveResult::Saved:
            break;
    }
    SetColor(15);
    ClearInputLine();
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
    switch (FindSheetFile(name + std::string(sheetFileExtension), path)) {
        case Lookup::Missing:
            RefuseFile("Filen findes ikke."_cp);
            return;
        case Lookup::BadName:
            RefuseFile(kCannotOpen);
            return;
        case Lookup::Found:
            break;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadSheetFile(path, bytes)) {
        RefuseFile(kCannotOpen);
        return;
    }
    sheet_file::LoadSheetImage(bytes);
}

void ListSheetFiles() {
    constexpr int kPauseLine = 13;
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
            console::WriteGlyphs(PadLeft(shown, 10));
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
