// Feeds arbitrary bytes to the sheet file loader, both as they come and behind a valid header,
// and checks that a refused file leaves the sheet as it was, that an accepted one holds what a
// reading of the file by the format's own rules gives, and that it reloads alike; also
// round-trips the bytes as a file name.
#include "commands/sheet_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/command_menu.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"

namespace memory_console = console::memory_console;

namespace sheet_file = commands::sheet_file;

using core::kColumns;
using core::kRows;
using core::RecordSize;
using core::RecordStatus;
using core::sheet;

namespace {

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckInvariants() {
    Check(sheet.lastColumn >= 1 && sheet.lastColumn <= kColumns);
    Check(sheet.lastRow >= 1 && sheet.lastRow <= kRows);
    for (int c = 1; c <= kColumns; ++c) {
        Check(sheet.columnWidths[c] >= 3 && sheet.columnWidths[c] <= 77);
        for (int r = 1; r <= kRows; ++r) {
            const core::CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            Check(c <= sheet.lastColumn && r <= sheet.lastRow);
            Check(core::RecordKind(record) <= core::FormulaCell && RecordStatus(record) <= 1);
            Check(RecordSize(record) <= 92);
        }
    }
}

unsigned U16(const std::string& file, std::size_t at) {
    return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
}

// An accepted file, read here by the format's rules: every record's cell with its format
// byte and image (a status other than 0 read as 1), the widths brought into 3..77, the extent
// into the sheet and widened to the cells; every other position empty, in the default
// format, spilled into or not.
void CheckLoadedAsStored(const std::string& file) {
    bool stored[kColumns + 1][kRows + 1]{};
    int lastColumn = std::clamp(static_cast<int>(U16(file, 36)), 1, kColumns);
    int lastRow = std::clamp(static_cast<int>(U16(file, 38)), 1, kRows);
    for (int c = 1; c <= kColumns; ++c)
        Check(sheet.columnWidths[c] ==
              std::clamp(static_cast<int>(static_cast<unsigned char>(file[41 + c])), 3, 77));
    for (std::size_t pos = 92; pos < file.size();) {
        const int column = static_cast<int>(U16(file, pos)),
                  row = static_cast<int>(U16(file, pos + 2));
        const unsigned size = U16(file, pos + 5);
        std::string image = file.substr(pos + 7, size);
        if (image[0] != 0) image[0] = 1;
        const core::CellRecord* record = sheet.cells[column][row];
        Check(record != nullptr && RecordSize(record) == static_cast<int>(size));
        Check(std::memcmp(core::RecordBytes(record), image.data(), size) == 0);
        Check(sheet.formats[column][row] == static_cast<std::uint8_t>(file[pos + 4]));
        stored[column][row] = true;
        lastColumn = std::max(lastColumn, column);
        lastRow = std::max(lastRow, row);
        pos += 7 + size;
    }
    Check(sheet.lastColumn == lastColumn && sheet.lastRow == lastRow);
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (!stored[c][r])
                Check(sheet.cells[c][r] == nullptr && (sheet.formats[c][r] & 0x7F) == 0x42);
}

void Load(const std::string& file) {
    std::string before = sheet_file::EncodeSheet();
    bool accepted = sheet_file::LoadSheetImage(AsBytes(file));
    Check(accepted == (sheet_file::CheckSheetFile(AsBytes(file)) == sheet_file::FileCheck::Valid));
    CheckInvariants();
    if (!accepted) {
        Check(sheet_file::EncodeSheet() == before);
        return;
    }
    CheckLoadedAsStored(file);
    std::string saved = sheet_file::EncodeSheet();
    Check(sheet_file::CheckSheetFile(AsBytes(saved)) == sheet_file::FileCheck::Valid);
    Check(sheet_file::LoadSheetImage(AsBytes(saved)));
    Check(sheet_file::EncodeSheet() == saved);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    console::InitConsole(memory_console::Install());
    // Every wait for a key (an error message) is answered at once.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueText("\x1b"); };
    core::InitCellStore();
    core::ResetSheet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    Load(raw);
    // The same bytes behind a valid fixed part, so that they reach the record reader.
    std::string fixed = "Tavlekalk Arkformat v1 Spreadsheet";
    fixed += std::string("\x1a\x0a\x32\x00\x64\x00\x32\x00", 8);
    fixed += std::string(50, '\x0a');
    Load(fixed + raw);
    // The same bytes as a typed file name: what converts to UTF-8 converts back unchanged.
    std::string utf8;
    if (sheet_file::FileNameToUtf8(raw, utf8)) Check(sheet_file::FileNameFromUtf8(utf8) == raw);
    return 0;
}
