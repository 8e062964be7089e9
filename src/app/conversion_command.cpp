// The command line's conversions: the options turned into a request for the conversions.
#include "app/conversion_command.h"

#include <cstdio>

#include "console/shown_text.h"
#include "convert/conversion.h"

namespace app {

using command_line::Option;

namespace {

constexpr int kFailedExitCode = 1;
constexpr int kUsageExitCode = 2;

// Ties a switch to its spelling in messages and to the bool it sets in the request. RequestOf and
// ConversionOptionsAlone both walk the table, so a switch without a row here would be passed over
// by both.
struct FlagOption {
    Option option;
    const char* written;
    bool convert::Request::*field;
};
constexpr FlagOption kFlags[] = {
    {Option::DecimalComma, "--decimal-comma", &convert::Request::decimalComma},
    {Option::Raw, "--raw", &convert::Request::raw},
    {Option::Formulas, "--formulas", &convert::Request::formulas},
    {Option::Wide, "--wide", &convert::Request::wide},
    {Option::NoFrame, "--no-frame", &convert::Request::noFrame},
    {Option::Force, "--force", &convert::Request::force},
};

int UsageError(const std::string& error, const std::string& usage) {
    std::fprintf(stderr, "tavlekalk: %s\n%s", error.c_str(), usage.c_str());
    return kUsageExitCode;
}

// The request of the line; the usage error, if any, in 'error'.
convert::Request RequestOf(const command_line::ParsedLine& line, std::string& error) {
    convert::Request request;
    request.import = line.Has(Option::Import);
    // Every early return leaves the request half filled; the caller must look at error before
    // using it.
    if (request.import && line.Has(Option::Export)) {
        error = "--export og --import kan ikke bruges sammen";
        return request;
    }
    request.file = line.Argument(request.import ? Option::Import : Option::Export);
    // Reached by "--export=", which the parser accepts with an empty argument.
    if (request.file.empty()) {
        error = "filnavnet mangler";
        return request;
    }
    if (!line.operands.empty()) request.sheet = line.operands.front();
    if (line.Has(Option::Format)) {
        request.format = convert::FormatNamed(line.Argument(Option::Format));
        if (!request.format) {
            error = "ukendt format: " + console::ShownText(line.Argument(Option::Format)) +
                    " (csv, tsv, xlsx eller txt)";
            return request;
        }
    }
    if (line.Has(Option::Delimiter)) {
        const std::string delimiter = line.Argument(Option::Delimiter);
        // A letter outside ASCII takes several bytes in UTF-8 and becomes 0 here, which is refused
        // below. The cast keeps a single byte such as 0xE6 at 230; as a signed char it would be
        // negative and slip under the 0x80 limit.
        const auto byte = delimiter.size() == 1 ? static_cast<unsigned char>(delimiter[0]) : 0;
        if (byte == 0 || byte >= 0x80) {
            error = "--delimiter skal være ét ASCII-tegn";
            return request;
        }
        request.delimiter = delimiter[0];
    }
    for (const FlagOption& flag : kFlags)
        if (line.Has(flag.option)) request.*flag.field = true;
    // Comes last because it judges the request as a whole; an empty answer lets the conversion
    // run.
    error = convert::CheckRequest(request);
    return request;
}

}  // namespace

bool AsksForConversion(const command_line::ParsedLine& line) {
    return line.Has(Option::Export) || line.Has(Option::Import);
}

// Does not itself look for --export or --import, so it must be asked only after AsksForConversion
// has said no. One option is named even if several are given: --format, then --delimiter, then the
// switches in table order.
std::string ConversionOptionsAlone(const command_line::ParsedLine& line) {
    if (line.Has(Option::Format)) return "--format kræver --export eller --import";
    if (line.Has(Option::Delimiter)) return "--delimiter kræver --export eller --import";
    for (const FlagOption& flag : kFlags)
        if (line.Has(flag.option)) return std::string(flag.written) + " kræver --export eller --import";
    return {};
}

int RunConversionCommand(const command_line::ParsedLine& line, const std::string& usage) {
    std::string error;
    const convert::Request request = RequestOf(line, error);
    // Nothing is converted unless the whole request was accepted.
    if (!error.empty()) return UsageError(error, usage);
    // The messages are written whether or not the conversion succeeded; only the succeeded field
    // decides the exit status.
    const convert::Report report = convert::RunConversion(request);
    for (const std::string& message : report.messages)
        std::fprintf(stderr, "tavlekalk: %s\n", message.c_str());
    return report.succeeded ? 0 : kFailedExitCode;
}

}  // namespace app
