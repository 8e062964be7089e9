// The command line read by a table: short and long forms, grouped flags, arguments joined or
// in the next word, the end of the options, operands, the errors, and the usage text.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {

namespace {

using command_line::Option;

// A table with an option that takes an argument, as conversions will.
constexpr command_line::OptionSpec kTable[] = {
    {Option::Help, 'h', "help", "", "viser hjælpen"},
    {Option::Version, 'V', "version", "", "viser versionen"},
    {Option::KitDemo, 'k', "kit-demo", "FIL", "et tilvalg med argument"},
    {Option::KitMenuDemo, 0, "kit-menu-demo", "", "kun den lange form"},
};

struct Given {
    Option option;
    std::string argument;
    bool operator==(const Given&) const = default;
};

struct Case {
    std::vector<const char*> words;
    std::vector<Given> options;
    std::vector<std::string> operands;
    std::string error;
};

std::vector<Given> Options(const command_line::ParsedLine& line) {
    std::vector<Given> options;
    for (const command_line::GivenOption& o : line.options) options.push_back({o.option, o.argument});
    return options;
}

std::string Describe(const std::vector<const char*>& words) {
    std::string text;
    for (const char* word : words) text += std::string("[") + word + "]";
    return text;
}

}  // namespace

TEST(CommandLine, ReadsOptionsAndOperandsByTheTable) {
    const Case cases[] = {
        {{}, {}, {}, ""},
        {{"ark"}, {}, {"ark"}, ""},
        {{"-h"}, {{Option::Help, ""}}, {}, ""},
        {{"--version"}, {{Option::Version, ""}}, {}, ""},
        {{"-hV"}, {{Option::Help, ""}, {Option::Version, ""}}, {}, ""},
        {{"ark", "-h"}, {{Option::Help, ""}}, {"ark"}, ""},  // options after the name too
        {{"--kit-menu-demo"}, {{Option::KitMenuDemo, ""}}, {}, ""},
        // An argument joined or in the next word, also one that begins with '-'.
        {{"--kit-demo=a.png", "ark"}, {{Option::KitDemo, "a.png"}}, {"ark"}, ""},
        {{"--kit-demo", "-a"}, {{Option::KitDemo, "-a"}}, {}, ""},
        {{"--kit-demo="}, {{Option::KitDemo, ""}}, {}, ""},
        {{"-ka.png"}, {{Option::KitDemo, "a.png"}}, {}, ""},
        {{"-Vk", "a.png"}, {{Option::Version, ""}, {Option::KitDemo, "a.png"}}, {}, ""},
        // "--" ends the options; a lone "-" is a name.
        {{"--", "-budget"}, {}, {"-budget"}, ""},
        {{"-h", "--", "--"}, {{Option::Help, ""}}, {"--"}, ""},
        {{"-"}, {}, {"-"}, ""},
        // What is not understood.
        {{"--hjaelp"}, {}, {}, "ukendt tilvalg: --hjaelp"},
        {{"--he"}, {}, {}, "ukendt tilvalg: --he"},  // no abbreviations
        {{"-x"}, {}, {}, "ukendt tilvalg: -x"},
        {{"-hx"}, {{Option::Help, ""}}, {}, "ukendt tilvalg: -x"},
        {{"--help=ja"}, {}, {}, "tilvalget --help tager intet argument"},
        {{"--kit-demo"}, {}, {}, "tilvalget --kit-demo mangler FIL"},
        {{"-k"}, {}, {}, "tilvalget -k mangler FIL"},
        {{"a", "b"}, {}, {"a", "b"}, "for mange navne: b"},
        {{"a", "--", "-b"}, {}, {"a", "-b"}, "for mange navne: -b"},
        // A word's control characters are not sent back to the terminal.
        {{"--\x1b[2J"}, {}, {}, "ukendt tilvalg: --?[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.words));
        const command_line::ParsedLine line =
            command_line::ParseCommandLine(kTable, c.words, 1);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.Understood(), c.error.empty());
        if (!c.error.empty() && c.operands.empty()) continue;
        EXPECT_EQ(Options(line), c.options);
        EXPECT_EQ(line.operands, c.operands);
    }
}

TEST(CommandLine, TheUsageListsEveryOptionOfTheTable) {
    EXPECT_EQ(command_line::UsageText("prog [tilvalg] [--] [navn]", kTable),
              "Brug: prog [tilvalg] [--] [navn]\n"
              "  -h, --help              viser hjælpen\n"
              "  -V, --version           viser versionen\n"
              "  -k, --kit-demo=FIL      et tilvalg med argument\n"
              "      --kit-menu-demo     kun den lange form\n");
}

}  // namespace app
