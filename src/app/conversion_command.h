#pragma once
// The conversions asked for on the command line (--export, --import): run without a terminal,
// their messages on the standard error.

#include "app/command_line.h"

namespace app {

// Whether the line asks for a conversion.
bool AsksForConversion(const command_line::ParsedLine& line);
// The conversion's exit status: 0 done, 1 failed, 2 not understood (the usage is written then).
int RunConversionCommand(const command_line::ParsedLine& line, const std::string& usage);
// Options that belong to a conversion alone, given without one: the error line, else empty.
std::string ConversionOptionsAlone(const command_line::ParsedLine& line);

}  // namespace app
