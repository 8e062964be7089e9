// Printing: the file-name prompt, the two questions, and the printout through the printer
// channel, strip by strip and page by page.
#include "commands/printing.h"

#include <sys/stat.h>

#include <functional>
#include <new>
#include <string>

#include "commands/settings_menu.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"
#include "console/printer_channel.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "screen/screen_helpers.h"

namespace commands {

using console::operator""_cp;

using input::ShowError;

using core::sheet;

namespace {

constexpr int kPageLength = 66;
constexpr int kTopMargin = 5;  // empty lines before the first page of every strip
constexpr int kRowNumberWidth = 3;
constexpr int kNarrowLine = 80, kWideLine = 132;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";

constexpr std::string_view kCannotOpen = "Kan ikke åbne filen."_cp;
constexpr std::string_view kNotCompleted = "Udskriften blev ikke fuldført."_cp;
constexpr std::string_view kOverwrite = "Filen findes allerede - ønskes overskrevet?"_cp;

struct Printout {
    int lastColumn = 1;  // the used columns, widened to take in spilled text
    int lineWidth = kNarrowLine;
    bool frame = false;
    bool formulaTexts = false;
    bool paged = true;  // the empty lines before each strip, form feeds, CR LF line ends
    const std::function<void(std::string_view)>* write = nullptr;
};

Printout printout;

// Texts that spill beyond the last used column widen the printed area to where they end.
int PrintLastColumn() {
    int last = sheet.lastColumn;
    for (int row = 1; row <= sheet.lastRow; ++row)
        for (int column = last; column <= core::kColumns; ++column)
            if (sheet.formats[column][row] & core::format::kSpilled) last = column;
    return last;
}

// The columns of the strip from first on: as many as the line takes whole.
int ColumnsOnPage(int first) {
    int room = printout.lineWidth - (first == 1 && printout.frame ? kRowNumberWidth : 0);
    int column = first;
    while (room > 0 && column <= printout.lastColumn) room -= core::ColumnWidth(column++);
    if (room < 0) --column;
    return column - first;
}

int RowsOnPage(int first, bool firstPage) {
    int rows = firstPage ? kPageLength - kTopMargin : kPageLength;
    if (printout.frame) --rows;
    const int left = sheet.lastRow - first + 1;
    return left < rows ? left : rows;
}

void PrintLine(std::string& line) {
    line += printout.paged ? kLineEnd : "\n";
    (*printout.write)(line);
    line.clear();
}

void PrintStrip(int first, int end) {
    const bool numbered = first == 1 && printout.frame;  // the row numbers, first strip only
    std::string line;
    bool firstPage = true;
    for (int startRow = 1; startRow <= sheet.lastRow;) {
        const int endRow = startRow + RowsOnPage(startRow, firstPage);
        int lines = 0;
        if (firstPage) {
            for (; lines < kTopMargin; ++lines)
                if (printout.paged) PrintLine(line);
        }
        for (int row = startRow; row < endRow; ++row) {
            if (printout.frame && firstPage && row == startRow) {
                if (numbered) line += core::Spaces(kRowNumberWidth);
                for (int column = first; column < end; ++column) line += core::ColumnHeader(column);
                PrintLine(line);
                ++lines;
            }
            if (numbered)
                line +=
                    core::PadRight(core::IntToText(static_cast<unsigned>(row), 1), kRowNumberWidth);
            for (int column = first; column < end; ++column)
                line += formula::CellDisplayText(column, row, formula::DisplayMode::Grid,
                                                 printout.formulaTexts)
                            .text;
            PrintLine(line);
            ++lines;
        }
        startRow = endRow;
        firstPage = false;
        if (lines < kPageLength && printout.paged) (*printout.write)(kFormFeed);
    }
}

}  // namespace

void WritePrintout(const PrintoutLayout& layout,
                   const std::function<void(std::string_view)>& write) {
    printout.lastColumn = PrintLastColumn();
    printout.lineWidth = layout.wide ? kWideLine : kNarrowLine;
    printout.frame = layout.frame;
    printout.formulaTexts = layout.formulaTexts;
    printout.paged = layout.paged;
    printout.write = &write;
    for (int first = 1; first <= printout.lastColumn;) {
        const int end = first + ColumnsOnPage(first);
        PrintStrip(first, end);
        first = end;
    }
    printout.write = nullptr;
}

namespace {

// False on Esc.
bool Ask(std::string_view question, bool& yes) {
    char answer = 'N';
    if (!input::AskYesNo(answer, question)) return false;
    yes = answer == 'Y';
    return true;
}

enum class Output { kOpen, kNotOpened, kNotWanted };

// The print file, or for the printer the check that a spooler is there (its job starts only
// once both questions are answered). An existing regular file is replaced only when the user
// says so; a device or a FIFO is written as it is.
Output OpenOutput(const std::string& name) {
    if (name.empty()) return console::PrinterInstalled() ? Output::kOpen : Output::kNotOpened;
    std::string path;
    if (!sheet_file::FileNameToUtf8(name, path)) return Output::kNotOpened;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        char answer = 'N';
        if (!input::AskYesNo(answer, kOverwrite) || answer != 'Y') return Output::kNotWanted;
    }
    return console::OpenPrintFile(path) ? Output::kOpen : Output::kNotOpened;
}

}  // namespace

// Memory refused on the way stops the printout (the action is refused where it started): the
// job is cancelled rather than left open.
void PrintSheet() try {
    screen::ShowPrompt("Angiv et filnavn eller tryk <retur> for udskrift på printer."_cp);
    std::string name;
    if (!input::EditLine(name, "", core::kMaxTextLength)) return;
    const bool toPrinter = name.empty();
    if (const Output output = OpenOutput(name); output != Output::kOpen) {
        if (output == Output::kNotOpened) ShowError(kCannotOpen);
        return;
    }
    bool wide = false, frame = false;
    const bool answered = Ask("Ønskes udskrift med 132 tegn pr. linie?"_cp, wide);
    // A print file holds the wide sequence even when the next question is left with Esc.
    if (answered && wide && !toPrinter) console::PrintBytes(printerSettings.widePrintSequence);
    if (!answered || !Ask("Udskriv rammen?", frame)) {
        if (!toPrinter) console::ClosePrintJob();
        return;
    }
    if (toPrinter) {
        if (!console::OpenPrinterJob()) {
            ShowError(kCannotOpen);
            return;
        }
        if (wide) console::PrintBytes(printerSettings.widePrintSequence);
    }
    WritePrintout({wide, frame, sheet.formulaView, true},
                  [](std::string_view bytes) { console::PrintBytes(bytes); });
    console::PrintBytes(printerSettings.printEndSequence);
    console::PrintBytes(kLineEnd);
    if (!console::ClosePrintJob()) ShowError(kNotCompleted);
} catch (const std::bad_alloc&) {
    console::CancelPrintJob();
    throw;
}

}  // namespace commands
