// Writes, as text, every result that must be the same bits on every processor: the Real80
// operations and functions over random arguments, numbers formatted in every cell format, random
// formulas evaluated over a sheet, and sheets loaded, recalculated, saved and drawn (those of
// the given directories and a few made here, with æøå texts among them), and where texts go over
// a picture shown in a terminal. scripts/cross-check.sh
// compares the output of builds for different processors byte for byte.
//
//   differential_dump [--count N] DIRECTORY...   (sheet files are read from each DIRECTORY)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/sheet_file.h"
#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "console/terminal_picture.h"
#include "core/cell_store.h"
#include "core/real80.h"
#include "core/real80_math.h"
#include "core/real80_text.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "kit/real48.h"
#include "screen/grid_display.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"
#include "support/split_mix.h"

using core::Real80;
namespace memory_console = console::memory_console;

namespace {


// Runs fixed sections one after another and writes each result as a line through Line, the only
// writer to this stream. Each random section seeds its own SplitMix, so a change to the draws in
// one does not shift the arguments of another; within a section, every added or reordered draw
// changes all that follow. The formula and sheet sections work on the one global core::sheet,
// which they empty before filling. main must set up the console, cell store, screen and formula
// engine before the first section.
std::FILE* out = stdout;
// Counts what Line wrote; main reports it on stderr, so the count stays out of the compared
// output.
long lines = 0;

// Prints the raw encoding rather than a decimal value, so 0 and -0, NaN payloads and unnormal
// forms stay distinct. The longest text is 4 + 1 + 16 digits and a terminator, 22 of the 24 bytes.
std::string Hex(Real80 v) {
    char text[24];
    std::snprintf(text, sizeof text, "%04x:%016llx", v.SignExponent(),
                  static_cast<unsigned long long>(v.Significand()));
    return text;
}

// Texts and file contents go out as hex so that a newline or control byte in them cannot break the
// one-result-a-line form. The loop variable is unsigned because a negative char would index before
// kDigits: byte 0x9B must give "9b".
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

void Line(const std::string& text) {
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    ++lines;
}

// The biased exponent must fit in the low 15 bits, since bit 15 holds the sign: 16383 with
// negative set gives 0xBFFF.
Real80 Encoding(int biased, std::uint64_t significand, bool negative) {
    return Real80::FromEncoding(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased),
                                significand);
}

// The values where the rules have their corners.
const Real80 kSpecials[] = {
    0,
    -Real80(0),
    1,
    -1,
    Real80::FromEncoding(0x3FFE, 0x8000000000000000ull),  // 0.5
    core::Infinity(),
    -core::Infinity(),
    core::DefaultNaN(),
    Real80::FromEncoding(0x7FFF, 0xC000000000000001ull),  // a quiet NaN with a payload
    Real80::FromEncoding(0x7FFF, 0x8000000000000001ull),  // a signalling NaN
    Real80::FromEncoding(0x7FFF, 0x0000000000000000ull),  // a pseudo-infinity
    Real80::FromEncoding(0x4000, 0x4000000000000000ull),  // an unnormal
    Real80::FromEncoding(0x0000, 0x8000000000000000ull),  // a pseudo-denormal
    core::kReal80Max,
    -core::kReal80Max,
    core::kReal80MinNormal,
    core::kReal80TrueMin,
    Real80::FromEncoding(0x0000, 0x7FFFFFFFFFFFFFFFull),  // the largest subnormal
    11356,
    -11356,
    1000000000,
};

// A random argument: a special value, any encoding at all, or a normal number with its
// exponent near zero (within `spread` binary places), of either sign.
Real80 RandomValue(SplitMix& random, int spread, bool positive = false) {
    // Of 16 kinds, one is a special value, one any bit pattern, one a whole number, and the other
    // 13 are normal numbers near 1.
    const int kind = random.Below(16);
    // With positive set, no sign is drawn. The flag governs only the normal numbers at the end:
    // special values, raw encodings and whole numbers can still come out negative, so every
    // function also meets arguments outside its domain.
    const bool negative = !positive && (random.Next() & 1) != 0;
    if (kind == 0) return kSpecials[random.Below(static_cast<int>(std::size(kSpecials)))];
    if (kind == 1) {  // (one call a statement: the order of arguments is the compiler's)
        const auto signExponent = static_cast<std::uint16_t>(random.Next());
        return Real80::FromEncoding(signExponent, random.Next());
    }
    // The random shift varies the size from 1 to 64 bits; an unshifted value with its top bit set
    // becomes negative in the cast.
    if (kind == 2) return Real80(static_cast<std::int64_t>(random.Next() >> random.Below(64)));
    // A spread of 70 gives exponents from -70 to 70, both ends included.
    const int exponent = random.Below(2 * spread + 1) - spread;
    // The format stores its leading significand bit explicitly, so it is set here to make the
    // number normal; 16383 is the exponent bias.
    return Encoding(16383 + exponent, random.Next() | 0x8000000000000000ull, negative);
}

constexpr int kBinaryOperations = 4;
const char* const kBinaryNames[kBinaryOperations] = {"add", "subtract", "multiply", "divide"};

// The case numbers follow the order of kBinaryNames. Any number past 2 divides, so a new operation
// needs its own case as well as a name and a higher kBinaryOperations.
Real80 BinaryOperation(int which, Real80 a, Real80 b) {
    switch (which) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        default:
            return a / b;
    }
}

struct Function {
    const char* name;
    Real80 (*apply)(Real80);
    int spread;  // binary places around 1 where its arguments mostly lie
    bool positive;
};
// The spreads reach past the interesting limits. For exp, 14 allows arguments up to nearly 2^15 =
// 32768, well over the 11356 or so where the result overflows; for trunc, 70 goes beyond 2^63,
// from where every value is already whole.
const Function kFunctions[] = {
    {"sqrt", core::Sqrt, 200, true},   {"exp", core::Exp, 14, false},
    {"ln", core::Ln, 16000, true},      {"sin", core::Sin, 80, false},
    {"cos", core::Cos, 80, false},      {"atan", core::Atan, 70, false},
    {"trunc", core::Trunc, 70, false},
};

// All loops here share one generator, so the order of the loops and of the draws inside them is
// part of the output.
void Operations(int count) {
    SplitMix random{1};
    for (int op = 0; op < kBinaryOperations; ++op) {
        for (int i = 0; i < count; ++i) {
            // The operands are drawn in two statements because the order in which function
            // arguments are evaluated is left to the compiler, and builds would then disagree on
            // which is a.
            Real80 a = RandomValue(random, 70);
            Real80 b = RandomValue(random, 70);
            // Every fourth pair close together (cancellation) or far apart (underflow).
            if (i % 4 == 1 && core::IsFinite(a)) {
                const Real80 small = RandomValue(random, 2);
                // b differs from a by a small value scaled down by 0 to 69 binary places, so a - b
                // loses many leading bits, or all of them when the difference is too small to
                // register.
                b = a + core::ScaleB(small, -random.Below(70));
            }
            // b shrinks by 2^-16300 to 2^-16101. Multiplied by an a near 2^-70 the result drops
            // below 2^-16382, the smallest normal number, so subnormal results and zeros turn up.
            if (i % 4 == 3) b = core::ScaleB(b, -16300 + random.Below(200));
            // The operands are printed beside the result, so a differing line shows by itself
            // which calculation to repeat.
            Line(std::string(kBinaryNames[op]) + " " + Hex(a) + " " + Hex(b) + " " +
                 Hex(BinaryOperation(op, a, b)));
        }
    }
    for (const Function& f : kFunctions) {
        for (int i = 0; i < count; ++i) {
            const Real80 x = RandomValue(random, f.spread, f.positive);
            Line(std::string(f.name) + " " + Hex(x) + " " + Hex(f.apply(x)));
        }
    }
    for (int i = 0; i < count; ++i) {
        // A spread of 1100 goes past the exponent range of double at both ends, so the conversion
        // also has to overflow, give subnormals and round to zero.
        const Real80 x = RandomValue(random, 1100);
        const Real80 s = core::ScaleB(x, random.Below(400) - 200);
        const double d = x.ToDouble();
        std::uint64_t bits;
        // Copying the bytes shows the exact bits of the double; printing it as a number could hide
        // the sign of a zero or a NaN's payload.
        std::memcpy(&bits, &d, 8);
        char text[40];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
        const auto r48 = kit::Real48::FromReal80(x).Bytes();
        // Trunc and Abs make the value whole and without a sign first. Its size is not limited, so
        // what WholeToUint64 gives for values beyond 64 bits is compared as well.
        Line("convert " + Hex(x) + " double " + text + " back " + Hex(Real80::FromDouble(d)) +
             " real48 " + Hex(std::string(r48.begin(), r48.end())) + " scaled " + Hex(s) +
             " whole " + std::to_string(core::WholeToUint64(core::Trunc(core::Abs(x)))));
    }
    for (int i = 0; i < count; ++i) {
        std::string text = (random.Next() & 1) != 0 ? "-" : "";
        const int digits = 1 + random.Below(30);
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random.Below(10));
        // The point goes in 0 to digits - 1 places from the end, so at least one digit stands
        // before it: "-123" with 2 drawn becomes "-1.23", and with 0 drawn "-123.".
        if (random.Below(2) != 0)
            text.insert(text.size() - static_cast<std::size_t>(random.Below(digits)), ".");
        // Exponents from -5000 to 4999 pass both ends of the Real80 range, which lie near 4932
        // either way.
        if (random.Below(2) != 0) text += "E" + std::to_string(random.Below(10000) - 5000);
        std::string line = "decimal " + text;
        for (core::Rounding rounding :
             {core::Rounding::Nearest, core::Rounding::Down, core::Rounding::Up}) {
            Real80 v;
            // A refusal is written out too, because builds must agree on which texts are accepted;
            // v is printed only when parsing succeeded.
            const bool ok = core::ParseDecimal(text, v, rounding);
            line += ok ? " " + Hex(v) : " refused";
        }
        Line(line);
    }
}

// Every format byte on numbers of every kind, in both display modes.
void Formats(int count) {
    SplitMix random{2};
    for (int i = 0; i < count; ++i) {
        Real80 v = RandomValue(random, 130);
        // Every third value is a whole number divided by a power of two up to 2048. Such fractions
        // are exact, like -5 / 8 = -0.625, so roundings that fall precisely halfway occur, which
        // random significands would seldom give.
        if (i % 3 == 0) {
            const Real80 whole = random.Below(2000000) - 1000000;
            v = whole / Real80(1 << random.Below(12));
        }
        std::string line = "format " + Hex(v);
        // The step depends on i: one value in five goes through all 128 format bytes, and the
        // others take every second to every fifth one, which keeps the output smaller.
        for (int format = 0; format < 0x80; format += 1 + (i % 5)) {
            line += " |" + formula::FormatNumber(v, 1 + i % 5, static_cast<core::CellFormat>(format),
                                                formula::DisplayMode::Grid);
            line += "|" + formula::FormatNumber(v, 1 + i % 5, static_cast<core::CellFormat>(format),
                                               formula::DisplayMode::Status);
        }
        Line(line);
    }
}

// Goes over every position instead of trusting the used extent, and asks for no redisplay.
// MakeSheet and Sheet call it first so that no cell of the previous sheet remains.
void EmptySheet() {
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) core::DeleteCell(c, r, false);
    core::ResetSheet();
}

// A formula of the grammar (mostly well formed, shallow enough for the parser's stack), with
// numbers of every size, references to the made sheet and every function.
std::string RandomOperand(SplitMix& random, int depth);

std::string RandomExpression(SplitMix& random, int depth) {
    static const char* const kOperators[] = {"+", "-", "*", "/", "^"};
    std::string text = RandomOperand(random, depth);
    // Up to three more terms at depths 0 and 1 but at most one deeper down, which keeps nested
    // formulas from growing out of hand.
    const int terms = random.Below(depth > 1 ? 2 : 4);
    for (int i = 0; i < terms; ++i) {
        // Operator and operand are appended in separate statements to fix the order of their
        // draws.
        text += kOperators[random.Below(5)];
        text += RandomOperand(random, depth);
    }
    return text;
}

std::string RandomOperand(SplitMix& random, int depth) {
    static const char* const kNames[] = {"ABS", "ATAN", "COS", "EXP",  "LN",
                                             "ROUND", "SIN", "SQRT", "SQR", "TRUNC"};
    static const char* const kNumbers[] = {"2", "0.5", "1E300", ".1", "1E-4000", "7", "1E4931",
                                           "3.14159265358979323846", "123456789.123456789",
                                           "11356", "0", "1E-20", "6.02E23"};
    // From depth 3 only the first three kinds are left, none of which recurses, so this is what
    // ends the mutual recursion with RandomExpression.
    const int kind = random.Below(depth >= 3 ? 3 : 7);
    if (kind == 0) return kNumbers[random.Below(static_cast<int>(std::size(kNumbers)))];
    if (kind == 1) {
        // Columns A to H and rows 1 to 12 are exactly the positions MakeSheet fills; change both
        // together.
        const std::string column(1, static_cast<char>('A' + random.Below(8)));
        return column + std::to_string(1 + random.Below(12));
    }
    if (kind == 2) {
        const std::string whole = std::to_string(random.Below(100000));
        return whole + "." + std::to_string(random.Below(100000));
    }
    if (kind == 3) {
        const std::string column(1, static_cast<char>('A' + random.Below(8)));
        // A range stays in one column and never runs backwards. The last row is at most 6 + 5 =
        // 11, inside the made sheet.
        const int first = 1 + random.Below(6);
        return "(" + column + std::to_string(first) + ":" + column +
               std::to_string(first + random.Below(6)) + ")";
    }
    if (kind == 4) return "-" + RandomOperand(random, depth + 1);
    if (kind == 5) return "(" + RandomExpression(random, depth + 1) + ")";
    // The name is drawn in a statement of its own, before the draws for the argument.
    const std::string name = kNames[random.Below(10)];
    return name + "(" + RandomExpression(random, depth + 1) + ")";
}

std::string RandomFormula(SplitMix& random) {
    // Cutting at the limit may stop in the middle of a number or an open parenthesis, so some
    // malformed formulas reach the evaluator too.
    return RandomExpression(random, 0).substr(0, core::kMaxTextLength);
}

// A sheet of numbers, formulas and texts (with æøå) to evaluate over.
void MakeSheet(SplitMix& random, int seed) {
    EmptySheet();
    using console::operator""_cp;
    static const std::string_view kTexts[] = {"Bøger og æbler"_cp, "ÆØÅ æøå"_cp, "Sum"_cp,
                                              "Årets tal"_cp,      "x"_cp,       ""_cp};
    for (int column = 1; column <= 8; ++column) {
        for (int row = 1; row <= 12; ++row) {
            // Of eight kinds, two are arbitrary values, NaNs and odd encodings included, three
            // plain numbers, two formulas and one a text.
            const int kind = random.Below(8);
            if (kind <= 1) {
                core::NewNumberCell(column, row, RandomValue(random, 40));
            } else if (kind <= 4) {
                // Sixty-fourths are exact in binary: 100 / 64 is 1.5625.
                core::NewNumberCell(column, row, Real80(random.Below(100000)) / 64);
            } else if (kind <= 6) {
                // The formula starts with the value 0, so the cell holds no real result until
                // RecalculateSheet has run.
                core::NewFormulaCell(column, row, RandomFormula(random), 0);
            } else {
                core::NewTextCell(column, row, std::string(kTexts[random.Below(6)]));
            }
            core::sheet.formats[column][row] = static_cast<core::CellFormat>(random.Below(0x80));
        }
        core::sheet.columnWidths[column] = static_cast<std::uint8_t>(3 + random.Below(20));
    }
    // The extent is set to match the loops above. DumpSheet walks only this far, so larger loops
    // need larger numbers here.
    core::sheet.lastColumn = 8;
    core::sheet.lastRow = 12;
    (void)seed;
}

// The sheet is recalculated before any formula is evaluated, so references read computed values
// instead of the initial zeros. The formulas continue with the generator that made the sheet, so a
// change in MakeSheet changes them too.
void Formulas(int count, const std::vector<std::string>& texts) {
    SplitMix random{3};
    MakeSheet(random, 0);
    formula::RecalculateSheet();
    auto evaluate = [](const std::string& text) {
        const formula::Evaluation e = formula::EvaluateFormula(text);
        // The value is written even when there is an error code, so what the evaluator leaves
        // behind on failure must agree between builds as well.
        Line("formula " + Hex(text) + " " + std::to_string(e.code) +
             (e.stackOverflow ? " overflow " : " ") + Hex(e.value));
    };
    for (int i = 0; i < count; ++i) evaluate(RandomFormula(random));
    // A file can be far longer than a cell's text, so only its beginning is tried as a formula.
    for (const std::string& text : texts) evaluate(text.substr(0, core::kMaxTextLength));
}

// Where a graphics screen's texts go when it is shown as characters, and the scale it is shown
// at as pixels: the parts of the program computed in double, for pictures of the graphics
// boards' sizes in windows of many sizes (most make the fractions inexact, so that a product
// may lie just either side of a whole number).
void PicturePlaces() {
    namespace graphics = console::terminal_graphics;
    const int sizes[][2] = {{720, 344}, {640, 350}, {640, 200}, {560, 256}, {320, 200}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        // The room's height is two thirds of its width in whole numbers, starting at 100 by 66.
        // The odd step of 37 avoids round ratios to the picture sizes.
        for (int room = 100; room <= 4000; room += 37) {
            const graphics::Scale s = graphics::ChooseScale(
                width, height, graphics::PixelShape(width, height), room, room * 2 / 3, 6);
            Line("scale " + name + " " + std::to_string(room) + " " + std::to_string(s.x) + "," +
                 std::to_string(s.y));
        }
        // A text every few pixels down a diagonal.
        std::vector<console::PictureText> texts;
        for (int x = 0; x < width; x += 7) {
            console::PictureText text;
            text.x = x;
            // Multiplying before dividing keeps the slope in whole numbers, and y stays under
            // height - 8: at 720 by 344, x = 714 gives 714 * 336 / 720 = 333.
            text.y = x * (height - 8) / width;
            text.text = "x";
            text.looks = {0};
            texts.push_back(text);
        }
        // The picture is all zero bytes, since only the places of the texts are written out. The
        // view below takes a pointer into this vector, which therefore has to outlive it.
        const std::vector<std::uint8_t> rows(
            static_cast<std::size_t>(graphics::RowBytes(width)) * height);
        const graphics::PictureView picture{rows.data(), width, height};
        for (const auto kind : {graphics::PictureKind::kBraille, graphics::PictureKind::kHalfBlocks})
            for (int columns = 40; columns <= 400; columns += 9)
                for (int rowCount : {20, 25, 43, 61}) {
                    graphics::TerminalRoom room;
                    room.columnCount = columns;
                    room.rowCount = rowCount;
                    // The kind appears as its enumerator's number, so renumbering PictureKind
                    // changes these lines.
                    std::string line = "places " + name + " " +
                                       std::to_string(static_cast<int>(kind)) + " " +
                                       std::to_string(columns) + "x" + std::to_string(rowCount);
                    for (const auto& placed : graphics::LayOutPicture(picture, kind, room, texts).texts)
                        line += " " + std::to_string(placed.row) + "," +
                                std::to_string(placed.column);
                    Line(line);
                }
    }
}

// The sheet as saved, every position as shown in both modes, and the whole screen.
void DumpSheet(const std::string& name) {
    Line("sheet " + name + " saved " + Hex(commands::sheet_file::EncodeSheet()));
    for (int c = 1; c <= core::sheet.lastColumn; ++c)
        for (int r = 1; r <= core::sheet.lastRow; ++r) {
            // Empty positions give no line, so a cell that is missing in one build shows up as a
            // missing line.
            if (core::sheet.cells[c][r] == nullptr) continue;
            const auto grid = formula::CellDisplayText(c, r, formula::DisplayMode::Grid);
            const auto status = formula::CellDisplayText(c, r, formula::DisplayMode::Status);
            Line("cell " + std::to_string(c) + "," + std::to_string(r) + " " + Hex(grid.text) +
                 " " + std::to_string(grid.color) + " " + Hex(status.text));
        }
    // The screen is reset before each drawing, since the same screen state serves all the sheets
    // in turn.
    screen::ResetScreen();
    screen::DrawSheetScreen();
    for (int y = 0; y < 25; ++y) {
        std::string row;
        for (int x = 0; x < console::kScreenWidth; ++x) {
            // Each position adds its character and then its attribute, one byte each, so four hex
            // digits in the line stand for one place on the screen.
            row += static_cast<char>(console::state.screen[y][x].character);
            row += static_cast<char>(console::state.screen[y][x].attribute);
        }
        Line("screen " + std::to_string(y + 1) + " " + Hex(row));
    }
}

// Takes an encoded sheet through the whole path of emptying, loading, dumping, recalculating and
// dumping again. The first dump shows values as they were stored, the second as this build
// computes them, which tells a loading difference from one in the arithmetic.
void Sheet(const std::string& name, const std::string& bytes) {
    EmptySheet();
    const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    // A refusal is a result to compare, so it gets a line of its own before the function gives up
    // on the sheet.
    if (!commands::sheet_file::LoadSheetImage(image)) {
        Line("sheet " + name + " refused");
        return;
    }
    DumpSheet(name + " loaded");
    formula::RecalculateSheet();
    DumpSheet(name + " recalculated");
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    // With the error code, a directory that cannot be opened yields no files instead of an
    // exception. Subdirectories are not entered.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order, so without sorting two machines could dump the same
    // files in different sequences.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings from being translated on platforms that do so. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    std::vector<std::string> directories;
    for (int i = 1; i < argc; ++i) {
        // A final --count with no number after it falls through to the other branch and is taken
        // as a directory.
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else {
            directories.emplace_back(argv[i]);
        }
    }
    console::InitConsole(memory_console::Install());
    memory_console::state.virtualWaits = true;
    // Whenever the program waits for a key and none is queued, a carriage return is supplied, so a
    // prompt or message cannot stall the unattended run.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueText("\r"); };
    core::InitCellStore();
    screen::InitScreenHelpers();
    formula::InitFormulaEngine();
    core::ResetSheet();
    screen::ResetScreen();

    Operations(count);
    // Each value here is formatted in up to 128 formats and two modes, so a fifth of the count is
    // enough.
    Formats(count / 5);
    PicturePlaces();

    // Every file read both as a sheet and as a formula text.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& directory : directories)
        for (const auto& path : FilesIn(directory))
            files.emplace_back(path.filename().string(), ReadFile(path));
    std::vector<std::string> texts;
    for (const auto& file : files) texts.push_back(file.second);
    Formulas(count, texts);

    SplitMix random{4};
    for (int i = 0; i < 20; ++i) {
        MakeSheet(random, i);
        // The encoded bytes are complete before Sheet is entered, so it can empty the global sheet
        // and load it back from them.
        Sheet("made" + std::to_string(i), commands::sheet_file::EncodeSheet());
    }
    for (const auto& file : files) Sheet(file.first, file.second);

    std::fprintf(stderr, "differential_dump: %ld lines, %zu files\n", lines, files.size());
    EmptySheet();
    console::CloseConsole();
    return 0;
}
