// Pictures through the terminal back-end on a pseudo-terminal of its own: the terminal's
// recorded answers are waiting in its input at start, the output is read back through
// libvterm (braille, the hint, the cells given back) and through the test's own sixel and
// kitty decoders.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/picture_decoders.h"
#include "e2e/pty_backend.h"

namespace picture_decoders = console::picture_decoders;

namespace {

struct TestPicture {
    int width, height;
    std::vector<std::uint8_t> rows;
    bool Lit(int x, int y) const {
        return (rows[static_cast<std::size_t>(y) * ((width + 7) / 8) + x / 8] &
                (0x80 >> (x % 8))) != 0;
    }
};

template <typename Rule>
TestPicture Make(int width, int height, Rule lit) {
    TestPicture p{width, height, std::vector<std::uint8_t>(((width + 7) / 8) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (lit(x, y)) {
                auto& byte = p.rows[y * ((width + 7) / 8) + x / 8];
                byte = static_cast<std::uint8_t>(byte | (0x80 >> (x % 8)));
            }
    return p;
}

// A frame, a circle and a diagonal on the 720 x 344 board.
TestPicture Board() {
    return Make(720, 344, [](int x, int y) {
        const int dx = x - 360, dy = y - 172;
        return x == 0 || y == 0 || x == 719 || y == 343 || x == 2 * y ||
               (dx * dx + dy * dy >= 9000 && dx * dx + dy * dy <= 9400);
    });
}

class TerminalPicture : public e2e::PtyBackendTest {
  protected:
    // Starts with the terminal's answers waiting and "Tekst" in the cells.
    void StartWith(std::string_view answers, int answerTimeoutMs = 200) {
        const std::string bytes = Start(answers, answerTimeoutMs);
        EXPECT_NE(bytes.find("\033[c"), std::string::npos) << "the terminal was not asked";
        console::WriteText("Tekst");
    }

    // A key wait with nothing typed ahead: everything due is presented (as the wait does
    // when no key is waiting), then the key typed is taken.
    std::string PresentAtKeyWait(std::uint8_t* key = nullptr) {
        Send("k");
        return WhileReading([&] {
            console::ShowNow();
            const std::uint8_t got = console::ReadRawKey();
            if (key != nullptr) *key = got;
        });
    }

    std::string Show(const TestPicture& picture) {
        console::ShowPicture(picture.rows.data(), picture.width, picture.height);
        return PresentAtKeyWait();
    }

    char32_t CharAt(int column, int row) {
        const VTermScreenCell cell = Cell(column, row);
        return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    }
    std::u32string Row(int row, int length) {
        std::u32string text;
        for (int column = 0; column < length; ++column) text += CharAt(column, row);
        return text;
    }
    int BrailleCells() {
        int count = 0;
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                if (CharAt(column, row) >= U'\u2800' && CharAt(column, row) <= U'\u28FF') ++count;
        return count;
    }

    // The one image of kind start ... end in the bytes.
    static std::string Image(const std::string& bytes, std::string_view start,
                             std::string_view end) {
        const std::size_t from = bytes.find(start);
        if (from == std::string::npos) return {};
        const std::size_t to = bytes.rfind(end);
        if (to == std::string::npos || to < from) return {};
        return bytes.substr(from, to + end.size() - from);
    }

    static void ExpectPixels(const picture_decoders::Pixels& got, const TestPicture& want) {
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                ASSERT_EQ(got.At(x, y), want.Lit(x, y)) << x << ", " << y;
    }
};

TEST_F(TerminalPicture, BrailleWhereTheTerminalOnlyAnswersDeviceAttributes) {
    StartWith("\033[?1;2c");
    PresentAtKeyWait();
    EXPECT_EQ(Row(0, 5), U"Tekst");
    // 4 x 8 pixels: (0,0) and (1,1) in the first character, the bottom pair of the second.
    const TestPicture small = Make(4, 8, [](int x, int y) {
        return (x == 0 && y == 0) || (x == 1 && y == 1) || (x >= 2 && y == 7);
    });
    Show(small);
    EXPECT_EQ(CharAt(0, 0), U'\u2811');  // 0x01 + 0x10
    EXPECT_EQ(CharAt(1, 0), U'\u2800');
    EXPECT_EQ(CharAt(0, 1), U'\u2800');
    EXPECT_EQ(CharAt(1, 1), U'\u28C0');     // 0x40 + 0x80
    EXPECT_EQ(CharAt(2, 0), U' ');          // the text is gone
    EXPECT_EQ(Row(24, 10), U"          ");  // full size: no hint
    EXPECT_EQ(PresentAtKeyWait(), "");      // nothing new, nothing sent

    console::HidePicture();
    PresentAtKeyWait();
    EXPECT_EQ(Row(0, 5), U"Tekst");
    EXPECT_EQ(BrailleCells(), 0);
}

TEST_F(TerminalPicture, ABoardTooLargeForTheWindowIsReducedWithAHint) {
    StartWith("\033[?1;2c");
    PresentAtKeyWait();
    Show(Board());
    const std::u32string hint = U"Formindsket billede: forstør vinduet, eller brug en terminal";
    EXPECT_EQ(Row(24, static_cast<int>(hint.size())), hint);
    // 80 x 24 characters of braille; the frame lights every character of the edges.
    EXPECT_EQ(BrailleCells(), 80 * 24);
    EXPECT_NE(CharAt(0, 0), U'\u2800');
    EXPECT_NE(CharAt(79, 23), U'\u2800');
    EXPECT_EQ((CharAt(79, 23) - U'\u2800') & 0x80, 0x80u);  // pixel (719, 343): the last dot
    // A smaller picture leaves nothing of the larger one, the hint included.
    Show(Make(4, 8, [](int, int) { return true; }));
    EXPECT_EQ(BrailleCells(), 4);
    EXPECT_EQ(Row(24, 5), U"     ");
    console::HidePicture();
    PresentAtKeyWait();
    EXPECT_EQ(BrailleCells(), 0);
    EXPECT_EQ(Row(24, 5), U"     ");
}

TEST_F(TerminalPicture, SixelWhereTheTerminalAnswersWithAttribute4) {
    // The answers of xterm -ti vt340 with cells of 10 x 20 pixels (800 x 480 above the bottom
    // row) to both rounds of questions: the second asks for the largest sixel image.
    constexpr std::string_view kAttributes = "\033[?63;1;2;4;6;9;15;16;22;28c";
    StartWith(std::string(kAttributes) + "\033[6;20;10t\033[4;500;800t" + std::string(kAttributes));
    EXPECT_NE(PresentAtKeyWait().find("\033[16t\033[14t\033[?2;1S\033[c"), std::string::npos);
    const TestPicture board = Board();
    const std::string bytes = Show(board);
    EXPECT_NE(bytes.find("\0337\033[1;1H\033P"), std::string::npos);  // at the top left
    const std::string sixel = Image(bytes, "\033P", "\033\\");
    picture_decoders::Pixels got;
    std::string why;
    ASSERT_TRUE(picture_decoders::DecodeSixel(sixel, got, why)) << why;
    ExpectPixels(got, board);
    EXPECT_EQ(BrailleCells(), 0);
    EXPECT_EQ(CharAt(0, 0), U' ');  // the text is gone under the picture
    // An image of another size: the screen is cleared first, so nothing of the old one is
    // left. 64 x 48 square pixels take 800 x 480 at 10:10.
    const TestPicture small = Make(64, 48, [](int x, int y) { return x == y; });
    const std::string smaller = Show(small);
    EXPECT_LT(smaller.find("\033[2J"), smaller.find("\033P"));
    ASSERT_TRUE(picture_decoders::DecodeSixel(Image(smaller, "\033P", "\033\\"), got, why)) << why;
    ExpectPixels(got, Make(640, 480, [&](int x, int y) { return small.Lit(x / 10, y / 10); }));
    EXPECT_EQ(PresentAtKeyWait(), "");  // no new picture: nothing sent
    // A picture that differs in a few pixels: only the cells over them are painted again.
    picture_decoders::Canvas canvas{10, 20, {}};
    ASSERT_TRUE(picture_decoders::ApplyOutput(smaller, canvas, why)) << why;
    const TestPicture changed =
        Make(64, 48, [&](int x, int y) { return x == y || (x == 40 && y == 5); });
    const std::string part = Show(changed);
    EXPECT_EQ(part.find("\033[2J"), std::string::npos);
    EXPECT_LT(part.size(), 200u);
    ASSERT_TRUE(picture_decoders::ApplyOutput(part, canvas, why)) << why;
    ExpectPixels(canvas.pixels,
                 Make(640, 480, [&](int x, int y) { return changed.Lit(x / 10, y / 10); }));
    // Leaving: the screen is cleared (which takes sixel images off) and the cells come back.
    console::HidePicture();
    const std::string back = PresentAtKeyWait();
    EXPECT_NE(back.find("\033[2J"), std::string::npos);
    EXPECT_EQ(Row(0, 5), U"Tekst");
}

TEST_F(TerminalPicture, KittyIsPreferredAndDeletedWhenLeaving) {
    StartWith("\033[?62;4c\033_Gi=31;OK\033\\\033[6;20;10t\033[?62;4c");
    PresentAtKeyWait();
    const TestPicture board = Board();
    const std::string bytes = Show(board);
    EXPECT_EQ(bytes.find("\033P"), std::string::npos);  // no sixel
    EXPECT_EQ(bytes.find("\033[?1016h"), std::string::npos);  // not told it has mouse pixels
    const std::string kitty = Image(bytes, "\033_Ga=T", "\033\\");
    picture_decoders::Pixels got;
    std::string why;
    ASSERT_TRUE(picture_decoders::DecodeKitty(kitty, got, why)) << why;
    ExpectPixels(got, board);
    // A new picture of the same size: only the part that changed goes out, into the image
    // shown.
    picture_decoders::Canvas canvas{10, 20, {}};
    ASSERT_TRUE(picture_decoders::ApplyOutput(bytes, canvas, why)) << why;
    const TestPicture other = Make(720, 344, [&](int x, int y) {
        return board.Lit(x, y) != (x >= 400 && x < 408 && y >= 200 && y < 208);
    });
    const std::string next = Show(other);
    EXPECT_EQ(next.find("\033_Ga=T"), std::string::npos);
    EXPECT_EQ(next.find("\033_Ga=d"), std::string::npos);
    EXPECT_LT(next.size(), 400u);
    ASSERT_TRUE(picture_decoders::ApplyOutput(next, canvas, why)) << why;
    ExpectPixels(canvas.pixels, other);
    console::HidePicture();
    const std::string back = PresentAtKeyWait();
    EXPECT_NE(back.find("\033_Ga=d,d=A"), std::string::npos);
    EXPECT_EQ(Row(0, 5), U"Tekst");
}

// Over an image, where the terminal has them, mouse reports come in pixels: a click tells the
// picture's pixel exactly, where a cell of 20 pixel rows covers two or three of its 8-pixel
// text rows. Elsewhere they come in cells again.
TEST_F(TerminalPicture, OverAnImageTheMouseReportsInPixels) {
    StartWith("\033[?62;4c\033[?1016;2$y\033_Gi=31;OK\033\\\033[6;20;10t\033[?62;4c");
    PresentAtKeyWait();
    EXPECT_NE(Show(Board()).find("\033[?1016h"), std::string::npos);
    const auto click = [&](std::string_view report) {
        Send(report);
        std::uint8_t first = 1, second = 0;
        console::MouseEvent mouse;
        WhileReading([&] {
            first = console::ReadRawKey();
            second = console::ReadRawKey();
            mouse = console::LastEvent().mouse;
        });
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, console::kEventScanCode);
        return mouse;
    };
    // The board at 1:1 in cells of 10 x 20: pixel (130, 37) lies in cell (14, 2).
    console::MouseEvent mouse = click("\033[<0;130;37M");
    EXPECT_EQ(std::make_pair(mouse.column, mouse.row), std::make_pair(14, 2));
    EXPECT_EQ(std::make_pair(mouse.pixelX, mouse.pixelY), std::make_pair(130, 37));
    console::HidePicture();
    EXPECT_NE(PresentAtKeyWait().find("\033[?1016l"), std::string::npos);
    mouse = click("\033[<0;13;2M");
    EXPECT_EQ(std::make_pair(mouse.column, mouse.row), std::make_pair(13, 2));
}

TEST_F(TerminalPicture, KeysTypedAmongTheAnswersReachTheKeyReaderAndAnswersNever) {
    // Keys typed before the answers came (F1 and q), the first answer, a late kitty answer
    // before another key, and the second round's attributes split in two.
    StartWith("\033OPq\033[?62;c");
    Send("\033_Gi=31;OK\033\\z\033[?6");
    std::uint8_t key = 0;
    WhileReading([&] { key = console::ReadRawKey(); });
    EXPECT_EQ(key, 0);
    WhileReading([&] { key = console::ReadRawKey(); });
    EXPECT_EQ(key, 59);
    WhileReading([&] { key = console::ReadRawKey(); });
    EXPECT_EQ(key, 'q');
    WhileReading([&] { key = console::ReadRawKey(); });
    EXPECT_EQ(key, 'z');
    Send("2;c!");
    WhileReading([&] { key = console::ReadRawKey(); });
    EXPECT_EQ(key, '!');
    // Kitty answered, but without a cell size the picture is braille.
    const std::string bytes = Show(Make(16, 16, [](int x, int) { return x == 3; }));
    EXPECT_EQ(bytes.find("\033_Ga=T"), std::string::npos);
    EXPECT_EQ(CharAt(1, 0), U'\u28B8');  // x = 3: the right column, dots 0x08 0x10 0x20 0x80
}

// A wait for answers that would outlast the test: only the graph screen and the end wait on
// it, and only until the answers are in.
constexpr int kLongerThanTheTest = 24 * 3600 * 1000;

TEST_F(TerminalPicture, TheFirstScreenDoesNotWaitForTheAnswers) {
    const std::string start = Start("", kLongerThanTheTest);
    EXPECT_NE(start.find("\033[c"), std::string::npos);
    EXPECT_EQ(start.find("\033_G"), std::string::npos);  // before an answer, nothing else
    console::WriteText("Tekst");
    const std::string first = PresentAtKeyWait();
    EXPECT_LT(first.find("\033[H\033[2J"), first.find("Tekst")) << "the first screen wipes all";
    EXPECT_EQ(Row(0, 5), U"Tekst");
    // The first answer comes late, with a key: the second round goes out.
    Send("\033[?62;c");
    std::uint8_t key = 0;
    const std::string asked = PresentAtKeyWait(&key);
    EXPECT_EQ(key, 'k');
    EXPECT_NE(asked.find("\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\\033[16t\033[14t\033[c"),
              std::string::npos);
    // Its answers are due when the graph screen opens: they are taken before the picture's kind
    // is chosen. (The key typed with them comes before the picture is sent.)
    Send("\033_Gi=31;OK\033\\\033[6;20;10t\033[4;500;800t\033[?62;c");
    const std::string picture = Show(Board()) + PresentAtKeyWait();
    EXPECT_NE(picture.find("\033_Ga=T"), std::string::npos);
}

TEST_F(TerminalPicture, AnswersDueAtTheEndAreTakenNotLeftForTheShell) {
    Start("", kLongerThanTheTest);
    Send("\033[?1;2c");
    WhileReading([] { console::CloseConsole(); });
    started_ = false;
    int unread = -1;
    ASSERT_EQ(::ioctl(slave_, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);
}

TEST_F(TerminalPicture, ATerminalThatAnswersNothingGetsBraille) {
    StartWith("", 0);  // the wait for answers ends at once: none come
    const std::string bytes = Show(Make(8, 4, [](int, int) { return true; }));
    EXPECT_EQ(bytes.find("\033P"), std::string::npos);
    EXPECT_EQ(Row(0, 4), U"\u28FF\u28FF\u28FF\u28FF");
}

}  // namespace
