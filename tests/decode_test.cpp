#include <gtest/gtest.h>

#include "fixtures.h"
#include "graphlink/decode.h"
#include "streams.h"

using namespace std::literals;

namespace {

std::string decode(std::string_view text, std::int32_t line_length, bool convert = false)
{
    return decode_text(to_bytes(text), settings_for(line_length, convert));
}

}  // namespace

TEST(DecodeVariable, LineEndsAndWrapping)
{
    struct {
        std::string_view text;
        std::int32_t line_length;
        bool convert;
        std::string_view expected;
    } cases[] = {
        // No wrapping: only the line ends change; attribute bytes are dropped.
        {"", 0, false, ""},
        {"ab\x0D\x20"
         "cd\x0D\x41"
         "ef",
         0, false, "ab\r\ncd\r\nef"},
        {"a   \x0D\x20"
         "b",
         0, false, "a   \r\nb"},
        {"\x09\x7F\x80\xFF", 0, false, "\x09\x7F\x80\xFF"},
        // Words move to the next line whole; over-long words are cut.
        {"aaaa bbbb cccc", 10, false, "aaaa bbbb\r\ncccc"},
        {"abcdef", 3, false, "abc\r\ndef"},
        {"abcdefg", 3, false, "abc\r\ndef\r\ng"},
        // A full line followed by its line end gives one CR LF.
        {"abcde\x0D\x20xy", 5, false, "abcde\r\nxy"},
        // Blanks before a line end are dropped, with the line end written once.
        {"ab   \x0D\x20"
         "cd",
         10, false, "ab\r\ncd"},
        {"ab cd", 5, false, "ab cd"},
        {"ab  cd", 5, false, "ab\r\ncd"},
        // Blanks that run to the end of the text and overflow the line.
        {"abcd    ", 5, false, "abcd\r\n"},
        // A line end at the very end of the text.
        {"ab\x0D", 0, false, "ab\r\n"},
        {"ab \x0D", 5, false, "ab\r\n"},
        // Character widths: integrate counts 9, the arrows count 1.
        {"\xBD"
         "x",
         5, true, "integrate\r\nx"},
        {"\xBD \x16", 20, true, "integrate ->"},
        {"\x16\x16\x16\x17", 3, true, "->->->\r\n<-"},
        {"ab \x83", 5, true, "ab\r\ngamma"},
        {"\x80\x8B\xA9\xFF", 0, true, "\xE0Pi(C)\x98"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.text, c.line_length, c.convert), c.expected)
            << "text \"" << c.text << "\" line length " << c.line_length;
}

TEST(DecodeVariable, WritingInPartsGivesTheSameText)
{
    std::string text;
    for (int i = 0; i < 500; i++)
        text += std::string(i % 7, ' ') + std::string(i % 11 + 1, 'a' + i % 26) +
                (i % 13 == 0 ? "\x0D\x20" : "");
    for (std::int32_t line_length : {0, 1, 9, 40}) {
        const bytes t = to_bytes(text);
        for (std::size_t part : {1, 2, 5, 64}) {
            EXPECT_EQ(
                decode_text(t, settings_for(line_length, true), part, static_cast<unsigned>(part)),
                decode(text, line_length, true))
                << line_length << " " << part;
        }
    }
}

// The look-alikes /c writes are counted wherever they stand in a block of
// sixteen, and the mark behind a line end is none of them, nor is a 0x0D
// that is a mark.
TEST(DecodeVariable, LookAlikesAreCountedAtEveryPlace)
{
    for (std::size_t offset = 0; offset < 40; offset++) {
        const std::string text = std::string(offset, 'a') +
                                 "\x16 \x0D\x16x\x0D\x0D\x16 \x0D\x0D\x0D\x16" +
                                 std::string(40, 'b');
        for (std::size_t part : {std::size_t{7}, STREAM_PART}) {
            const bytes file = graph_link_file(text);
            EXPECT_EQ(decode_file(file, settings_for(0, true), part).look_alikes, 2u)
                << "offset " << offset << ", parts of " << part;
        }
    }
}

// Long runs of blanks, a bare /w (78 columns) and the largest line length.
TEST(DecodeVariable, LongRunsOfBlanks)
{
    const std::string blanks(900, ' ');
    EXPECT_EQ(decode("a" + blanks + "b" + blanks + "c", 1000), "a" + blanks + "b\r\nc");
    EXPECT_EQ(decode(std::string(1000000, ' ') + "b", 1000), "\r\nb");
    EXPECT_EQ(decode("x" + std::string(76, ' ') + "y", -1), "x" + std::string(76, ' ') + "y");
    EXPECT_EQ(decode("x" + std::string(77, ' ') + "y", -1), "x\r\ny");
}

TEST(CalcToText, WidthIsTheTextLengthButForTheArrowsAndZero)
{
    for (int b = 1; b < 256; b++) {
        const text_entry &e = CP437_TEXT[b];
        if (b == 0x16 || b == 0x17)
            EXPECT_EQ(e.width, 1);
        else
            EXPECT_EQ(e.width, e.length) << "byte " << b;
        EXPECT_LE(e.length, MAX_DECODED_PER_BYTE - 3);
    }
    EXPECT_EQ(CP437_TEXT[0].view(), "");
    for (int b : {0x01, 0x0E, 0x20, 0x41, 0x7B, 0x7D, 0x7F})
        EXPECT_EQ(CP437_TEXT[b].view(), std::string(1, static_cast<char>(b)));
    EXPECT_EQ(CP437_TEXT[0xB4].view(), "^(-1)");
    EXPECT_EQ(CP437_TEXT[0x7C].view(), "\xB3");
}
