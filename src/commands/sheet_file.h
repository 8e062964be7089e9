#pragma once
// Sheet files (.QRB): save, load, the file overview.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "operations/sheet_image.h"
#include "operations/sheet_operations.h"

namespace commands {

// Cancelled: Esc or an empty name, or no to overwriting. Failed: the file could not be opened
// or written (the message has been shown), or the user declined a save that could keep no
// backup; the sheet is still modified.
enum class SaveOutcome { Saved, Cancelled, Failed };
SaveOutcome SaveSheet();
// name without extension, in code page 865; empty makes it prompt for one.
void LoadSheet(std::string_view name);
// The name given on the command line, in UTF-8: loaded as LoadSheet loads a typed name, or,
// where code page 865 cannot hold the name, from the file of exactly that name.
void LoadSheetNamedOnCommandLine(std::string_view utf8Name);
void ListSheetFiles();
bool SheetFileExists(std::string_view fullName);
// At start: removes the temporary files that saves on this machine left when their process was
// killed, in the current directory and in that of the sheet named on the command line (UTF-8,
// without extension; empty for none).
void RemoveLeftoverTemporaryFiles(std::string_view utf8SheetName);

// The file format and file-name handling beneath the commands above.
namespace sheet_file {

// The file image itself belongs to the sheet operations.
using operations::CheckSheetFile;
using operations::EncodeSheet;
using operations::FileCheck;
using operations::kFixedPartSize;
using operations::kMaxFileSize;
// Replaces the sheet with a file image (after checking it; a refused image leaves the sheet
// as it was and shows the message). True when the image was accepted.
bool LoadSheetImage(std::span<const std::uint8_t> bytes,
                    operations::Loaded loaded = operations::Loaded::kAsSaved);

// File names: code page 865 inside, UTF-8 on disk. False when the name holds a character
// that has no place in a file name (control characters).
bool FileNameToUtf8(std::string_view cp865Name, std::string& utf8Name);
// A name from the disk in code page 865; characters the code page lacks become '?'.
std::string FileNameFromUtf8(std::string_view utf8Name);

// The system calls through which saving changes files; tests put failing ones in their place.
using WriteFunction = long (*)(int fd, const void* data, std::size_t size);
using TruncateFunction = int (*)(int fd, off_t length);
using SyncFunction = int (*)(int fd);  // also for directories
using RenameFunction = int (*)(const char* from, const char* to);
struct WriteCalls {
    WriteFunction write = nullptr;  // nullptr: the real call
    TruncateFunction truncate = nullptr;
    SyncFunction sync = nullptr;
    RenameFunction rename = nullptr;
};
void SetWriteCalls(const WriteCalls& calls);
void SetWriteFunction(WriteFunction write);  // the write alone; nullptr: the real one
// Saving writes an unnamed file and names it when complete; tests turn that off to check the
// way taken where the file system has no unnamed files.
void AllowUnnamedFiles(bool allowed);

// The file that loading a sheet named on the command line (UTF-8, without extension) reads:
// the name with .QRB, or the one file whose name differs from it only in letter case.
bool FindNamedSheetFile(std::string_view utf8Name, std::string& path);
// A regular file's bytes; a file longer than any sheet file is read one byte past that size.
bool ReadWholeSheetFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// A new name for a temporary file in the directory (empty: the current one, else ending in
// '/'), of the form the start-up's clean-up removes once its process is gone.
std::string TemporaryFileName(const std::string& directory);

}  // namespace sheet_file

}  // namespace commands
