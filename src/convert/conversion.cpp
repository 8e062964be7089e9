// The conversions' shared rules: the request's checks, the sheet loaded and recalculated, the
// result written whole or not at all, and every message for the standard error.
#include "convert/conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <span>

#include "commands/printing.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"
#include "console/shown_text.h"
#include "convert/csv_writer.h"
#include "convert/output_file.h"
#include "convert/sheet_import.h"
#include "convert/xlsx_writer.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "operations/history.h"
#include "operations/sheet_image.h"
#include "operations/sheet_operations.h"

namespace convert {

namespace {

using console::ShownText;

// One row of the table that ties a format's name to its value; the same names serve as file
// extensions.
struct NamedFormat {
    std::string_view name;
    Format format;
};
// Names here must be in lower case, since FormatNamed lowers what it is given before it compares.
// A format without a row can be chosen neither by name nor by extension.
constexpr NamedFormat kFormats[] = {
    {"csv", Format::kCsv}, {"tsv", Format::kTsv}, {"xlsx", Format::kXlsx}, {"txt", Format::kText}};

// Changes only the ASCII letters A to Z, whatever the locale, so the bytes of a UTF-8 name outside
// ASCII come through untouched.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The format of a file's extension, in any letter case.
std::optional<Format> FormatOfName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a directory: in "out.d/result" the dot is at 3 and
    // the slash at 5, so the name has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    return FormatNamed(std::string(name.substr(dot + 1)));
}

// 64 << 20 is 67108864 bytes; a file of exactly that size is still accepted.
constexpr std::uint64_t kMaxInputSize = 64 << 20;

// A whole input file, or the standard input for "-"; false when it cannot be read or is
// larger than kMaxInputSize.
bool ReadInput(const std::string& name, std::string& bytes, bool& tooLarge) {
    const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any byte came is no failure, so the read is
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Zero is the end of the input and the only good way out of the loop; a negative
            // result is a read error.
            ok = got == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The size is tested as the bytes arrive, because a pipe has no size to ask for
        // beforehand. The string passes the limit by one buffer at most. Only this branch sets
        // tooLarge, so the caller must start it as false.
        if (bytes.size() > kMaxInputSize) {
            tooLarge = true;
            ok = false;
            break;
        }
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return ok;
}

constexpr std::string_view kQrb = ".QRB";

// The sheet's name without its extension (.QRB in any letter case).
std::string SheetBaseName(const std::string& name) {
    // The name must be longer than the extension: "budget.qrb" becomes "budget", while ".QRB"
    // alone is kept as it is.
    if (name.size() > kQrb.size() && Lower(name.substr(name.size() - kQrb.size())) == ".qrb")
        return name.substr(0, name.size() - kQrb.size());
    return name;
}

struct Refusal {
    operations::FileCheck check;
    std::string_view message;
};
// The check results that stop a load, with their messages. A result that has no row here lets
// LoadAndRecalculate go on.
constexpr Refusal kRefusals[] = {
    {operations::FileCheck::NotSheetFile, "Det er ikke et Tavlekalk regneark."},
    {operations::FileCheck::WrongNumberSize, "De reelle tal er i forkert format."},
    {operations::FileCheck::Damaged, "Filen er beskadiget."},
};

constexpr std::string_view kIsTheSheet = ": Filen er selve regnearket - intet er ændret.";

// The sheet file loaded as the interactive program loads it, then recalculated once; refused
// when it is the export's output itself, which the conversion would replace.
bool LoadAndRecalculate(const std::string& sheetName, const std::string& output, Report& report) {
    const std::string base = SheetBaseName(sheetName);
    // The name for the messages ends in .QRB however it was typed; the file that is opened is the
    // one in path.
    const std::string shown = ShownText(base) + std::string(kQrb);
    std::string path;
    if (!commands::sheet_file::FindNamedSheetFile(base, path)) {
        report.messages.push_back(shown + ": Filen findes ikke.");
        return false;
    }
    // This needs the path just found, and comes before anything is read. It holds with --force
    // too, which would otherwise let the export replace its own source.
    if (SameFile(output, path)) {
        report.messages.push_back(ShownText(output) + std::string(kIsTheSheet));
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!commands::sheet_file::ReadWholeSheetFile(path, bytes)) {
        report.messages.push_back(shown + ": Kan ikke åbne filen.");
        return false;
    }
    // The bytes are checked before LoadSheet gets them, so a refused file never reaches the cell
    // store.
    const operations::FileCheck check = operations::CheckSheetFile(bytes);
    for (const Refusal& refusal : kRefusals) {
        if (refusal.check == check) {
            report.messages.push_back(shown + ": " + std::string(refusal.message));
            return false;
        }
    }
    if (operations::LoadSheet(bytes, operations::Loaded::kAsSaved).outOfMemory) {
        report.messages.push_back(shown + ": Ikke nok hukommelse til hele regnearket.");
        return false;
    }
    // The writers take the sheet as it stands after this, so it must come after the load and
    // before any output is made.
    formula::RecalculateSheet();
    return true;
}

// Turns the outcome of WriteOutputFile into a return value and a message: true adds none, false
// adds exactly one. Export and Import also call it with no bytes and force off to report an output
// that already exists.
bool Write(const std::string& name, std::string_view bytes, bool force, Report& report) {
    switch (WriteOutputFile(name, bytes, force)) {
        case WriteResult::kWritten:
            return true;
        case WriteResult::kExists:
            report.messages.push_back(ShownText(name) +
                                      ": Filen findes allerede - brug --force for at overskrive.");
            return false;
        case WriteResult::kCannotOpen:
            report.messages.push_back(ShownText(name) + ": Kan ikke åbne filen.");
            return false;
        case WriteResult::kCannotWrite:
            break;
    }
    report.messages.push_back(ShownText(name) + ": Kan ikke skrive filen - intet er ændret.");
    return false;
}

std::string TextPrintout(const Request& request) {
    // Each line in UTF-8 by itself: its bytes all show as characters, the line ends stay.
    std::string printout;
    commands::WritePrintout({request.wide, !request.noFrame, request.formulas, false},
                            [&printout](std::string_view line) {
                                // The line end is taken off before the conversion and put back
                                // after it, as ToUtf8 would otherwise get it as one more character
                                // to show. A piece that came without a line end gets none.
                                const bool ended = line.ends_with('\n');
                                if (ended) line.remove_suffix(1);
                                printout += console::cp865::ToUtf8(line);
                                if (ended) printout += '\n';
                            });
    return printout;
}

// The order decides: tsv is always a tab, then a delimiter asked for, then the default. With a
// decimal comma the default is a semicolon, because 3,5 would otherwise fall into two fields.
char DelimiterOf(const Request& request) {
    if (request.format == Format::kTsv) return '\t';
    if (request.delimiter) return *request.delimiter;
    return request.decimalComma ? ';' : ',';
}

// Builds the whole result in memory and writes it last, so a failure on the way leaves the output
// alone. The format is read without a test, so CheckRequest must have accepted the request first.
Report Export(const Request& request) {
    Report report;
    // An output that may not be replaced is refused before the work.
    if (request.file != "-" && !request.force && OutputExists(request.file)) {
        Write(request.file, {}, false, report);
        return report;
    }
    if (!LoadAndRecalculate(request.sheet, request.file, report)) return report;
    std::string bytes;
    switch (*request.format) {
        case Format::kCsv:
        case Format::kTsv:
            bytes = WriteDelimited(
                {DelimiterOf(request), request.decimalComma, request.raw, request.formulas});
            break;
        case Format::kText:
            bytes = TextPrintout(request);
            break;
        case Format::kXlsx:
            // The writer gets the report's own message list, so what it adds stands before the
            // general message below.
            if (!WriteXlsx(bytes, report.messages)) {
                report.messages.push_back(ShownText(request.file) + ": Kan ikke lave xlsx-filen.");
                return report;
            }
            break;
    }
    report.succeeded = Write(request.file, bytes, request.force, report);
    return report;
}

// The sheet is not passed along: ImportDelimited fills the program's current sheet and EncodeSheet
// turns that same sheet into the file's bytes. RunConversion must therefore have started it
// afresh.
Report Import(const Request& request) {
    Report report;
    // The output's extension is always in capitals: "budget" and "budget.qrb" both give
    // "budget.QRB".
    const std::string output = SheetBaseName(request.sheet) + std::string(kQrb);
    if (!request.force && OutputExists(output)) {
        Write(output, {}, false, report);
        return report;
    }
    // With --force the test above is passed over, so this one keeps the input from being replaced
    // by the sheet made from it.
    if (SameFile(request.file, output)) {
        report.messages.push_back(ShownText(request.file) + std::string(kIsTheSheet));
        return report;
    }
    std::string bytes;
    bool tooLarge = false;
    if (!ReadInput(request.file, bytes, tooLarge)) {
        report.messages.push_back(ShownText(request.file) + (tooLarge ? ": Filen er for stor."
                                                                 : ": Kan ikke åbne filen."));
        return report;
    }
    ImportResult imported =
        ImportDelimited(bytes, {DelimiterOf(request), request.decimalComma, request.formulas});
    // Messages are handed on before success is tested, so those of an import that succeeded are
    // shown too.
    for (std::string& message : imported.messages)
        report.messages.push_back(ShownText(request.file) + ": " + std::move(message));
    if (!imported.succeeded) return report;
    report.succeeded = Write(output, operations::EncodeSheet(), request.force, report);
    return report;
}

}  // namespace

std::optional<Format> FormatNamed(const std::string& name) {
    const std::string lower = Lower(name);
    for (const NamedFormat& named : kFormats)
        if (named.name == lower) return named.format;
    return std::nullopt;
}

// Returns an empty string for a request that can be run, else the message for the first rule it
// breaks. It also fills in a missing format from the file's extension, so it must run before
// RunConversion, which relies on the format being set.
std::string CheckRequest(Request& request) {
    const char* const option = request.import ? "--import" : "--export";
    if (request.sheet.empty()) return std::string(option) + " mangler regnearkets navn";
    // "dir/" or "dir/.QRB" names no sheet: it would be the hidden file dir/.QRB.
    if (SheetBaseName(request.sheet).ends_with('/'))
        return "regnearkets navn mangler efter /: " + ShownText(request.sheet);
    if (!request.format) {
        // The standard streams have no extension to tell the format by, so it has to be given.
        if (request.file == "-") return "- kræver --format csv, tsv eller txt";
        request.format = FormatOfName(request.file);
        if (!request.format)
            return "ukendt filtype: " + ShownText(request.file) +
                   " (.csv, .tsv, .xlsx eller .txt, eller --format)";
    }
    const Format format = *request.format;
    const bool delimited = format == Format::kCsv || format == Format::kTsv;
    if (request.import && !delimited) return "--import læser kun csv og tsv";
    if (!request.import && request.file == "-" && format == Format::kXlsx)
        return "xlsx skrives ikke til standard-output";
    if (request.delimiter) {
        if (format != Format::kCsv) return "--delimiter gælder kun for csv";
        const char d = *request.delimiter;
        // Quotes and line ends have their own meaning in csv, and a digit would cut numbers apart:
        // with 5 as the delimiter, 152 would read as 1 and 2. The comma is barred only when it is
        // the decimal sign.
        if (d == '"' || d == '\r' || d == '\n' || (d >= '0' && d <= '9') ||
            (request.decimalComma && d == ','))
            return "--delimiter kan ikke være det tegn";
    }
    if (request.decimalComma && !delimited) return "--decimal-comma gælder kun for csv og tsv";
    if (request.raw && (request.import || !delimited))
        return "--raw gælder kun for --export til csv og tsv";
    if (request.formulas && !request.import && format == Format::kXlsx)
        return "--formulas gælder ikke for xlsx (den har formlerne)";
    if ((request.wide || request.noFrame) && format != Format::kText)
        return "--wide og --no-frame gælder kun for txt";
    return {};
}

// Memory refused on the way ends the conversion as a failure, with nothing written.
Report RunConversion(const Request& request) try {
    // The engine and an empty sheet must be ready before either direction runs, as both work on
    // the program's one sheet.
    formula::InitFormulaEngine();
    operations::StartAfresh();  // the cell store starts with its first cell
    return request.import ? Import(request) : Export(request);
} catch (const std::bad_alloc&) {
    // The report under way was lost when the exception left Import or Export, so a new one carries
    // the message.
    Report report;
    report.messages.push_back(ShownText(request.file) + ": Ikke nok hukommelse !");
    return report;
}

}  // namespace convert
