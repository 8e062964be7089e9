// The record of the glyphs on the pixel surface, kept by byte column.
#include "kit/surface_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "kit/graphics_screen.h"

namespace kit {

namespace {

constexpr int kColumns = kMaxScreenWidth / 8;
constexpr int kGlyphRows = 8;

std::array<DrawnGlyphs, kColumns> byColumn;

bool Meets(const DrawnGlyph& g, int firstRow, int lastRow) {
    return g.top <= lastRow && g.top + kGlyphRows - 1 >= firstRow;
}

void ClampColumns(int& first, int& last) {
    first = std::max(first, 0);
    last = std::min(last, kColumns - 1);
}

// Frame lines, shades and blocks.
bool IsDrawingCharacter(std::uint8_t c) {
    return c >= 0xB0 && c <= 0xDF;
}

bool IsBlank(std::uint8_t c) {
    return c == ' ' || c == 0 || c == 0xFF;
}

// Whether most pixels of the 8 x 8 cell at the byte column, top row down, are lit; off the
// surface counts as what a blank there would look like: either.
std::optional<bool> CellLit(int column, int top) {
    const int x = 8 * column, y = display.screenMaxY - top;
    if (!OnScreen(x, y) || !OnScreen(x, y - 7)) return std::nullopt;
    int lit = 0;
    for (int k = 0; k < 8; ++k) lit += std::popcount(SurfaceByteValue(x, y - k));
    return 2 * lit > 64;
}

// Digits and signs are what an exponent holds.
bool CanBeRaised(std::uint8_t c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

}  // namespace

void ClearSurfaceTexts() {
    for (DrawnGlyphs& column : byColumn) column.clear();
}

void RecordGlyph(const DrawnGlyph& glyph, bool exclusiveOr) {
    if (glyph.column < 0 || glyph.column >= kColumns) return;
    DrawnGlyphs& column = byColumn[static_cast<std::size_t>(glyph.column)];
    const int first = glyph.top, last = glyph.top + kGlyphRows - 1;
    if (exclusiveOr) {
        const auto same = std::find_if(column.begin(), column.end(), [&](const DrawnGlyph& g) {
            return g.top == glyph.top && g.character == glyph.character;
        });
        if (same != column.end()) {
            column.erase(same);
            return;
        }
    }
    std::erase_if(column, [&](const DrawnGlyph& g) { return Meets(g, first, last); });
    column.push_back(glyph);
}

void EraseSurfaceTexts(int firstColumn, int lastColumn, int firstRow, int lastRow) {
    ClampColumns(firstColumn, lastColumn);
    for (int c = firstColumn; c <= lastColumn; ++c)
        std::erase_if(byColumn[static_cast<std::size_t>(c)],
                      [&](const DrawnGlyph& g) { return Meets(g, firstRow, lastRow); });
}

DrawnGlyphs SurfaceTextsIn(int firstColumn, int lastColumn, int firstRow, int lastRow) {
    DrawnGlyphs found;
    ClampColumns(firstColumn, lastColumn);
    for (int c = firstColumn; c <= lastColumn; ++c)
        for (const DrawnGlyph& g : byColumn[static_cast<std::size_t>(c)])
            if (Meets(g, firstRow, lastRow)) found.push_back(g);
    return found;
}

void RestoreSurfaceTexts(int firstColumn, int lastColumn, int firstRow, int lastRow,
                         const DrawnGlyphs& saved) {
    EraseSurfaceTexts(firstColumn, lastColumn, firstRow, lastRow);
    for (const DrawnGlyph& g : saved) RecordGlyph(g, false);
}

DrawnGlyphs AllSurfaceTexts() {
    DrawnGlyphs all;
    for (const DrawnGlyphs& column : byColumn) all.insert(all.end(), column.begin(), column.end());
    std::sort(all.begin(), all.end(), [](const DrawnGlyph& a, const DrawnGlyph& b) {
        return a.top != b.top ? a.top < b.top : a.column < b.column;
    });
    return all;
}

std::vector<console::PictureText> SurfaceTextRuns() {
    // Runs of glyphs side by side, each still with its glyphs.
    std::vector<DrawnGlyphs> runs;
    const DrawnGlyphs all = AllSurfaceTexts();
    const auto sideBySide = [](const DrawnGlyph& a, const DrawnGlyph& b) {
        return a.top == b.top && a.column + 1 == b.column && a.inTextWindow == b.inTextWindow;
    };
    const auto isLetter = [](const DrawnGlyph& g) {
        return !IsDrawingCharacter(g.character) && !IsBlank(g.character);
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        const DrawnGlyph& g = all[i];
        // A frame, shade or block is a drawing, unless it stands between two letters of a
        // text (as the line of an arrow does).
        if (IsDrawingCharacter(g.character) &&
            !(i > 0 && i + 1 < all.size() && sideBySide(all[i - 1], g) &&
              sideBySide(g, all[i + 1]) && isLetter(all[i - 1]) && isLetter(all[i + 1])))
            continue;
        DrawnGlyphs* run = runs.empty() ? nullptr : &runs.back();
        if (run != nullptr && sideBySide(run->back(), g))
            run->push_back(g);
        else
            runs.push_back({g});
    }
    // Blanks at the ends go where they look like the text's own background, or, in a run of
    // blanks alone, like the pixels beside it.
    for (DrawnGlyphs& run : runs) {
        const auto isBlank = [](const DrawnGlyph& g) { return IsBlank(g.character); };
        const auto first = std::find_if_not(run.begin(), run.end(), isBlank);
        std::optional<bool> before, after;
        if (first == run.end()) {
            before = CellLit(run.front().column - 1, run.front().top);
            after = CellLit(run.back().column + 1, run.back().top);
        } else {
            before = first->inverted;
            after = std::find_if_not(run.rbegin(), run.rend(), isBlank)->inverted;
        }
        const auto looksLike = [](const DrawnGlyph& g, std::optional<bool> beside) {
            return IsBlank(g.character) && (!beside || g.inverted == *beside);
        };
        while (!run.empty() && looksLike(run.back(), after)) run.pop_back();
        std::size_t lead = 0;
        while (lead < run.size() && looksLike(run[lead], before)) ++lead;
        run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(lead));
    }
    std::erase_if(runs, [](const DrawnGlyphs& run) { return run.empty(); });
    std::vector<console::PictureText> texts;
    // An exponent is a run of digits and signs; what it follows is not one.
    const auto isExponent = [](const DrawnGlyphs& run) {
        return std::all_of(run.begin(), run.end(),
                           [](const DrawnGlyph& g) { return CanBeRaised(g.character); });
    };
    std::vector<std::size_t> raised(runs.size(), 0);  // 1 + the run an exponent joins
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!isExponent(runs[i])) continue;
        for (std::size_t j = 0; j < runs.size() && raised[i] == 0; ++j) {
            const DrawnGlyph& end = runs[j].back();
            const int rise = end.top - runs[i].front().top;
            if (end.column + 1 == runs[i].front().column && rise >= 1 && rise <= 3 &&
                !isExponent(runs[j]))
                raised[i] = j + 1;
        }
    }
    std::vector<std::size_t> textOf(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (raised[i] != 0) continue;
        const DrawnGlyphs& run = runs[i];
        console::PictureText text;
        text.x = 8 * run.front().column;
        text.y = run.front().top;
        text.flows = run.front().inTextWindow;
        for (const DrawnGlyph& g : run) {
            text.text += static_cast<char>(g.character);
            text.looks.push_back(g.inverted ? console::kTextInverted : 0);
        }
        textOf[i] = texts.size();
        texts.push_back(std::move(text));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (raised[i] == 0) continue;
        console::PictureText& text = texts[textOf[raised[i] - 1]];
        text.raisedBy = runs[raised[i] - 1].back().top - runs[i].front().top;
        for (const DrawnGlyph& g : runs[i]) {
            text.text += static_cast<char>(g.character);
            text.looks.push_back(static_cast<std::uint8_t>(
                console::kTextRaised | (g.inverted ? console::kTextInverted : 0)));
        }
    }
    return texts;
}

}  // namespace kit
