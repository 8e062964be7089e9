#pragma once
// Random formulas of up to 79 characters for the benchmarks: references, row and column ranges,
// functions and numbers, from a fixed seed so that every run measures the same sheet.

#include <random>
#include <string>

#include "core/sheet.h"

namespace bench_formulas {

inline std::mt19937 generator(1);

inline int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(generator);
}

inline std::string Ref() {
    return ColumnName(Pick(1, kColumns)) + std::to_string(Pick(1, kRows));
}

// A stretch of a column (A3:A17) or of a row (C9:H9), first cell first.
inline std::string Range() {
    if (Pick(0, 1) == 0) {
        int column = Pick(1, kColumns), first = Pick(1, kRows - 20);
        std::string name = ColumnName(column);
        return name + std::to_string(first) + ":" + name + std::to_string(first + Pick(1, 20));
    }
    int row = Pick(1, kRows), first = Pick(1, kColumns - 10);
    return ColumnName(first) + std::to_string(row) + ":" + ColumnName(first + Pick(1, 10)) +
           std::to_string(row);
}

inline std::string Term() {
    switch (Pick(0, 9)) {
        case 0:
            return "SQRT(ABS(" + Ref() + "))";
        case 1:
            return "ROUND(" + Ref() + "/7)";
        case 2:
            return "LN(1+ABS(" + Ref() + "))";
        case 3:
            return "SIN(" + Ref() + ")";
        case 4:
            return "(" + Range() + ")/20";
        case 5:
            return Range();
        case 6:
            return Ref() + "^2";
        case 7:
            return "1.25E-2*" + Ref();
        case 8:
            return "ATAN(" + Ref() + "-3.5)";
        default:
            return Ref();
    }
}

// Terms joined by + - * until the next one would pass 79 characters.
inline std::string Formula() {
    static const char* const kOperators[] = {"+", "-", "*0.5+", "-2*"};
    std::string text = Term();
    for (;;) {
        std::string next = std::string(kOperators[Pick(0, 3)]) + Term();
        if (text.size() + next.size() > kMaxTextLength) return text;
        text += next;
    }
}

}  // namespace bench_formulas
