// The printer streams: a random sheet (column widths, cells entered as typed or as a sheet file
// may hold them, formats, the formula view) printed with random settings (printer model, 80 or
// 132 characters, frame) into a file, compared byte for byte with the printout the page rules
// give: strips of whole columns, pages of 66 lines beginning with 5 empty lines, CR LF, a form
// feed after a shorter page, the model's codes. Then a random picture dumped in one of the four
// layouts, its stream read back by the rules of its model and orientation: the framing of every
// line, its length, and every pixel.
//
// Input: the settings and the sheet from the front (FuzzedDataProvider), the picture from the
// rest.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/printing.h"
#include "commands/settings_menu.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "core/text_padding.h"
#include "formula/cell_format.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "graphs/graph_hardcopy.h"
#include "input/cell_entry.h"
#include "operations/cell_operations.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"

namespace memory_console = console::memory_console;

using commands::printerSettings;

using core::kColumns;
using core::sheet;

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

char runDirectory[64];
std::string printPath;

std::string ReadFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r)
            if (sheet.cells[c][r] != nullptr) core::DeleteCell(c, r, false);
}

// ---- the sheet

void MakeSheet(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        memory_console::QueueText("j");
        commands::SwitchPrinterModel();
    }
    sheet.formulaView = input.ConsumeBool();
    for (int n = input.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        const int column = input.ConsumeIntegralInRange(1, kColumns);
        sheet.columnWidths[column] = input.ConsumeIntegralInRange<std::uint8_t>(3, 77);
    }
    screen::LayoutColumnsFromFirst();
    for (int n = input.ConsumeIntegralInRange(0, 40); n > 0; --n) {
        const int column = input.ConsumeIntegralInRange(1, kColumns);
        const int row = input.ConsumeIntegralInRange(1, core::kRows);
        const bool asStored = input.ConsumeBool();
        const std::uint8_t cellFormat = input.ConsumeIntegral<std::uint8_t>();
        const std::string text = input.ConsumeRandomLengthString(core::kMaxTextLength);
        screen::view.cursorColumn = static_cast<std::uint16_t>(column);
        screen::view.cursorRow = static_cast<std::uint16_t>(row);
        if (asStored) {
            // Any bytes, as a loaded sheet file may hold them.
            core::DeleteCell(column, row, false);
            if (core::NewTextCell(column, row, text)) operations::SettleNewCell(column, row);
        } else {
            input::EnterCell(text);
        }
        sheet.formats[column][row] =
            static_cast<core::CellFormat>((cellFormat & ~core::format::kSpilled) |
                                          (sheet.formats[column][row] & core::format::kSpilled));
    }
    formula::RecalculateSheet();
}

// ---- the printout by the page rules

constexpr int kLinesPerPage = 66;
constexpr int kEmptyLinesFirst = 5;

struct Codes {
    std::string wide, end;
};

// The printed columns: the used ones and as far as text spills.
int PrintedColumns() {
    int last = sheet.lastColumn;
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = last + 1; c <= kColumns; ++c)
            if (sheet.formats[c][r] & core::format::kSpilled) last = c;
    return last;
}

// The strips: each the longest run of whole columns whose widths fit the line (the frame's
// row numbers take 3 characters of the first).
std::vector<std::pair<int, int>> Strips(int lastColumn, int lineWidth, bool frame) {
    std::vector<std::pair<int, int>> strips;
    int first = 1;
    while (first <= lastColumn) {
        int used = first == 1 && frame ? 3 : 0;
        int end = first;
        while (end <= lastColumn && used + sheet.columnWidths[end] <= lineWidth) {
            used += sheet.columnWidths[end];
            ++end;
        }
        Check(end > first);
        strips.push_back({first, end});
        first = end;
    }
    return strips;
}

std::string ExpectedPrintout(const Codes& codes, bool wide, bool frame) {
    std::string out = wide ? codes.wide : "";
    for (const auto& [first, end] : Strips(PrintedColumns(), wide ? 132 : 80, frame)) {
        const bool numbered = first == 1 && frame;
        std::string header = numbered ? "   " : "";
        for (int c = first; c < end; ++c) header += core::ColumnHeader(c);
        std::vector<std::string> rows;
        for (int r = 1; r <= sheet.lastRow; ++r) {
            std::string line;
            if (numbered) {
                line = std::to_string(r);
                line.resize(3, ' ');
            }
            for (int c = first; c < end; ++c) {
                const std::string cell =
                    formula::CellDisplayText(c, r, formula::DisplayMode::Grid).text;
                Check(cell.size() == sheet.columnWidths[c]);
                line += cell;
            }
            rows.push_back(line);
        }
        // Pages: the first has the empty lines and the header, every one a line less with
        // the frame; a page that is not full ends in a form feed.
        std::size_t next = 0;
        for (bool firstPage = true; next < rows.size(); firstPage = false) {
            std::vector<std::string> page;
            if (firstPage) page.assign(kEmptyLinesFirst, "");
            if (firstPage && frame) page.push_back(header);
            const int room =
                (firstPage ? kLinesPerPage - kEmptyLinesFirst : kLinesPerPage) - (frame ? 1 : 0);
            for (int taken = 0; taken < room && next < rows.size(); ++taken)
                page.push_back(rows[next++]);
            Check(page.size() <= static_cast<std::size_t>(kLinesPerPage));
            for (const std::string& line : page) out += line + "\r\n";
            if (page.size() < static_cast<std::size_t>(kLinesPerPage)) out += '\f';
        }
    }
    return out + codes.end + "\r\n";
}

void PrintAndCompare(FuzzedDataProvider& input) {
    const bool wide = input.ConsumeBool();
    const bool frame = input.ConsumeBool();
    const Codes codes = printerSettings.printerModel == commands::PrinterModel::MP140
                            ? Codes{"\x1bQ", "\x1bN"}
                            : Codes{"\x1d", "\x1e"};
    ::unlink(printPath.c_str());
    memory_console::QueueText(printPath + "\r");
    memory_console::QueueText(wide ? "j" : "n");
    memory_console::QueueText(frame ? "j" : "n");
    memory_console::state.onEmptyQueue = [] { Check(false); };  // the printout asks no more
    commands::PrintSheet();
    memory_console::state.onEmptyQueue = nullptr;
    Check(memory_console::PendingKeys() == 0);
    Check(ReadFile(printPath) == ExpectedPrintout(codes, wide, frame));
}

// ---- the hardcopy streams read back

struct Reader {
    const std::string& s;
    std::size_t at = 0;
    void Expect(std::string_view bytes) {
        Check(s.compare(at, bytes.size(), bytes) == 0);
        at += bytes.size();
    }
    std::uint8_t Byte() {
        Check(at < s.size());
        return static_cast<std::uint8_t>(s[at++]);
    }
    // An MP180 graphics byte: 03 comes doubled.
    std::uint8_t GraphicsByte() {
        const std::uint8_t b = Byte();
        if (b == 0x03) Check(Byte() == 0x03);
        return b;
    }
    // An MP140 line's head: ESC S and the count of the line's bytes in four digits.
    void LineHead(int count) {
        Expect("\x1bS");
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", count);
        Expect(digits);
    }
};

struct Picture {
    std::vector<std::uint8_t> rows;
    int width, height;
    // The 8 pixels from x = 8c of device row y (0 the bottom), the leftmost in bit 7.
    std::uint8_t ScreenByte(int c, int y) const {
        return rows[static_cast<std::size_t>(height - 1 - y) * (width / 8) + c];
    }
    bool Pixel(int x, int y) const { return (ScreenByte(x / 8, y) >> (7 - x % 8)) & 1; }
    // The pixels (x, y0) down to (x, y0 - 7): row y in bit 7 - (y mod 8).
    std::uint8_t BandByte(int x, int y0) const {
        int b = 0;
        for (int y = y0; y > y0 - 8 && y >= 0; --y)
            if (Pixel(x, y)) b |= 1 << (7 - y % 8);
        return static_cast<std::uint8_t>(b);
    }
};

void CheckMp140Portrait(const Picture& p, Reader& r) {
    const int h = p.height;
    const int margin = (768 - 2 * h) / 2;
    r.Expect(
        "\x1bT16\x1b>\x1b"
        "E\r\n");
    for (int c = p.width / 8 - 1; c >= 0; --c) {
        r.LineHead(margin + 2 * h);
        for (int i = 0; i < margin; ++i) Check(r.Byte() == 0);
        for (int y = h - 1; y >= 0; --y) {
            Check(r.Byte() == p.ScreenByte(c, y));
            Check(r.Byte() == p.ScreenByte(c, y));
        }
        r.Expect("\r\n");
    }
    r.Expect(
        "\x1b"
        "c1\r\n");
}

void CheckMp140Landscape(const Picture& p, Reader& r) {
    const int maxX = p.width - 1;
    const int margin = (768 - maxX) / 2;
    r.Expect(
        "\x1bT16\x1b>\x1b"
        "E\r\n");
    for (int y0 = p.height - 1; y0 > 0; y0 -= 8) {
        r.LineHead(margin + 1 + p.width);
        for (int i = 0; i <= margin; ++i) Check(r.Byte() == 0);
        for (int x = 0; x <= maxX; ++x) Check(r.Byte() == p.BandByte(x, y0));
        r.Expect("\r\n");
    }
    r.Expect(
        "\x1b"
        "c1\r\n");
}

void CheckMp180Portrait(const Picture& p, Reader& r) {
    const int margin = (1152 - 3 * (p.height - 1)) / 2;
    r.Expect("\x1b-\x1b#A\x1c\x1bR\x03");
    for (int c = p.width / 8 - 1; c >= 0; --c) {
        for (int i = 0; i < margin; ++i) Check(r.GraphicsByte() == 0);
        for (int y = p.height - 1; y >= 0; --y)
            for (int i = 0; i < 3; ++i) Check(r.GraphicsByte() == p.ScreenByte(c, y));
        r.Expect("\x03\x0e");
    }
    r.Expect("\x03\x02\x1b\x18\r\n");
}

void CheckMp180Landscape(const Picture& p, Reader& r) {
    const int maxX = p.width - 1;
    const int margin = (960 - maxX) / 2;
    r.Expect("\x1b-\x1b#A\x1e\x1bR\x03");
    for (int y0 = p.height - 1; y0 > 0; y0 -= 8) {
        for (int i = 0; i <= margin; ++i) Check(r.GraphicsByte() == 0);
        for (int x = 0; x <= maxX; ++x) Check(r.GraphicsByte() == p.BandByte(x, y0));
        r.Expect("\x03\x0e");
    }
    r.Expect("\x03\x02\x1b\x18");
}

void DumpAndReadBack(FuzzedDataProvider& input) {
    const std::uint8_t layoutChoice = input.ConsumeIntegral<std::uint8_t>();
    Picture picture;
    // Up to a little beyond the largest screen, which no stream is laid out for.
    picture.width = 8 * input.ConsumeIntegralInRange(1, 92);
    picture.height = input.ConsumeIntegralInRange(8, 352);
    const std::size_t size = static_cast<std::size_t>(picture.width / 8) * picture.height;
    picture.rows = input.ConsumeBytes<std::uint8_t>(size);
    picture.rows.resize(size);
    const bool dumpable = picture.width <= 720 && picture.height <= 344;
    using Check_t = void (*)(const Picture&, Reader&);
    const std::pair<int, Check_t> layouts[] = {{graphs::kMp140Portrait, CheckMp140Portrait},
                                               {graphs::kMp140Landscape, CheckMp140Landscape},
                                               {graphs::kMp180Portrait, CheckMp180Portrait},
                                               {graphs::kMp180Landscape, CheckMp180Landscape}};
    const auto& [layout, check] = layouts[layoutChoice % 4];
    const std::string stream =
        graphs::DumpStream(layout, {picture.rows.data(), picture.width, picture.height});
    Check(stream.empty() == !dumpable);
    if (!dumpable) return;
    Reader reader{stream};
    check(picture, reader);
    Check(reader.at == stream.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
        std::snprintf(runDirectory, sizeof runDirectory, "%s/tavlekalk-printfuzz-XXXXXX", parent);
        if (::mkdtemp(runDirectory) != nullptr) break;
        runDirectory[0] = '\0';
    }
    if (runDirectory[0] == '\0') {
        std::perror("print_stream: temporary directory");
        std::abort();
    }
    printPath = std::string(runDirectory) + "/p";
    std::atexit([] {
        ::unlink(printPath.c_str());
        ::rmdir(runDirectory);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    DeleteAllCells();
    console::InitConsole(memory_console::Install());
    memory_console::state.virtualWaits = true;
    core::InitCellStore();
    screen::InitScreenHelpers();
    formula::InitFormulaEngine();
    core::ResetSheet();
    commands::ResetPrinterSettings();
    screen::ResetScreen();
    sheet.autoRecalc = false;
    // A message on the way (a formula too deep for the parser) waits for a key.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueText("\r"); };
    MakeSheet(input);
    PrintAndCompare(input);
    DumpAndReadBack(input);
    DeleteAllCells();
    return 0;
}
