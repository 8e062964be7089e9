// Placing a picture's texts on terminal cells.
#include "console/picture_texts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "console/cp865.h"

namespace console {

namespace terminal_graphics {

namespace {

// A row away counts as much as this many columns away.
constexpr int kRowCost = 6;
// How far a label may move before it is left out.
constexpr int kLabelRows = 1, kLabelColumns = 3;

char32_t Superscript(std::uint8_t c) {
    static constexpr char32_t kDigits[10] = {U'\u2070', U'\u00B9', U'\u00B2', U'\u00B3', U'\u2074',
                                             U'\u2075', U'\u2076', U'\u2077', U'\u2078', U'\u2079'};
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == '-') return U'\u207B';
    if (c == '+') return U'\u207A';
    return cp865::kUnicode[c];
}

int Floor(double v) {
    return static_cast<int>(std::floor(v));
}

struct Placing {
    const TextRoom& room;
    std::vector<int> owner;  // rows x columns: the text in the cell, -1 none
    std::vector<int> floor;  // for each column, the lowest row a higher line took; -1 none

    explicit Placing(const TextRoom& r)
        : room(r),
          owner(static_cast<std::size_t>(r.rowCount) * r.columnCount, -1),
          floor(static_cast<std::size_t>(r.columnCount), -1) {}

    int& At(int row, int column) {
        return owner[static_cast<std::size_t>(row) * room.columnCount + column];
    }

    // Whether a text of n characters fits at (row, column): free cells with a free cell on
    // each side, below every higher line that shares a column with it.
    bool Fits(int row, int column, int n) {
        if (row < 0 || row >= room.rowCount || column < 0 || column + n > room.columnCount)
            return false;
        for (int c = std::max(column - 1, 0); c <= std::min(column + n, room.columnCount - 1); ++c)
            if (At(row, c) >= 0) return false;
        for (int c = column; c < column + n; ++c)
            if (floor[static_cast<std::size_t>(c)] >= row) return false;
        return true;
    }

    // The free place nearest to (row, column), rows counting kRowCost; false when none lies
    // within the reach.
    bool Nearest(int& row, int& column, int n, int rowReach, int columnReach) {
        const int limit = kRowCost * rowReach + columnReach;
        for (int cost = 0; cost <= limit; ++cost) {
            for (int down = 0; down * kRowCost <= cost && down <= rowReach; ++down) {
                const int across = cost - down * kRowCost;
                if (across > columnReach) continue;
                for (int r : {row + down, row - down}) {
                    for (int c : {column + across, column - across}) {
                        if (Fits(r, c, n)) {
                            row = r;
                            column = c;
                            return true;
                        }
                        if (across == 0) break;
                    }
                    if (down == 0) break;
                }
            }
        }
        return false;
    }
};

}  // namespace

PlacedText TextCharacters(const PictureText& text, bool superscripts) {
    PlacedText placed;
    bool wasRaised = false;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text.text[i]);
        const std::uint8_t look = i < text.looks.size() ? text.looks[i] : 0;
        const bool raised = (look & kTextRaised) != 0;
        const auto shown = static_cast<std::uint8_t>(look & kTextInverted);
        if (raised && !superscripts && !wasRaised) {
            placed.characters += U'^';
            placed.looks.push_back(shown);
        }
        wasRaised = raised;
        placed.characters += raised && superscripts ? Superscript(c) : cp865::kUnicode[c];
        placed.looks.push_back(shown);
    }
    return placed;
}

std::vector<PlacedText> PlaceTexts(std::span<const PictureText> texts, const TextRoom& room) {
    std::vector<PlacedText> placed;
    if (room.pictureWidth <= 0 || room.pictureHeight <= 0 || room.columnCount <= 0 ||
        room.rowCount <= 0)
        return placed;
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return texts[a].y != texts[b].y ? texts[a].y < texts[b].y : texts[a].x < texts[b].x;
    });
    Placing placing(room);
    const double across = room.columnsAcross / room.pictureWidth;
    const double down = room.rowsDown / room.pictureHeight;
    const auto take = [&](PlacedText&& p) {
        for (std::size_t k = 0; k < p.characters.size(); ++k)
            placing.At(p.row, p.column + static_cast<int>(k)) = static_cast<int>(placed.size());
        placed.push_back(std::move(p));
    };
    // The texts of one picture row: the lines below never go above them where they meet.
    std::size_t lineStart = 0;
    const auto closeLine = [&] {
        for (std::size_t i = lineStart; i < placed.size(); ++i) {
            const PlacedText& p = placed[i];
            for (std::size_t k = 0; k < p.characters.size(); ++k) {
                int& f = placing.floor[static_cast<std::size_t>(p.column) + k];
                f = std::max(f, p.row);
            }
        }
        lineStart = placed.size();
    };
    const auto shows = [&](std::size_t index) {
        PlacedText p = TextCharacters(texts[index], room.superscripts);
        const int n = std::min(static_cast<int>(p.characters.size()), room.columnCount);
        p.characters.resize(static_cast<std::size_t>(std::max(n, 0)));
        p.looks.resize(p.characters.size());
        p.source = index;
        return p;
    };
    for (std::size_t at = 0; at < order.size();) {
        const int y = texts[order[at]].y;
        std::size_t end = at;
        while (end < order.size() && texts[order[end]].y == y) ++end;
        const int nominalRow = std::clamp(Floor((y + 4) * down), 0, room.rowCount - 1);
        // The lines of menus and dialogs move whole: the texts of one pixel row and group (a
        // label and its field) side by side in one row, at least a cell apart, in the nearest
        // row that takes them all; another group's texts on that pixel row (another window's)
        // are a line of their own.
        std::vector<std::vector<std::size_t>> lines;
        std::vector<int> groups;
        for (std::size_t k = at; k < end; ++k) {
            const PictureText& text = texts[order[k]];
            if (!text.flows || text.text.empty()) continue;
            const auto known = std::find(groups.begin(), groups.end(), text.group);
            if (known == groups.end()) {
                groups.push_back(text.group);
                lines.emplace_back();
            }
            lines[static_cast<std::size_t>(std::find(groups.begin(), groups.end(), text.group) -
                                           groups.begin())]
                .push_back(order[k]);
        }
        for (const std::vector<std::size_t>& members : lines) {
            std::vector<PlacedText> line;
            int rightmost = -1;
            for (std::size_t index : members) {
                PlacedText p = shows(index);
                const int n = static_cast<int>(p.characters.size());
                if (n <= 0) continue;
                const int nominal = std::max(Floor((texts[index].x + 4) * across), 0);
                p.column = rightmost < 0 ? nominal : std::max(nominal, rightmost + 2);
                rightmost = p.column + n - 1;
                line.push_back(std::move(p));
            }
            // Pushed back from the right edge, as far as the texts fit.
            int limit = room.columnCount;
            for (auto p = line.rbegin(); p != line.rend(); ++p) {
                const int n = static_cast<int>(p->characters.size());
                p->column = std::min(p->column, limit - n);
                limit = p->column - 1;
            }
            std::erase_if(line, [](const PlacedText& p) { return p.column < 0; });
            if (line.empty()) continue;
            for (int away = 0; away < room.rowCount * 2; ++away) {
                // The nominal row, then one below, one above, two below, ...
                const int row = nominalRow + (away + 1) / 2 * (away % 2 == 1 ? 1 : -1);
                const bool fits = std::all_of(line.begin(), line.end(), [&](const PlacedText& p) {
                    return placing.Fits(row, p.column, static_cast<int>(p.characters.size()));
                });
                if (!fits) continue;
                for (PlacedText& p : line) {
                    p.row = row;
                    take(std::move(p));
                }
                break;
            }
        }
        // Labels one by one, each near its place or not at all.
        for (std::size_t k = at; k < end; ++k) {
            const PictureText& text = texts[order[k]];
            if (text.flows) continue;
            PlacedText p = shows(order[k]);
            const int n = static_cast<int>(p.characters.size());
            if (n <= 0) continue;
            int row = nominalRow;
            int column = std::clamp(Floor((text.x + 4) * across), 0, room.columnCount - n);
            if (!placing.Nearest(row, column, n, kLabelRows, kLabelColumns)) continue;
            p.row = row;
            p.column = column;
            take(std::move(p));
        }
        closeLine();
        at = end;
    }
    // A window drawn taller covers the labels below it, as any window covers the chart; a
    // label on its moved frame stays (the frame is a drawing, the label may be the chart's
    // title right under it).
    const std::vector<WindowStretch> stretches = WindowStretches(texts, placed, room);
    if (!stretches.empty()) {
        const double rowPixels = room.pictureHeight / room.rowsDown;
        const double columnPixels = room.pictureWidth / room.columnsAcross;
        std::erase_if(placed, [&](const PlacedText& p) {
            if (texts[p.source].flows) return false;
            const double middle = (p.row + 0.5) * rowPixels;
            const double left = p.column * columnPixels;
            const double right =
                (p.column + static_cast<double>(p.characters.size())) * columnPixels;
            return std::any_of(stretches.begin(), stretches.end(), [&](const WindowStretch& w) {
                return middle > w.bottom && middle < w.linesEnd && right > w.left &&
                       left <= w.right;
            });
        });
    }
    return placed;
}

std::vector<WindowStretch> WindowStretches(std::span<const PictureText> texts,
                                           const std::vector<PlacedText>& placed,
                                           const TextRoom& room) {
    std::vector<WindowStretch> stretches;
    if (room.pictureHeight <= 0 || room.rowsDown <= 0) return stretches;
    const double rowPixels = room.pictureHeight / room.rowsDown;
    const auto rowStart = [&](int row) { return static_cast<int>(std::ceil(row * rowPixels)); };
    // The windows with placed lines, in the order of their first lines (top first).
    std::vector<int> groups;
    for (const PlacedText& p : placed) {
        const PictureText& t = texts[p.source];
        if (t.flows && t.windowRight >= t.windowLeft &&
            std::find(groups.begin(), groups.end(), t.group) == groups.end())
            groups.push_back(t.group);
    }
    for (int group : groups) {
        WindowStretch w;
        // Each line's glyphs start at the top of its row, or lower where the lines above
        // take the room; the rows after the last line start below its row.
        int lastRow = -1, source = 0, target = 0;
        for (const PlacedText& p : placed) {
            const PictureText& t = texts[p.source];
            if (!t.flows || t.group != group) continue;
            if (w.anchors.empty()) {
                w.left = t.windowLeft;
                w.top = t.windowTop;
                w.right = t.windowRight;
                w.bottom = t.windowBottom;
                w.layer = t.windowLayer;
                w.anchors.emplace_back(w.top, w.top);
                source = target = w.top;
            }
            if (t.y < source || t.y + 7 > w.bottom) continue;  // a text of a line already taken
            target = std::max({target + (t.y - source), rowStart(p.row)});
            source = t.y;
            w.anchors.emplace_back(source, target);
            source += 8;
            target += 8;
            w.anchors.emplace_back(source, target);
            lastRow = p.row;
        }
        if (lastRow < 0) continue;
        target = std::max(target, rowStart(lastRow + 1));
        w.linesEnd = target;
        w.anchors.emplace_back(source, target);
        w.newBottom = target + (w.bottom - source);
        w.anchors.emplace_back(w.bottom + 1, w.newBottom + 1);
        if (w.newBottom > w.bottom) stretches.push_back(std::move(w));
    }
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const WindowStretch& a, const WindowStretch& b) {
                         return a.layer != b.layer ? a.layer < b.layer : a.top < b.top;
                     });
    return stretches;
}

void StretchWindows(Picture& picture, const std::vector<WindowStretch>& stretches) {
    if (stretches.empty()) return;
    const Picture source = picture;
    const int rowBytes = RowBytes(picture.width);
    for (const WindowStretch& w : stretches) {
        const int left = std::max(w.left, 0), right = std::min(w.right, picture.width - 1);
        std::size_t segment = 0;
        for (int y = std::max(w.top, 0); y <= w.newBottom && y < picture.height; ++y) {
            while (segment + 2 < w.anchors.size() && w.anchors[segment + 1].second <= y) ++segment;
            const auto [fromSource, fromTarget] = w.anchors[segment];
            const auto [toSource, toTarget] = w.anchors[segment + 1];
            // Rows spread evenly over the segment; a segment of no source rows repeats the
            // row above it (the background of the line above).
            int from = fromSource - 1;
            if (toSource > fromSource && toTarget > fromTarget)
                from = fromSource +
                       (y - fromTarget) * (toSource - fromSource) / (toTarget - fromTarget);
            from = std::clamp(from, std::max(w.top, 0), std::min(w.bottom, picture.height - 1));
            std::uint8_t* row = picture.rows.data() + static_cast<std::size_t>(y) * rowBytes;
            for (int x = left; x <= right; ++x) {
                const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
                if (Lit(source.View(), x, from))
                    row[x / 8] |= mask;
                else
                    row[x / 8] &= static_cast<std::uint8_t>(~mask);
            }
        }
    }
}

Picture WithoutPlacedTexts(const PictureView& picture, std::span<const PictureText> texts,
                           const std::vector<PlacedText>& placed) {
    Picture result;
    result.width = picture.width;
    result.height = picture.height;
    result.rows.assign(
        picture.rows,
        picture.rows + static_cast<std::size_t>(RowBytes(picture.width)) * picture.height);
    for (const PlacedText& p : placed) {
        if (p.source >= texts.size()) continue;
        const PictureText& text = texts[p.source];
        for (std::size_t i = 0; i < text.text.size(); ++i) {
            const std::uint8_t look = i < text.looks.size() ? text.looks[i] : 0;
            const int rise = (look & kTextRaised) != 0 ? text.raisedBy : 0;
            Fill(result, text.x + 8 * static_cast<int>(i), text.y - rise, 8, 8,
                 (look & kTextInverted) != 0);
        }
    }
    return result;
}

}  // namespace terminal_graphics

}  // namespace console
