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
    // By the top row in one counting pass; the columns are taken in order, so each row's glyphs
    // stay left to right.
    constexpr int kTops = kMaxScreenHeight;
    std::array<int, kTops + 1> start{};
    std::size_t count = 0;
    for (const DrawnGlyphs& column : byColumn)
        for (const DrawnGlyph& g : column) {
            ++start[static_cast<std::size_t>(std::clamp<int>(g.top, 0, kTops - 1)) + 1];
            ++count;
        }
    for (int top = 0; top < kTops; ++top) start[top + 1] += start[top];
    DrawnGlyphs all(count);
    for (const DrawnGlyphs& column : byColumn)
        for (const DrawnGlyph& g : column)
            all[static_cast<std::size_t>(
                start[static_cast<std::size_t>(std::clamp<int>(g.top, 0, kTops - 1))]++)] = g;
    return all;
}

std::vector<console::PictureText> SurfaceTextRuns() {
    const DrawnGlyphs all = AllSurfaceTexts();
    const auto sideBySide = [](const DrawnGlyph& a, const DrawnGlyph& b) {
        return a.top == b.top && a.column + 1 == b.column && a.inTextWindow == b.inTextWindow &&
               a.group == b.group;
    };
    const auto isLetter = [](const DrawnGlyph& g) {
        return !IsDrawingCharacter(g.character) && !IsBlank(g.character);
    };
    // A frame, shade or block is a drawing, unless it stands between two letters of a text (as
    // the line of an arrow does).
    DrawnGlyphs kept;
    kept.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const DrawnGlyph& g = all[i];
        if (!IsDrawingCharacter(g.character) ||
            (i > 0 && i + 1 < all.size() && sideBySide(all[i - 1], g) &&
             sideBySide(g, all[i + 1]) && isLetter(all[i - 1]) && isLetter(all[i + 1])))
            kept.push_back(g);
    }
    // Runs of glyphs side by side, as ranges of the kept glyphs.
    struct Run {
        std::size_t first, end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!runs.empty() && sideBySide(kept[i - 1], kept[i]) && runs.back().end == i)
            ++runs.back().end;
        else
            runs.push_back({i, i + 1});
    }
    // Blanks at the ends go where they look like the text's own background; a run of blanks
    // alone goes where it looks like the pixels on both sides of it (a highlight against a
    // frame's line stays).
    const auto looksLike = [](const DrawnGlyph& g, std::optional<bool> beside) {
        return IsBlank(g.character) && (!beside || g.inverted == *beside);
    };
    for (Run& run : runs) {
        std::size_t firstLetter = run.first, lastLetter = run.end;
        while (firstLetter < run.end && IsBlank(kept[firstLetter].character)) ++firstLetter;
        while (lastLetter > run.first && IsBlank(kept[lastLetter - 1].character)) --lastLetter;
        if (firstLetter == run.end) {
            const std::optional<bool> before =
                CellLit(kept[run.first].column - 1, kept[run.first].top);
            const std::optional<bool> after =
                CellLit(kept[run.end - 1].column + 1, kept[run.end - 1].top);
            if (looksLike(kept[run.first], before) && looksLike(kept[run.end - 1], after))
                run.end = run.first;
            continue;
        }
        const std::optional<bool> before = kept[firstLetter].inverted;
        const std::optional<bool> after = kept[lastLetter - 1].inverted;
        while (run.end > run.first && looksLike(kept[run.end - 1], after)) --run.end;
        while (run.first < run.end && looksLike(kept[run.first], before)) ++run.first;
    }
    std::erase_if(runs, [](const Run& run) { return run.first == run.end; });
    // An exponent is a run of digits and signs, raised 1 to 3 rows just after a run that is
    // not one. The runs are in order of their top rows and columns: a base is found by both.
    const auto isExponent = [&](const Run& run) {
        return std::all_of(kept.begin() + static_cast<std::ptrdiff_t>(run.first),
                           kept.begin() + static_cast<std::ptrdiff_t>(run.end),
                           [](const DrawnGlyph& g) { return CanBeRaised(g.character); });
    };
    const auto key = [&](const Run& run) {
        return std::pair<int, int>(kept[run.end - 1].top, kept[run.end - 1].column);
    };
    std::vector<std::size_t> raised(runs.size(), 0);  // 1 + the run an exponent joins
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!isExponent(runs[i])) continue;
        const DrawnGlyph& head = kept[runs[i].first];
        for (int rise = 1; rise <= 3 && raised[i] == 0; ++rise) {
            const std::pair<int, int> wanted(head.top + rise, head.column - 1);
            const auto base = std::lower_bound(
                runs.begin(), runs.end(), wanted,
                [&](const Run& run, const std::pair<int, int>& k) { return key(run) < k; });
            if (base != runs.end() && key(*base) == wanted && !isExponent(*base))
                raised[i] = static_cast<std::size_t>(base - runs.begin()) + 1;
        }
    }
    const auto append = [&](console::PictureText& text, const Run& run, std::uint8_t look) {
        text.text.reserve(text.text.size() + run.end - run.first);
        text.looks.reserve(text.looks.size() + run.end - run.first);
        for (std::size_t k = run.first; k < run.end; ++k) {
            text.text += static_cast<char>(kept[k].character);
            text.looks.push_back(
                static_cast<std::uint8_t>(look | (kept[k].inverted ? console::kTextInverted : 0)));
        }
    };
    std::vector<console::PictureText> texts;
    std::vector<std::size_t> textOf(runs.size(), 0);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (raised[i] != 0) continue;
        const DrawnGlyph& head = kept[runs[i].first];
        console::PictureText text;
        text.x = 8 * head.column;
        text.y = head.top;
        text.flows = head.inTextWindow;
        text.group = static_cast<int>(head.group);
        text.windowLeft = head.windowLeft;
        text.windowTop = head.windowTop;
        text.windowRight = head.windowRight;
        text.windowBottom = head.windowBottom;
        text.windowLayer = head.windowLayer;
        append(text, runs[i], 0);
        textOf[i] = texts.size();
        texts.push_back(std::move(text));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (raised[i] == 0) continue;
        console::PictureText& text = texts[textOf[raised[i] - 1]];
        text.raisedBy = key(runs[raised[i] - 1]).first - kept[runs[i].first].top;
        append(text, runs[i], console::kTextRaised);
    }
    return texts;
}

}  // namespace kit
