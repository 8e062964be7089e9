/*
 * Checks the printer streams of DumpStream by printing them back. A random Picture goes through
 * View into DumpStream; Mp140Lines or Mp180Lines strips the printer's framing by way of a Reader,
 * and FromPortrait or FromLandscape rebuilds a picture from the lines, which must equal the first
 * one byte for byte. Since a round trip could hide a mistake shared by both sides, further tests
 * pin exact bytes and lengths for chosen pictures, the doubling of byte 03, and the input that
 * must give an empty stream.
 */
#include "graphs/graph_hardcopy.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace graphs {

namespace {

// A picture of packed rows, top row first.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> rows;
    // The picture starts all clear. Rows are w / 8 bytes with no padding, so the width has to be a
    // multiple of 8.
    Picture(int w, int h) : width(w), height(h), rows(static_cast<std::size_t>(w / 8) * h) {}
    // The leftmost pixel of a byte is its highest bit: x = 9 is bit 6 of byte 1.
    bool Get(int x, int r) const { return (rows[r * (width / 8) + x / 8] >> (7 - x % 8)) & 1; }
    void Set(int x, int r, bool on) {
        auto& b = rows[r * (width / 8) + x / 8];
        const auto mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
        b = static_cast<std::uint8_t>(on ? b | mask : b & ~mask);
    }
    // The view only points into rows, so the picture must outlive it and rows must not be resized
    // meanwhile.
    DumpPicture View() const { return {rows.data(), width, height}; }
};

Picture RandomPicture(int w, int h, unsigned seed) {
    Picture p(w, h);
    // With a fixed seed a failing picture comes back the same in every run.
    std::mt19937 random(seed);
    for (auto& b : p.rows) b = static_cast<std::uint8_t>(random());
    return p;
}

// Reads the stream back as a printer would; every line's layout is checked on the way.
struct Reader {
    // A reference, so the stream must be a named string that outlives the reader; a temporary from
    // DumpStream would be gone after the declaration.
    const std::string& s;
    std::size_t at = 0;
    bool failed = false;
    std::uint8_t Byte() {
        // Reading past the end gives 0 and sets failed, which ends the loop in Mp180Lines when a
        // stream lacks its end mark.
        if (at >= s.size()) {
            failed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(s[at++]);
    }
    bool Expect(std::string_view bytes) {
        // On a mismatch the position stays where it was, so the checks that follow report from the
        // same place.
        if (s.compare(at, bytes.size(), bytes) != 0) return failed = true, false;
        at += bytes.size();
        return true;
    }
    bool At(std::string_view bytes) const { return s.compare(at, bytes.size(), bytes) == 0; }
};

// MP140: ESC S nnnn, then exactly nnnn graphics bytes, then CR LF.
std::vector<std::string> Mp140Lines(Reader& in) {
    std::vector<std::string> lines;
    // The literal is split before the E because a hex escape takes in every hex digit that follows
    // it, and E is one. The c of the closing sequence is split off for the same reason.
    EXPECT_TRUE(
        in.Expect("\x1bT16\x1b>\x1b"
                  "E\r\n"));
    while (in.At("\x1bS")) {
        in.Expect("\x1bS");
        // The data is cut out by its four-digit count and not by looking for CR LF, since graphics
        // bytes can take those values too.
        const int n = std::stoi(in.s.substr(in.at, 4));
        in.at += 4;
        lines.push_back(in.s.substr(in.at, static_cast<std::size_t>(n)));
        in.at += static_cast<std::size_t>(n);
        EXPECT_TRUE(in.Expect("\r\n"));
    }
    EXPECT_TRUE(
        in.Expect("\x1b"
                  "c1\r\n"));
    EXPECT_EQ(in.at, in.s.size());
    return lines;
}

// MP180: graphics bytes with 03 doubled, each line ended by 03 0E, the stream by 03 02.
std::vector<std::string> Mp180Lines(Reader& in, std::string_view start, std::string_view end) {
    std::vector<std::string> lines;
    EXPECT_TRUE(in.Expect(start));
    std::string line;
    while (!in.failed) {
        const std::uint8_t b = in.Byte();
        if (b != 0x03) {
            line += static_cast<char>(b);
            continue;
        }
        // The byte after 03 decides: 03 03 is one data byte 03, 03 0E closes a line, 03 02 closes
        // the stream.
        const std::uint8_t next = in.Byte();
        if (next == 0x03) {
            line += '\x03';
        } else if (next == 0x0E) {
            lines.push_back(line);
            line.clear();
        } else {
            EXPECT_EQ(next, 0x02);
            // The end mark may only follow a closed line, so no data can be left over here.
            EXPECT_TRUE(line.empty());
            break;
        }
    }
    EXPECT_TRUE(in.Expect(end));
    EXPECT_EQ(in.at, in.s.size());
    return lines;
}

// Portrait lines: the rightmost byte column first; after the margin, each row's byte from the
// top row down, repeated.
Picture FromPortrait(const std::vector<std::string>& lines, int w, int h, int margin, int repeat) {
    Picture p(w, h);
    EXPECT_EQ(static_cast<int>(lines.size()), w / 8);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        // For example 40 + 2 * 344 = 728 bytes on the MP140 with the larger screen.
        EXPECT_EQ(static_cast<int>(line.size()), margin + repeat * h);
        for (int i = 0; i < margin; ++i) EXPECT_EQ(line[static_cast<std::size_t>(i)], '\0');
        const int column = w / 8 - 1 - static_cast<int>(k);
        for (int r = 0; r < h; ++r) {
            const auto b =
                static_cast<std::uint8_t>(line[static_cast<std::size_t>(margin + repeat * r)]);
            for (int i = 1; i < repeat; ++i)
                EXPECT_EQ(static_cast<std::uint8_t>(
                              line[static_cast<std::size_t>(margin + repeat * r + i)]),
                          b);
            // Within the byte the highest bit is the left pixel, as in Picture, so portrait bytes
            // are screen bytes unchanged.
            for (int bit = 0; bit < 8; ++bit) p.Set(column * 8 + bit, r, (b >> (7 - bit)) & 1);
        }
    }
    return p;
}

// Landscape lines: bands of 8 rows from the top; bit b of a band byte is the band's row b.
Picture FromLandscape(const std::vector<std::string>& lines, int w, int h, int margin) {
    Picture p(w, h);
    EXPECT_EQ(static_cast<int>(lines.size()), h / 8);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        EXPECT_EQ(static_cast<int>(line.size()), margin + w);
        for (int i = 0; i < margin; ++i) EXPECT_EQ(line[static_cast<std::size_t>(i)], '\0');
        for (int x = 0; x < w; ++x) {
            const auto b = static_cast<std::uint8_t>(line[static_cast<std::size_t>(margin + x)]);
            // Here the lowest bit is the top row of the band, the reverse of the portrait order.
            for (int bit = 0; bit < 8; ++bit)
                p.Set(x, static_cast<int>(k) * 8 + bit, (b >> bit) & 1);
        }
    }
    return p;
}

struct Board {
    int width, height;
    // Worked for 720 by 344 with maxX = 719 and maxY = 343: 80 / 2 = 40, 49 / 2 + 1 = 25, 123 / 2
    // = 61 and 241 / 2 + 1 = 121. The divisions drop the remainder.
    int portrait140Margin, landscape140Margin, portrait180Margin, landscape180Margin;
};
// Margins: (768 - 2H) / 2, (768 - maxX) / 2 + 1, (1152 - 3 maxY) / 2, (960 - maxX) / 2 + 1.
constexpr Board kBoards[] = {{720, 344, 40, 25, 61, 121}, {560, 256, 128, 105, 193, 201}};

}  // namespace

TEST(GraphHardcopy, EveryLayoutCarriesTheWholeScreen) {
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.width);
        const Picture picture = RandomPicture(board.width, board.height, 5);
        const DumpPicture view = picture.View();
        {
            const std::string s = DumpStream(kMp140Portrait, view);
            Reader in{s};
            const Picture back =
                FromPortrait(Mp140Lines(in), board.width, board.height, board.portrait140Margin, 2);
            EXPECT_EQ(back.rows, picture.rows);
        }
        {
            const std::string s = DumpStream(kMp140Landscape, view);
            Reader in{s};
            const Picture back =
                FromLandscape(Mp140Lines(in), board.width, board.height, board.landscape140Margin);
            EXPECT_EQ(back.rows, picture.rows);
        }
        {
            const std::string s = DumpStream(kMp180Portrait, view);
            Reader in{s};
            // The start string ends in a 03 of its own. It has to be consumed as part of that
            // string, before 03 is read as a mark.
            const Picture back =
                FromPortrait(Mp180Lines(in, "\x1b-\x1b#A\x1c\x1bR\x03", "\x1b\x18\r\n"),
                             board.width, board.height, board.portrait180Margin, 3);
            EXPECT_EQ(back.rows, picture.rows);
        }
        {
            const std::string s = DumpStream(kMp180Landscape, view);
            Reader in{s};
            const Picture back =
                FromLandscape(Mp180Lines(in, "\x1b-\x1b#A\x1e\x1bR\x03", "\x1b\x18"), board.width,
                              board.height, board.landscape180Margin);
            EXPECT_EQ(back.rows, picture.rows);
        }
    }
}

TEST(GraphHardcopy, FirstLinesAndLengthsOfTheTwoBoards) {
    Picture big(720, 344);
    big.Set(719, 0, true);  // top right pixel: the first portrait line's first graphics byte
    const std::string portrait = DumpStream(kMp140Portrait, big.View());
    const std::string head =
        "\x1bT16\x1b>\x1b"
        "E\r\n";
    ASSERT_EQ(portrait.substr(0, head.size()), head);
    // 0728 is the margin 40 plus two bytes for each of 344 rows. Pixel 719 is the lowest bit of
    // its byte, so the top row gives 01 twice and 686 zeros remain.
    std::string first = "\x1bS0728" + std::string(40, '\0') + "\x01\x01";
    first += std::string(686, '\0') + "\r\n";
    EXPECT_EQ(portrait.substr(head.size(), first.size()), first);
    // 720 / 8 = 90 lines, each with 6 bytes of ESC S and count, 728 of data and CR LF; the closing
    // ESC c 1 CR LF adds 5.
    EXPECT_EQ(portrait.size(), head.size() + 90 * (6 + 728 + 2) + 5);

    Picture small(560, 256);
    const std::string landscape = DumpStream(kMp140Landscape, small.View());
    const std::string line = "\x1bS0665" + std::string(105, '\0') + std::string(560, '\0') + "\r\n";
    std::string expected = head;
    for (int i = 0; i < 32; ++i) expected += line;
    expected +=
        "\x1b"
        "c1\r\n";
    EXPECT_EQ(landscape, expected);
}

TEST(GraphHardcopy, AnEmptyScreenInMp180LandscapeStillPrintsEveryBand) {
    Picture empty(720, 344);
    std::string expected = "\x1b-\x1b#A\x1e\x1bR\x03";
    // 344 / 8 = 43 bands, each with its margin of 121 and all 720 columns: blank bands are neither
    // skipped nor shortened.
    for (int band = 0; band < 43; ++band) expected += std::string(121 + 720, '\0') + "\x03\x0e";
    expected += "\x03\x02\x1b\x18";
    EXPECT_EQ(DumpStream(kMp180Landscape, empty.View()), expected);
}

TEST(GraphHardcopy, OnlyTheMp180DoublesTheByte03) {
    Picture p(560, 256);
    p.Set(6, 0, true);  // top row, pixels 6 and 7: screen byte 03
    p.Set(7, 0, true);
    const std::string mp140 = DumpStream(kMp140Portrait, p.View());
    const std::string mp180 = DumpStream(kMp180Portrait, p.View());
    // The leftmost byte column is the last portrait line; its top row comes first.
    const std::size_t line140 = mp140.size() - 5 - (6 + 640 + 2);
    EXPECT_EQ(mp140.substr(line140 + 6 + 128, 3), std::string("\x03\x03\0", 3));
    const std::size_t tail180 = mp180.size() - 6;
    // The top row's byte 03 is printed three times and each copy is doubled, hence 3 extra bytes;
    // the last 2 are the line's 03 0E.
    const std::size_t line180 = tail180 - (193 + 3 * 256 + 3 + 2);  // three bytes grew by one
    EXPECT_EQ(mp180.substr(line180 + 193, 7), std::string("\x03\x03\x03\x03\x03\x03\0", 7));
}

TEST(GraphHardcopy, RefusesWhatIsNoScreen) {
    Picture p(560, 256);
    EXPECT_TRUE(DumpStream(0, p.View()).empty());
    EXPECT_TRUE(DumpStream(5, p.View()).empty());
    EXPECT_TRUE(DumpStream(1, {nullptr, 560, 256}).empty());
    // A width of 561 does not divide into whole bytes.
    EXPECT_TRUE(DumpStream(1, {p.rows.data(), 561, 256}).empty());
    // Larger than the largest screen, the margins would be negative.
    const Picture tall(720, 400), wide(800, 344);
    // Every layout refuses both pictures, also where the margin would still fit: 800 columns in
    // MP180 landscape would leave (960 - 799) / 2 + 1 = 81.
    for (int layout = 1; layout <= 4; ++layout) {
        EXPECT_TRUE(DumpStream(layout, tall.View()).empty()) << layout;
        EXPECT_TRUE(DumpStream(layout, wide.View()).empty()) << layout;
    }
}

}  // namespace graphs
