// Program entry: tavlekalk [options] [--] [sheet name without extension]
#include <cstdio>
#include <new>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/conversion_command.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "core/memory_reserve.h"
#include "kit/kit_demo.h"
#include "kit/menu_demo.h"

namespace {

namespace command_line = app::command_line;
using command_line::Option;

constexpr command_line::OptionSpec kOptions[] = {
    {Option::Help, 'h', "help", "", "viser denne hjælp"},
    {Option::Version, 'V', "version", "", "viser programmets version"},
    // Developers' switches: the kits' demonstration pictures, shown, or written as PNG to the
    // file named as operand.
    {Option::KitDemo, 0, "kit-demo", "", "til udviklere: grafikpakkens demo, evt. som PNG-fil"},
    {Option::KitMenuDemo, 0, "kit-menu-demo", "", "til udviklere: menupakkens demo, evt. som PNG-fil"},
    // Conversions without a terminal.
    {Option::Export, 0, "export", "UD", "skriver regnearket i UD: .csv .tsv .xlsx .txt eller -"},
    {Option::Import, 0, "import", "IND", "læser IND (.csv .tsv) og skriver regnearket"},
    {Option::Format, 0, "format", "FORMAT", "csv, tsv, xlsx eller txt i stedet for filtypen"},
    {Option::Delimiter, 0, "delimiter", "TEGN", "skilletegn i csv (normalt , eller ;)"},
    {Option::DecimalComma, 0, "decimal-comma", "", "tal med decimalkomma: 1234,56"},
    {Option::Raw, 0, "raw", "", "eksport: tallenes fulde værdi, ikke cellens format"},
    {Option::Formulas, 0, "formulas", "", "eksport: formlerne; import: felterne som indtastet"},
    {Option::Wide, 0, "wide", "", "txt: 132 tegn pr. linie"},
    {Option::NoFrame, 0, "no-frame", "", "txt: uden rammen"},
    {Option::Force, 0, "force", "", "overskriver en fil der findes"},
};

constexpr std::string_view kSynopsis =
    "tavlekalk [tilvalg] [--] [regneark]\n"
    "      tavlekalk --export UD [tilvalg] [--] regneark\n"
    "      tavlekalk --import IND [tilvalg] [--] regneark";
constexpr std::size_t kMaxOperands = 1;

constexpr std::string_view kDescription =
    "Tavlekalk - regneark med grafik. Regnearket hentes fra <regneark>.QRB.\n"
    "Et regneark hvis navn begynder med - angives efter --: tavlekalk -- -budget\n"
    "F1 giver kommandolinien, F2 retter cellen, piletasterne flytter markøren.\n"
    "Ctrl-Z fortryder den sidste ændring af regnearket, Ctrl-Y gentager den.\n"
    "Uden terminal: tavlekalk --export budget.csv budget (og --import).\n";

constexpr int kUsageExitCode = 2;

// The layers end the program only through the console's end handler: here, as a normal end of
// the process, which runs the exit steps the layers arranged (the terminal restored).
[[noreturn]] void EndWithStatus(int status) {
    std::exit(status);
}

int EndForLackOfMemory() {
    core::memory_reserve::GiveBack();
    try {
        console::CloseConsole();
    } catch (const std::bad_alloc&) {
        // The terminal is put back by the exit steps all the same.
    }
    std::fputs("tavlekalk: Ikke nok hukommelse !\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    console::SetEndHandler(EndWithStatus);
    const char* const* words = argv + 1;
    const command_line::ParsedLine line = command_line::ParseCommandLine(
        kOptions, std::span(words, static_cast<std::size_t>(argc - 1)), kMaxOperands);
    const std::string usage = command_line::UsageText(kSynopsis, kOptions);
    // A line not understood is told before the terminal is touched.
    if (!line.Understood()) {
        std::fprintf(stderr, "tavlekalk: %s\n%s", line.error.c_str(), usage.c_str());
        return kUsageExitCode;
    }
    const std::string operand = line.operands.empty() ? "" : line.operands.front();
    if (line.Has(Option::Help)) {
        std::printf("%s\n%s", usage.c_str(), std::string(kDescription).c_str());
        return 0;
    }
    if (line.Has(Option::Version)) {
        std::printf("tavlekalk %s\n", TAVLEKALK_VERSION);
        return 0;
    }
    if (app::AsksForConversion(line)) return app::RunConversionCommand(line, usage);
    if (const std::string alone = app::ConversionOptionsAlone(line); !alone.empty()) {
        std::fprintf(stderr, "tavlekalk: %s\n%s", alone.c_str(), usage.c_str());
        return kUsageExitCode;
    }
    if (line.Has(Option::KitDemo)) return kit::RunKitDemo(operand);
    if (line.Has(Option::KitMenuDemo)) return kit::RunMenuDemo(operand);

    // Memory the system refuses where no step of the program takes it (before the sheet
    // screen is up, or at the end) ends the program by result: the terminal as it was found,
    // and the message on the standard error.
    try {
        const console::ConsoleBackend* backend = console::terminal_console::Install();
        if (backend == nullptr) return 1;
        console::InitConsole(backend);
        if (!app::StartProgram(operand.c_str())) return EndForLackOfMemory();
        app::RunMainLoop();
        app::EndProgram();
        console::CloseConsole();
    } catch (const std::bad_alloc&) {
        return EndForLackOfMemory();
    }
    return 0;
}
