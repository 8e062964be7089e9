// Feeds arbitrary bytes to the sheet file loader, both as they come and behind a valid header,
// and checks that a refused file leaves the sheet as it was and an accepted one reloads alike;
// also round-trips the bytes as a file name.
#include "commands/sheet_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/command_menu.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"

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
            const CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            Check(c <= sheet.lastColumn && r <= sheet.lastRow);
            Check(RecordKind(record) <= FormulaCell && RecordStatus(record) <= 1);
            Check(RecordSize(record) <= 92);
        }
    }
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
    InitCellStore();
    ResetSheet();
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
