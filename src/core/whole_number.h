#pragma once
// Whole numbers as the prompts take them.

#include <optional>
#include <string_view>

namespace core {

// A whole number in Pascal's integer syntax: leading blanks, an optional + or - sign, decimal
// digits or "$" and hexadecimal digits, and nothing after them; the value must fit in 16 bits.
std::optional<int> ParseWholeNumber(std::string_view text);

}  // namespace core
