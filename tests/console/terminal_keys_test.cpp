// The terminal back-end's decoding of terminal bytes into PC keys.
#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace console {

namespace {

using terminal_console::DecodeKeys;
using terminal_console::FlushKeys;
using terminal_console::KeyDecoder;

// Keys written as text: "c" for character c (a number for others), "#n" for scan code n.
std::string Describe(const std::vector<RawKey>& keys) {
    std::string text;
    for (const RawKey& key : keys) {
        if (!text.empty()) text += ' ';
        if (key.character == 0)
            text += "#" + std::to_string(key.scanCode);
        else if (key.character > 32 && key.character < 127)
            text += static_cast<char>(key.character);
        else
            text += std::to_string(key.character);
    }
    return text;
}

std::string Decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    DecodeKeys(decoder, bytes, keys);
    FlushKeys(decoder, keys);
    return Describe(keys);
}

struct Case {
    const char* bytes;
    const char* keys;
};

TEST(KeyDecoder, TurnsTerminalKeysIntoPcKeys) {
    const Case cases[] = {
        // ordinary and control keys
        {"aZ5", "a Z 5"},
        {"\r\t", "13 9"},
        {"\x7f\x08", "8 8"},
        {"\x03\x13\x11\x1a", "3 19 17 26"},
        {"\x00", ""},
        // Danish letters as code page 865; characters it has not are dropped
        {"\xc3\xa6\xc3\xb8\xc3\xa5\xc3\x86\xc3\x98\xc3\x85", "145 155 134 146 157 143"},
        {"\xe2\x82\xac\xe2\x98\xba"
         "b",
         "b"},
        {"\xe2\x94\x80", "196"},
        // function keys, F1..F10 also with Shift and Ctrl
        {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~", "#59 #62 #63 #68 #133 #134"},
        {"\x1b[11~\x1b[[A\x1b[[E", "#59 #59 #63"},
        {"\x1b[1;2P\x1b[21;2~\x1b[1;6P", "#84 #93 #94"},
        {"\x1b[1;5P\x1b[21;5~", "#94 #103"},
        // the cursor block
        {"\x1b[A\x1b[B\x1b[D\x1b[C\x1bOA\x1bOD", "#72 #80 #75 #77 #72 #75"},
        {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF", "#71 #79 #71 #79 #71 #79 #71 #79"},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "#73 #81 #82 #83"},
        {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[6;5~", "#115 #116 #119 #117 #118"},
        {"\x1bOd\x1bOc", "#115 #116"},
        {"\x1b[1;2A\x1b[1;2D", "#72 #75"},
        // Alt, Meta and the combinations nobody uses give no key: Shift-Tab, Ctrl-PgUp,
        // Ctrl-Up, Ctrl-Down, Ctrl-Ins, Ctrl-Del, F11 and F12 with a modifier, rxvt's Ctrl-Up
        {"\x1b[1;3P\x1b[21;3~\x1b[1;3B\x1b[5;3~\x1b[1;7P\x1b[1;9A\x1b[3;4~", ""},
        {"\x1b[Z\x1b[5;5~\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~\x1bOa", ""},
        {"\x1b[23;2~\x1b[24;5~\x1b[23;3~", ""},
        // xterm's and kitty's Alt-w and Alt-E (modifyOtherKeys, CSI u)
        {"\x1b[27;3;119~\x1b[119;3u\x1b[27;4;69~", ""},
        // Esc before an ordinary key is the Esc key and then that key: Alt-x, Alt-Q and
        // Alt-digits as terminals send them, Esc typed before a digit, Esc twice
        {"\x1bx\x1bQ\x1b"
         "5\x1b"
         "0\x1b-\x1b\xc3\xa6",
         "27 x 27 Q 27 5 27 0 27 - 27 145"},
        {"\x1b\x1b[A", "27 #72"},
        {"\x1b\x1b", "27 27"},
        {"\x1b\r\x1b\x01\x1b\x7f", "27 13 27 1 27 8"},
        // keys after keys
        {"\x1b[A\x1b[Bx", "#72 #80 x"},
        // unknown and private sequences mean nothing
        {"\x1b[99~\x1b[?1;2c\x1b[<0;3;4Q\x1b[201~q", "q"},
        // broken sequences are dropped up to the byte that broke them
        {"\x1b[1;\x01x", "1 x"},
        {"\x1b[12\xc3\xa6", "145"},
        // malformed UTF-8 is dropped byte by byte
        {"\xff\xfe"
         "a\x80"
         "b\xc3"
         "c\xc0\xaf\xed\xa0\x80\xf5\x80\x80\x80"
         "d",
         "a b c d"},
        // a lone Esc, and an unfinished sequence at the end
        {"\x1b", "27"},
        {"\x1b[1;", ""},
        {"\x1bO", "27 O"},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes[0] == 0 ? std::string(1, '\0') : std::string(c.bytes);
        EXPECT_EQ(Decode(bytes), c.keys) << "bytes: " << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceSplitAcrossReads) {
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    EXPECT_TRUE(DecodeKeys(decoder, "\x1b", keys));
    EXPECT_TRUE(DecodeKeys(decoder, "[1;5", keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(DecodeKeys(decoder, "C\xc3", keys));
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_FALSE(DecodeKeys(decoder, "\xa5", keys));
    EXPECT_EQ(Describe(keys), "#116 134");
}

TEST(KeyDecoder, DropsAnEndlessSequenceWithoutGrowing) {
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    DecodeKeys(decoder, "\x1b[", keys);
    for (int i = 0; i < 1000; ++i) DecodeKeys(decoder, "1;", keys);
    EXPECT_LT(decoder.pending.size(), 100u);
    DecodeKeys(decoder, "2Ax", keys);
    EXPECT_EQ(Describe(keys), "x");
}

TEST(KeyDecoder, RandomBytesGiveKeysButNeverTheCtrlBreakPair) {
    std::mt19937 random(865);
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 16, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        if (round % 7 == 0) bytes = "\x1b[" + bytes;
        DecodeKeys(decoder, bytes, keys);
        if (round % 13 == 0) FlushKeys(decoder, keys);
        ASSERT_LT(decoder.pending.size(), 100u);
    }
    FlushKeys(decoder, keys);
    EXPECT_TRUE(decoder.pending.empty());
    EXPECT_FALSE(keys.empty());
    for (const RawKey& key : keys) EXPECT_FALSE(key.character == 0 && key.scanCode == 0);
}

// The events decoded, as text: "press0 3,4", "up 1,1", "drag2 5,6 shift", "paste[a\tb]".
std::string DescribeEvents(const KeyDecoder& decoder) {
    using console::MouseAction;
    std::string text;
    for (const console::InputEvent& event : decoder.events) {
        if (!text.empty()) text += ' ';
        if (event.kind == console::InputEvent::Kind::kPaste) {
            text += "paste[" + event.paste + "]";
            continue;
        }
        const console::MouseEvent& m = event.mouse;
        constexpr const char* kActions[] = {"press", "release", "drag", "up", "down"};
        text += kActions[static_cast<int>(m.action)];
        if (m.action != MouseAction::kWheelUp && m.action != MouseAction::kWheelDown)
            text += std::to_string(m.button);
        text += " " + std::to_string(m.column) + "," + std::to_string(m.row);
        if (m.shift) text += " shift";
        if (m.alt) text += " alt";
        if (m.ctrl) text += " ctrl";
    }
    return text;
}

struct EventCase {
    const char* bytes;
    const char* events;
    const char* keys;  // besides the event keys
};

// Decodes the bytes in pieces of the given size; every event has its key, in place.
void ExpectEvents(const EventCase& c, std::size_t piece) {
    const std::string bytes = c.bytes;
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        DecodeKeys(decoder, std::string_view(bytes).substr(at, piece), keys);
    FlushKeys(decoder, keys);
    std::vector<RawKey> others;
    std::size_t eventKeys = 0;
    for (const RawKey& key : keys) {
        if (key.character == 0 && key.scanCode == console::kEventScanCode)
            ++eventKeys;
        else
            others.push_back(key);
    }
    const std::string where = "bytes: " + testing::PrintToString(bytes) +
                              " in pieces of " + std::to_string(piece);
    EXPECT_EQ(DescribeEvents(decoder), c.events) << where;
    EXPECT_EQ(eventKeys, decoder.events.size()) << where;
    EXPECT_EQ(Describe(others), c.keys) << where;
}

TEST(KeyDecoder, MouseReportsBecomeEventsAndBrokenOnesNothing) {
    const EventCase cases[] = {
        // the SGR form: presses, releases, drags, the wheel, modifiers
        {"\x1b[<0;3;4M\x1b[<0;3;4m", "press0 3,4 release0 3,4", ""},
        {"\x1b[<2;80;25Mx", "press2 80,25", "x"},
        {"\x1b[<32;5;6M\x1b[<34;7;6M", "drag0 5,6 drag2 7,6", ""},
        {"\x1b[<64;10;2M\x1b[<65;10;3M", "up 10,2 down 10,3", ""},
        {"\x1b[<4;7;8M\x1b[<8;7;8M\x1b[<16;7;8M", "press0 7,8 shift press0 7,8 alt press0 7,8 ctrl", ""},
        // the old form (a terminal without the SGR form): 32 + code, column, row
        {"\x1b[M !\"\x1b[M#!\"a", "press0 1,2 release0 1,2", "a"},
        {"\x1b[M \xff\xfe", "press0 223,222", ""},
        // what the program takes no notice of: motion without a button, sideways wheels,
        // buttons 8 and up
        {"\x1b[<35;5;6M\x1b[<66;1;1M\x1b[<128;1;1M", "", ""},
        // malformed: too few or many numbers, empty ones, cells outside any screen
        {"\x1b[<0;3Mq", "", "q"},
        {"\x1b[<;3;4M\x1b[<0;;4M\x1b[<0;3;4;5M\x1b[<0;0;4M\x1b[<0;3;0M", "", ""},
        {"\x1b[<0;99999999999;4M\x1b[<0;3;4:5M\x1b[<=0;3;4M", "", ""},
        // cut off: at the end, or by another sequence
        {"\x1b[<0;3;", "", ""},
        {"\x1b[<0;3\x1b[A", "", "#72"},
        {"\x1b[M !", "", ""},
    };
    for (const EventCase& c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}})
            ExpectEvents(c, piece);
}

// Reports in pixels (0-based) tell the cell from the cell size and keep the pixel.
TEST(KeyDecoder, MouseReportsInPixelsTellTheirCellAndPixel) {
    KeyDecoder decoder;
    decoder.pixelCellWidth = 9;
    decoder.pixelCellHeight = 20;
    std::vector<RawKey> keys;
    DecodeKeys(decoder, "\x1b[<0;0;0M\x1b[<0;130;39m\x1b[<64;719;40M", keys);
    EXPECT_EQ(DescribeEvents(decoder), "press0 1,1 release0 15,2 up 80,3");
    ASSERT_EQ(decoder.events.size(), 3u);
    const console::MouseEvent& first = decoder.events[0].mouse;
    const console::MouseEvent& second = decoder.events[1].mouse;
    EXPECT_EQ(std::make_pair(first.pointX, first.pointY), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(second.pointX, second.pointY), std::make_pair(130, 39));
    // In cells there is no pixel.
    KeyDecoder cells;
    DecodeKeys(cells, "\x1b[<0;130;39M", keys);
    ASSERT_EQ(cells.events.size(), 1u);
    EXPECT_EQ(cells.events[0].mouse.pointX, -1);
}

TEST(KeyDecoder, APasteIsOneEventAndNeverKeys) {
    const EventCase cases[] = {
        {"\x1b[200~1\t2\r\n3;4\r5\n\x1b[201~x", "paste[1\t2\n3;4\n5\n]", "x"},
        // keys' bytes inside a paste are its text; control characters are left out
        {"\x1b[200~\x1b[A\x03q\x1b\x7f\x1b[201~", "paste[[Aq]", ""},
        // code page 865 where it has the character, else "?"; malformed UTF-8 is "?" too
        {"\x1b[200~\xc3\xa6\xc3\x85\xe2\x82\xac\xff!\x1b[201~", "paste[\x91\x8f?" "?!]", ""},
        // an empty paste is none; a paste whose end never comes ends with what came
        {"\x1b[200~\x1b[201~a", "", "a"},
        {"\x1b[200~abc\x1b[20", "paste[abc[20]", ""},
        // a start inside a paste is its text, an end outside one is no key
        {"\x1b[200~a\x1b[200~b\x1b[201~\x1b[201~c", "paste[a[200~b]", "c"},
    };
    for (const EventCase& c : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}})
            ExpectEvents(c, piece);
}

TEST(KeyDecoder, APasteWaitsForItsEndAndKeepsABoundedPart) {
    KeyDecoder decoder;
    std::vector<RawKey> keys;
    EXPECT_TRUE(DecodeKeys(decoder, "\x1b[200~", keys));
    const std::string block(64 * 1024, 'x');
    for (std::size_t sent = 0; sent < 2 * terminal_console::kMaxPasteBytes; sent += block.size())
        EXPECT_TRUE(DecodeKeys(decoder, block, keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_LE(decoder.paste.size(), terminal_console::kMaxPasteBytes);
    EXPECT_FALSE(DecodeKeys(decoder, "\x1b[201~", keys));
    ASSERT_EQ(decoder.events.size(), 1u);
    EXPECT_EQ(decoder.events.front().paste.size(), terminal_console::kMaxPasteBytes);
}

}  // namespace

}  // namespace console
