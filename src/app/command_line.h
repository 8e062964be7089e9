#pragma once
// The command line: options read by a table, then the operands (the sheet's name).
//
// Options come as -x or --name. An option that takes an argument has it in the next word, or
// joined: -xVALUE, --name=VALUE. Short options without arguments may share one word (-hV).
// "--" ends the options, so that a name beginning with '-' can follow it; a lone "-" is an
// operand. The same table gives the usage text.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

namespace command_line {

// What an option asks for; the program acts on it.
enum class Option {
    Help,
    Version,
    KitDemo,
    KitMenuDemo,
    Export,
    Import,
    Format,
    Delimiter,
    DecimalComma,
    Raw,
    Formulas,
    Wide,
    NoFrame,
    Force,
};

struct OptionSpec {
    Option option;
    char shortName;             // 0: no short form
    std::string_view longName;  // without the dashes; empty: no long form
    std::string_view argument;  // the argument's name in the usage; empty: takes none
    std::string_view help;      // the usage's line for it (UTF-8)
};

struct GivenOption {
    Option option;
    std::string argument;  // empty for an option without one
};

struct ParsedLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    std::string error;  // one line (UTF-8, without the program's name) when not understood
    bool Understood() const { return error.empty(); }
    bool Has(Option option) const;
    // The argument of the option's last occurrence; empty when it is not given.
    std::string Argument(Option option) const;
};

// Reads the words after the program's name; more than maxOperands operands is an error.
ParsedLine ParseCommandLine(std::span<const OptionSpec> table, std::span<const char* const> words,
                            std::size_t maxOperands);

// The first line ("Brug: " and the synopsis), then one line per option of the table, its forms
// in a column and its help after them.
std::string UsageText(std::string_view synopsis, std::span<const OptionSpec> table);

}  // namespace command_line

}  // namespace app
