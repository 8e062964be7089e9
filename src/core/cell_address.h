#pragma once
// Cell addresses: one or two column letters (A = 1, AA = 27) and the row. The letters are
// A..Z, a..z and the Danish letters of code page 865; a letter's value is its upper-cased code
// minus 64 (only a..z are upper-cased), so a Danish letter names no column. How the row is
// written differs by where the address stands: each place reads it by its own rules.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/key_codes.h"
#include "core/sheet.h"
#include "core/whole_number.h"

namespace core {

// a..z to A..Z; every other character unchanged.
constexpr unsigned char UpperCaseLetter(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
// A column letter's value, its upper-cased code minus 64 (A = 1). Only a..z are upper-cased,
// so any other character gives a value far from 1..26.
constexpr int LetterValue(unsigned char c) {
    return UpperCaseLetter(c) - 64;
}

enum class RowForm : unsigned char {
    kDigits,       // decimal digits, at most maxDigits of them; what follows is left unread
    kWholeNumber,  // the rest of the text as one whole number (ParseWholeNumber)
};
struct AddressRules {
    RowForm row;
    int maxDigits;
};
// In a formula: up to three digits (A1000 is A100 and a 0).
inline constexpr AddressRules kReferenceInFormula{RowForm::kDigits, 3};
// Typed at the address prompt: the whole text, its row a whole number as the prompts take one.
inline constexpr AddressRules kAddressAtPrompt{RowForm::kWholeNumber, 0};
// A cell of the graph's series: up to five digits.
inline constexpr AddressRules kSeriesAddress{RowForm::kDigits, 5};

struct CellAddress {
    bool found;
    int column;
    int row;
    int length;  // characters the address occupies
};

inline constexpr std::array<bool, 256> kAddressLetter = [] {
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 'a' - 'A'] = true;
    for (unsigned char letter : keys::kDanishLetters) t[letter] = true;
    return t;
}();

constexpr bool IsAddressLetter(char c) {
    return kAddressLetter[static_cast<unsigned char>(c)];
}

// The address at the front of the text, read by the rules; a column beyond the sheet's or a
// row outside 1..kRows is none.
inline CellAddress ReadCellAddress(std::string_view text, const AddressRules& rules) {
    constexpr CellAddress kNone{false, 0, 0, 0};
    if (text.empty() || !IsAddressLetter(text[0])) return kNone;
    int column = LetterValue(static_cast<unsigned char>(text[0]));
    std::size_t letters = 1;
    if (text.size() > 1 && IsAddressLetter(text[1])) {
        column = column * 26 + LetterValue(static_cast<unsigned char>(text[1]));
        letters = 2;
    }
    if (column > kColumns) return kNone;
    if (rules.row == RowForm::kWholeNumber) {
        const std::optional<int> row = ParseWholeNumber(text.substr(letters));
        if (!row || *row < 1 || *row > kRows) return kNone;
        return {true, column, *row, static_cast<int>(text.size())};
    }
    const std::size_t most = letters + static_cast<std::size_t>(rules.maxDigits);
    const std::size_t end = most < text.size() ? most : text.size();
    std::size_t d = letters;
    int row = 0;
    for (; d < end && text[d] >= '0' && text[d] <= '9'; ++d) row = row * 10 + (text[d] - '0');
    if (d == letters || row == 0 || row > kRows) return kNone;
    return {true, column, row, static_cast<int>(d)};
}

}  // namespace core
