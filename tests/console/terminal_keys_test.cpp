// The terminal back-end's decoding of terminal bytes into PC keys.
#include "console/terminal_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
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
        {"\x1b[99~\x1b[?1;2c\x1b[<0;3;4M\x1b[200~q", "q"},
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

}  // namespace

}  // namespace console
