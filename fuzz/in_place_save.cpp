// Saves a random sheet over another one in a file that has a second hard link, so that the
// save writes into the file itself, while the calls that change files (write, truncate, sync,
// rename) fail from a random one on. Before every such call (where a kill would leave the
// disk) and after the save, the file holds the old content or the new, or it fails the sheet
// checks while its backup holds the old content (which loading then offers); and after the
// save nothing else is left in the directory.
//
// Input: byte 0 is the call that fails (counted from 0; past the save's last call none does),
// byte 1 its kind (bit 0: every call from it on fails, as a device that is gone; bit 1: a
// write writes part of its bytes first; bit 2: no unnamed files; bit 3: yes to a save
// without backup, after which a file cut off need only fail its checks). The rest makes the
// old sheet from its first half and the new one from its second.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_menu.h"
#include "commands/sheet_file.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "screen/screen_helpers.h"

namespace memory_console = console::memory_console;

namespace sheet_file = commands::sheet_file;
using commands::SaveOutcome;

using core::sheet;

namespace {

// A directory of its own, named in full: the fuzzer reads and writes its inputs by names
// relative to where it was started.
char runDirectory[64];
std::string sheetName, filePath, linkPath, backupPath;  // the name as typed, and the three files

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The whole file; 'exists' false when there is none.
std::string ReadFile(const std::string& path, bool& exists) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    exists = fd >= 0;
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

void EmptySheet() {
    core::ReleaseAllCells();
    core::ResetSheet();
}

// Cells from the bytes, four a head: column, row, kind and length, then a text or formula of
// that length or the 10 bytes of a number; a format byte and a column width go with each.
void BuildSheet(std::string_view bytes) {
    EmptySheet();
    std::size_t at = 0;
    while (bytes.size() - at >= 6) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
        const int column = byte(0) % core::kColumns + 1, row = byte(1) % core::kRows + 1;
        const int kind = byte(2) % 3;
        const std::uint8_t format = byte(4), width = byte(5);
        std::size_t length = kind == core::NumberCell ? 10 : byte(3) % 80;
        at += 6;
        length = std::min(length, bytes.size() - at);
        const std::string_view text = bytes.substr(at, length);
        at += length;
        std::uint8_t value[10] = {};
        std::memcpy(value, text.data(), std::min<std::size_t>(length, 10));
        if (sheet.cells[column][row] != nullptr) continue;
        const bool made = kind == core::TextCell ? core::NewTextCell(column, row, text)
                          : kind == core::NumberCell
                              ? core::NewNumberCellFromBytes(column, row, value)
                              : core::NewFormulaCellFromBytes(column, row, text, value);
        if (!made) break;
        sheet.formats[column][row] = format;
        sheet.columnWidths[column] = static_cast<std::uint8_t>(3 + width % 75);
        sheet.lastColumn = static_cast<std::uint16_t>(std::max<int>(sheet.lastColumn, column));
        sheet.lastRow = static_cast<std::uint16_t>(std::max<int>(sheet.lastRow, row));
    }
}

// ---- the calls that change files, failing as planned

struct Plan {
    int failAt = -1;
    bool allAfter = false;
    bool partialWrite = false;
    bool unprotected = false;
    int count = 0;
    std::string oldContent, newContent;
} plan;

// The disk as a kill at this moment would leave it.
void CheckDisk() {
    bool exists = false, backupExists = false;
    const std::string content = ReadFile(linkPath, exists);
    Check(exists);
    if (content == plan.oldContent || content == plan.newContent) return;
    Check(sheet_file::CheckSheetFile(AsBytes(content)) != sheet_file::FileCheck::Valid);
    const std::string saved = ReadFile(backupPath, backupExists);
    Check(plan.unprotected || (backupExists && saved == plan.oldContent));
}

// True when this call is to fail.
bool Fails() {
    CheckDisk();
    const int call = plan.count++;
    return call == plan.failAt || (plan.allAfter && plan.failAt >= 0 && call > plan.failAt);
}

long PlannedWrite(int fd, const void* data, std::size_t size) {
    if (!Fails()) return ::write(fd, data, size);
    if (plan.partialWrite && size > 1) return ::write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}
int PlannedTruncate(int fd, off_t length) {
    if (!Fails()) return ::ftruncate(fd, length);
    errno = EIO;
    return -1;
}
int PlannedSync(int fd) {
    if (!Fails()) return ::fsync(fd);
    errno = EIO;
    return -1;
}
int PlannedRename(const char* from, const char* to) {
    if (!Fails()) return ::rename(from, to);
    errno = EIO;
    return -1;
}

// The names in the run directory other than the file, its link and its backup.
int OtherEntries() {
    DIR* listing = ::opendir(runDirectory);
    Check(listing != nullptr);
    int others = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        others += name != "." && name != ".." && name != "regn.QRB" && name != "kopi.QRB" &&
                  name != "regn.QRB.bak";
    }
    ::closedir(listing);
    return others;
}

// Questions: yes to overwriting and to loading a backup; to a save without backup as planned.
void Answer() {
    const std::string prompt = memory_console::RowText(screen::PromptLineRow());
    const bool yes = prompt.starts_with("Filen") || (plan.unprotected && prompt.starts_with("Kan"));
    memory_console::QueueText(yes ? "j" : "\x1b");
}

void RemoveRunDirectory() {
    for (const std::string& path : {filePath, linkPath, backupPath}) ::unlink(path.c_str());
    ::rmdir(runDirectory);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // On a memory file system where there is one, so that syncing costs nothing.
    std::snprintf(runDirectory, sizeof runDirectory, "%s/fuzz-in-place-save-XXXXXX",
                  ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (::mkdtemp(runDirectory) == nullptr) {
        std::perror("in_place_save: temporary directory");
        std::abort();
    }
    sheetName = std::string(runDirectory) + "/regn";
    filePath = sheetName + ".QRB";
    linkPath = std::string(runDirectory) + "/kopi.QRB";
    backupPath = filePath + ".bak";
    std::atexit(RemoveRunDirectory);
    console::InitConsole(memory_console::Install());
    memory_console::state.onEmptyQueue = Answer;
    core::InitCellStore();
    core::ResetSheet();
    sheet_file::SetWriteCalls({PlannedWrite, PlannedTruncate, PlannedSync, PlannedRename});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    plan = {};
    BuildSheet(rest.substr(0, rest.size() / 2));
    plan.oldContent = sheet_file::EncodeSheet();
    BuildSheet(rest.substr(rest.size() / 2));
    plan.newContent = sheet_file::EncodeSheet();
    ::unlink(linkPath.c_str());
    ::unlink(backupPath.c_str());
    Check(WriteFile(filePath, plan.oldContent));
    Check(::link(filePath.c_str(), linkPath.c_str()) == 0);

    plan.failAt = data[0];
    plan.allAfter = (data[1] & 1) != 0;
    plan.partialWrite = (data[1] & 2) != 0;
    plan.unprotected = (data[1] & 8) != 0;
    sheet_file::AllowUnnamedFiles((data[1] & 4) == 0);
    sheet.modified = true;
    memory_console::QueueText(sheetName + "\r");
    const SaveOutcome outcome = commands::SaveSheet();
    plan.failAt = -1;

    CheckDisk();
    Check(OtherEntries() == 0);
    bool exists = false, backupExists = false;
    const std::string content = ReadFile(linkPath, exists);
    ReadFile(backupPath, backupExists);
    Check((outcome == SaveOutcome::Saved) == !sheet.modified);
    if (outcome == SaveOutcome::Saved) Check(content == plan.newContent && !backupExists);
    // A save that failed before it changed the file keeps no backup.
    if (content == plan.oldContent && content != plan.newContent) Check(!backupExists);
    // A file cut off with its backup beside it: loading offers the backup, the old sheet.
    if (sheet_file::CheckSheetFile(AsBytes(content)) != sheet_file::FileCheck::Valid &&
        backupExists) {
        EmptySheet();
        commands::LoadSheet(sheetName);
        Check(sheet_file::EncodeSheet() == plan.oldContent && sheet.modified);
    }
    return 0;
}
