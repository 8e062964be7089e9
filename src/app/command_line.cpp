// The command line read by a table of options.
#include "app/command_line.h"

#include <algorithm>

#include "console/shown_text.h"

namespace app {

namespace command_line {

namespace {

using console::ShownText;

// Exact match only, so a shortened name is not found. The test for an empty long name matters for
// a word like "--=x", whose name part is empty: without it, that word would match the first option
// that has no long form.
const OptionSpec* FindLong(std::span<const OptionSpec> table, std::string_view name) {
    for (const OptionSpec& option : table)
        if (!option.longName.empty() && option.longName == name) return &option;
    return nullptr;
}

const OptionSpec* FindShort(std::span<const OptionSpec> table, char name) {
    for (const OptionSpec& option : table)
        if (option.shortName != 0 && option.shortName == name) return &option;
    return nullptr;
}

// The option as the user wrote it, for messages.
std::string Written(const OptionSpec& option, bool longForm) {
    return longForm ? "--" + std::string(option.longName) : std::string{'-', option.shortName};
}

// The words from i on, one option or a group of short ones; i moves past what they took.
// False (with the error set) when they are not understood.
class Reader {
  public:
    // Only views and a reference are kept, so the table, the words and the line must outlive the
    // Reader.
    Reader(std::span<const OptionSpec> table, std::span<const char* const> words, ParsedLine& line)
        : table_(table), words_(words), line_(line) {}

    bool Long(std::size_t& i) {
        std::string_view name = std::string_view(words_[i]).substr(2);
        // The split is at the first '=', so a value may itself contain one: --name=a=b gives the
        // value a=b.
        const std::size_t equals = name.find('=');
        const bool joined = equals != std::string_view::npos;
        // The value must be cut out before name is shortened below; afterwards equals + 1 would
        // lie past the end of name and substr would throw.
        const std::string_view value = joined ? name.substr(equals + 1) : std::string_view{};
        if (joined) name = name.substr(0, equals);
        const OptionSpec* option = FindLong(table_, name);
        if (option == nullptr) return Fail("ukendt tilvalg: --" + ShownText(name));
        if (option->argument.empty()) {
            if (joined) return Fail("tilvalget " + Written(*option, true) + " tager intet argument");
            line_.options.push_back({option->option, {}});
            return true;
        }
        // "--name=" counts as joined with an empty value. It is recorded as given, and the next
        // word is left alone.
        if (joined) {
            line_.options.push_back({option->option, std::string(value)});
            return true;
        }
        return TakeNextWord(*option, true, i);
    }

    // Takes the letters after the dash one by one: -hV records h, then V. If a later letter fails,
    // the earlier ones are already in line_.options, so the options mean something only when the
    // line is understood.
    bool Short(std::size_t& i) {
        const std::string_view word = words_[i];
        for (std::size_t k = 1; k < word.size(); ++k) {
            const OptionSpec* option = FindShort(table_, word[k]);
            if (option == nullptr) return Fail("ukendt tilvalg: -" + ShownText(word.substr(k, 1)));
            if (option->argument.empty()) {
                line_.options.push_back({option->option, {}});
                continue;
            }
            if (k + 1 < word.size()) {  // the rest of the word is the argument
                line_.options.push_back({option->option, std::string(word.substr(k + 1))});
                return true;
            }
            // The option's letter ends the word, so its argument has to be the following word.
            return TakeNextWord(*option, false, i);
        }
        return true;
    }

  private:
    // The next word is taken whatever it looks like, even "--" or one that begins with '-'.
    bool TakeNextWord(const OptionSpec& option, bool longForm, std::size_t& i) {
        if (i + 1 >= words_.size())
            return Fail("tilvalget " + Written(option, longForm) + " mangler " +
                        std::string(option.argument));
        // Moving i here moves the loop index of ParseCommandLine too, so the argument is not read
        // again as an option or operand.
        line_.options.push_back({option.option, words_[++i]});
        return true;
    }

    // Returns false so that a caller can record the message and give up in one statement. The
    // message must not be empty, since Understood() goes by that alone.
    bool Fail(std::string message) {
        line_.error = std::move(message);
        return false;
    }

    std::span<const OptionSpec> table_;
    std::span<const char* const> words_;
    ParsedLine& line_;
};

}  // namespace

bool ParsedLine::Has(Option option) const {
    return std::any_of(options.begin(), options.end(),
                       [option](const GivenOption& given) { return given.option == option; });
}

std::string ParsedLine::Argument(Option option) const {
    // Searched from the back: after --format=csv --format=tsv the answer is tsv. An empty answer
    // does not tell a missing option from one given with an empty value; Has does.
    for (auto given = options.rbegin(); given != options.rend(); ++given)
        if (given->option == option) return given->argument;
    return {};
}

ParsedLine ParseCommandLine(std::span<const OptionSpec> table, std::span<const char* const> words,
                            std::size_t maxOperands) {
    ParsedLine line;
    Reader reader(table, words, line);
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // The size is tested before word[0] is read, so an empty word becomes an operand, as does
        // a lone "-". Once the options have ended, a second "--" is an operand as well.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.operands.emplace_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (!(word[1] == '-' ? reader.Long(i) : reader.Short(i))) {
            return line;
        }
    }
    // Counted only after all words are read, so an option error is reported first. The first
    // operand too many is named: with a limit of 1 and the operands a b c, that is b.
    if (line.operands.size() > maxOperands)
        line.error = "for mange navne: " + ShownText(line.operands[maxOperands]);
    return line;
}

std::string UsageText(std::string_view synopsis, std::span<const OptionSpec> table) {
    constexpr std::size_t kHelpColumn = 26;
    std::string text = "Brug: " + std::string(synopsis) + "\n";
    for (const OptionSpec& option : table) {
        // Either way four characters, and four more follow before a long name, so long names line
        // up whether or not there is a short form.
        std::string forms = option.shortName != 0 ? std::string{' ', ' ', '-', option.shortName}
                                                : std::string(4, ' ');
        if (!option.longName.empty())
            forms += (option.shortName != 0 ? ", --" : "  --") + std::string(option.longName);
        if (!option.argument.empty())
            forms += (option.longName.empty() ? " " : "=") + std::string(option.argument);
        // "  -h, --help" is 12 characters and is padded to 26; forms of 25 would grow to 27, so at
        // least two spaces stand before the help. The width is counted in bytes, so a non-ASCII
        // argument name would shift its line.
        forms.resize(std::max(forms.size() + 2, kHelpColumn), ' ');
        text += forms + std::string(option.help) + "\n";
    }
    return text;
}

}  // namespace command_line

}  // namespace app
