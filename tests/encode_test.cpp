#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "fixtures.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "streams.h"

using namespace std::literals;

namespace {

constexpr local_time SUMMER_1998 = {6, 21, 1998, 14, 5};

// In parts of random sizes up to 1000 bytes.
encoded encode(std::string_view text, std::int32_t line_length = 0, bool convert = false,
               std::string_view name = "notes")
{
    return encode_text(to_bytes(text), settings_for(line_length, convert), name, SUMMER_1998, 1000);
}

// The variable block of the encoded file.
std::string block_of(const encoded &r)
{
    return std::string(r.file.begin() + 0x56, r.file.end() - 2);
}

// The text inside the block.
std::string text_of(const encoded &r)
{
    const std::string block = block_of(r);
    return block.substr(5, block.size() - 7);
}

}  // namespace

TEST(EncodeText, BuildsTheWholeFile)
{
    const encoded r = encode("abc");
    const bytes expected = [] {
        bytes f = graph_link_file("abc", "notes");
        const std::string comment = "Converted by VARLEX: 06.21.1998 14:05   ";
        std::copy(comment.begin(), comment.end(), f.begin() + 0x12);
        return f;
    }();
    EXPECT_EQ(bytes(r.file.begin(), r.file.end()), expected);
    EXPECT_EQ(block_of(r), "\x00\x08\x00\x01\x20"
                           "abc\x00\xE0"sv);
    EXPECT_EQ(r.block_length, 10u);
    EXPECT_EQ(r.file.size(), 98u);
    EXPECT_EQ(r.file[r.file.size() - 2], 0x2F);
    EXPECT_EQ(r.file[r.file.size() - 1], 0x02);
    EXPECT_FALSE(r.zero_byte);
    EXPECT_TRUE(validate_variable_file(r.file).empty());
}

TEST(EncodeText, EmptyInputGivesAnEmptyVariable)
{
    const encoded r = encode("");
    EXPECT_EQ(block_of(r), "\x00\x05\x00\x01\x20\x00\xE0"sv);
    EXPECT_EQ(r.file.size(), 95u);
    EXPECT_EQ(r.file[0x4C], 95);
    EXPECT_EQ(r.file[93], 0x06);
    EXPECT_EQ(r.file[94], 0x01);
}

TEST(EncodeText, LineEndsTabsAndWrapping)
{
    struct {
        std::string_view text;
        std::int32_t line_length;
        std::string_view expected;
    } cases[] = {
        // CR LF and LF become a calculator line end; a lone CR is dropped.
        {"Hi\r\n", 0, "Hi\x0D\x20"},
        {"Hi\n", 0, "Hi\x0D\x20"},
        {"a\r\nb\nc\rd", 0,
         "a\x0D\x20"
         "b\x0D\x20"
         "cd"},
        // Tabs run to the next stop of 8 columns.
        {"\tx", 0, "        x"},
        {"abc\tx", 0, "abc     x"},
        {"abcdefg\tx", 0, "abcdefg x"},
        {"abcdefgh\tx", 0, "abcdefgh        x"},
        // Wrapping drops the blank that a break replaces.
        {"aaaa bbbb", 5,
         "aaaa\x0D\x20"
         "bbbb"},
        {"abcdefgh", 5,
         "abcde\x0D\x20"
         "fgh"},
        // Blanks that run to the end of the text and overflow the line.
        {"abcd    ", 5, "abcd\x0D\x20"},
        {"ab\t", 5, "ab\x0D\x20"},
        // A full line is not followed by an empty one.
        {"abcde\r\nxy", 5, "abcde\x0D\x20xy"},
        {"abcde\nxy", 5, "abcde\x0D\x20xy"},
        {"abcde\rxy", 5, "abcde\x0D\x20xy"},
        // Blanks and tabs before a line end are dropped when wrapping,
        // written (tabs as blanks) when not.
        {"ab \t \r\ncd", 10,
         "ab\x0D\x20"
         "cd"},
        {"ab \t \ncd", 10,
         "ab\x0D\x20"
         "cd"},
        {"ab \t \r\ncd", 0,
         "ab       \x0D\x20"
         "cd"},
        // Blanks before a lone CR: the break takes the CR, never the next byte.
        {"ab  \rcd", 10,
         "ab\x0D\x20"
         "cd"},
        {"ab  \r", 10, "ab\x0D\x20"},
        // An LF ends the word that the look-ahead measures.
        {"aa bb\ncccccc", 8,
         "aa bb\x0D\x20"
         "cccccc"},
        // Tabs in the look-ahead count to the next stop.
        {"a\tbcdefgh", 15, "a       bcdefgh"},
        {"a\tbcdefghi", 15,
         "a\x0D\x20"
         "bcdefghi"},
        // A bare /w wraps at 37.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b", -1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bb", -1,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\x0D\x20"
         "bb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_of(encode(c.text, c.line_length)), c.expected)
            << "text \"" << c.text << "\" line length " << c.line_length;
}

TEST(EncodeText, CharacterSetConversion)
{
    EXPECT_EQ(text_of(encode("a|~\x7F\x80\x9E\xB3\xDB\xE0\xFE\xFF", 0, true)),
              "a\xA6~\x84\xC7\x50\x7C\x10\x80\x10\x20");
    EXPECT_EQ(text_of(encode("a|\x80\xFF", 0, false)), "a|\x80\xFF");
    for (int b = 0; b < 0x7C; b++)
        EXPECT_EQ(CP437_CALC[b], b);
    // Blocks go through the table two bytes at a time: each pair, as it
    // stands in memory, gives the bytes of each.
    ASSERT_NE(CP437_CALC.pairs, nullptr);
    for (std::size_t pair = 0; pair < 0x10000; pair++) {
        const auto number = static_cast<std::uint16_t>(pair);
        std::uint8_t in[2], out[2];
        std::memcpy(in, &number, 2);
        std::memcpy(out, &(*CP437_CALC.pairs)[pair], 2);
        ASSERT_EQ(out[0], CP437_CALC[in[0]]) << pair;
        ASSERT_EQ(out[1], CP437_CALC[in[1]]) << pair;
    }
}

TEST(EncodeText, ZeroByteEndsTheText)
{
    const encoded r = encode("ab\0cd\0"sv);
    EXPECT_EQ(text_of(r), "ab");
    ASSERT_TRUE(r.zero_byte);
    EXPECT_EQ(*r.zero_byte, 2u);
    EXPECT_EQ(*encode("\0"sv).zero_byte, 0u);
}

TEST(EncodeText, TextsBeyond65530BytesAreRefused)
{
    const encoded full = encode(std::string(65530, 'a'));
    ASSERT_NE(full.status, encode_status::too_long);
    EXPECT_EQ(full.block_length, 65537u);
    EXPECT_EQ(full.file[0x56], 0xFF);
    EXPECT_EQ(full.file[0x57], 0xFF);
    EXPECT_TRUE(validate_variable_file(full.file).empty());

    EXPECT_EQ(encode(std::string(65531, 'a')).status, encode_status::too_long);
    EXPECT_EQ(encode(std::string(65529, 'a') + "\n").status, encode_status::too_long);
    EXPECT_EQ(encode(std::string(65529, 'a') + "\t").status, encode_status::too_long);
    // Breaks add a byte each: within the limit as text, beyond it as a variable.
    EXPECT_EQ(encode(std::string(65000, 'a'), 10).status, encode_status::too_long);
    // A zero byte after the limit is never reached.
    const encoded cut = encode(std::string(70000, 'a') + "\0"s);
    EXPECT_EQ(cut.status, encode_status::too_long);
    EXPECT_FALSE(cut.zero_byte);
    EXPECT_TRUE(cut.file.empty());
}

TEST(ConvertedComment, IsFortyCharactersMonthFirst)
{
    EXPECT_EQ(converted_comment(SUMMER_1998), "Converted by VARLEX: 06.21.1998 14:05   ");
    EXPECT_EQ(converted_comment({12, 1, 2026, 0, 59}), "Converted by VARLEX: 12.01.2026 00:59   ");
}

// Text without tabs, trailing blanks, lone CRs or over-long lines comes
// back as it went in, with CR LF line ends.
TEST(EncodeText, RoundTripsThroughDecoding)
{
    for (std::string_view text :
         {"", "one line", "two\r\nlines\r\n", "unix\nends\n", "x\r\n\r\ny"}) {
        for (bool convert : {false, true}) {
            const encoded r = encode(text, 0, convert);
            const std::string out = decode_file(r.file, settings_for(0, convert)).text;
            std::string expected;
            for (char c : text)
                expected += c == '\n' && (expected.empty() || expected.back() != '\r')
                                ? "\r\n"s
                                : std::string(1, c);
            EXPECT_EQ(out, expected) << text;
        }
    }
}

namespace {

// The UTF-16 of a UTF-8 text, behind its byte-order mark, in either byte
// order.
std::string utf16_of(std::string_view utf8, bool big_endian)
{
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; k++)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

}  // namespace

// A text with a UTF-16 byte-order mark, in either byte order, reads as the
// UTF-8 of its characters does with /u, whatever the mapping asked for and
// however the parts cut its pairs: wraps, marks and names alike.
TEST(EncodeText, Utf16ReadsAsItsUtf8Does)
{
    const std::string texts[] = {
        "Caf\u00E9 note\u2026\r\n\u03B1\u03B2\u03B3 \u2264 \U0001D465 \U0001F600 x\u0304\tend",
        "",
        "Cplain\r\n\r\nPprint line that runs on past the width\nlast",
        "\uFEFFa mark behind the mark \u00C4\u00D6\u00DC \uFF58",
    };
    for (const std::string &text : texts)
        for (const std::int32_t width : {0, 12})
            for (const bool marks : {false, true}) {
                conversion_settings utf8 = settings_for(width, false, true);
                utf8.set('l', marks);
                const encoded expected =
                    encode_text(to_bytes(text), utf8, "n", SUMMER_1998, STREAM_PART);
                for (const bool big_endian : {false, true})
                    for (const text_mapping mapping :
                         {text_mapping::none, text_mapping::code_page_437, text_mapping::utf8})
                        for (unsigned seed = 1; seed <= 3; seed++) {
                            conversion_settings settings = utf8;
                            settings.mapping = mapping;
                            const encoded r = encode_text(to_bytes(utf16_of(text, big_endian)),
                                                          settings, "n", SUMMER_1998, 7, seed);
                            EXPECT_EQ(r.file, expected.file) << text << " " << big_endian;
                            EXPECT_EQ(r.unmapped, expected.unmapped);
                            EXPECT_EQ(r.invalid_utf16, 0u);
                            EXPECT_FALSE(r.looks_like_utf8);
                        }
            }
}

// Ill-formed UTF-16 is counted and written as ?; U+0000 ends the text at
// its offset.
TEST(EncodeText, Utf16FaultsAndItsZero)
{
    const struct {
        std::string input;
        std::string text;
        std::uint64_t invalid;
        std::optional<std::uint64_t> zero_byte;
    } cases[] = {
        {"\xFF\xFE"
         "a\0\x00\xD8"
         "b\0"s,
         "a?b", 1, std::nullopt},                         // a lone high surrogate
        {"\xFE\xFF\xDC\x00\0a"s, "?a", 1, std::nullopt},  // a lone low one
        {"\xFF\xFE"
         "a\0b"s,
         "a?", 1, std::nullopt},  // an odd last byte
        {"\xFF\xFE"
         "a\0\x3D\xD8"s,
         "a?", 1, std::nullopt},  // a pair cut by the end
        {"\xFF\xFE"
         "a\0\0\0b\0"s,
         "a", 0, 4},  // U+0000
        {"\xFF\xFE"s, "", 0, std::nullopt},
    };
    for (const auto &c : cases)
        for (std::size_t part = 1; part <= 4; part++) {
            const encoded r = encode_text(to_bytes(c.input), settings_for(0, false), "n",
                                          SUMMER_1998, part, static_cast<unsigned>(part));
            EXPECT_EQ(text_of(r), c.text) << part;
            EXPECT_EQ(r.invalid_utf16, c.invalid) << part;
            EXPECT_EQ(r.zero_byte, c.zero_byte) << part;
        }
}

// Each CR that no LF follows is dropped and counted, wherever the parts or
// the wrap cut the text; a CR before an LF is not.
TEST(EncodeText, LoneCrBytesAreCounted)
{
    const std::string texts[] = {
        "first line\rsecond line\rthird\r",
        "dos\r\nlines\r\n",
        "blanks   \rbefore   \r\nends \r\r\n\r",
        "at the end\r",
        "zero\r\0\r",
    };
    for (const std::string &text : texts) {
        const std::string before_zero = text.substr(0, text.find('\0'));
        std::uint64_t lone = 0;
        for (std::size_t i = 0; i < before_zero.size(); i++)
            lone += before_zero[i] == '\r' &&
                    (i + 1 == before_zero.size() || before_zero[i + 1] != '\n');
        for (const std::int32_t width : {0, 4, 37})
            for (const bool utf8 : {false, true})
                for (unsigned seed = 1; seed <= 4; seed++) {
                    const encoded r = encode_text(to_bytes(text), settings_for(width, false, utf8),
                                                  "n", SUMMER_1998, 5, seed);
                    EXPECT_EQ(r.lone_cr, lone) << text << " /w" << width;
                }
    }
}

// A listing reads as the calculator bytes it stands for, whatever the
// mapping and however its parts fall: its start dropped, its escapes their
// bytes, nothing behind \STOP92\, a zero byte its end as in any text.
TEST(EncodeText, ListingsReadAsTheirBytes)
{
    const std::string start = "\\START92\\\r\n\\COMMENT=\r\n\\NAME=notes\r\n\\FILE=notes.89t\r\n";
    const struct {
        std::string listing;
        std::string text;
        std::optional<std::uint64_t> zero_byte;
    } cases[] = {
        {start + "one \\pi\\ \\->\\ x\r\n  two \\foo\\ \\\r\n\r\n\\STOP92\\\r\nnot text",
         "one \x8C \x16 x\r\n  two \\foo\\ \\\r\n", std::nullopt},
        {start + "a long line of words that wraps at the width\r\n\\STOP92\\",
         "a long line of words that wraps at the width", std::nullopt},
        {start + "cut \\alpha\\"s + '\0' + "after", "cut \x80", start.size() + 11},
        {"\\START92\\", "", std::nullopt},
    };
    for (const auto &c : cases)
        for (const std::int32_t width : {0, 12})
            for (const bool marks : {false, true}) {
                conversion_settings plain = settings_for(width, false);
                plain.set('l', marks);
                encoded expected = encode_text(to_bytes(c.text), plain, "n", SUMMER_1998);
                for (const text_mapping mapping :
                     {text_mapping::none, text_mapping::code_page_437, text_mapping::utf8})
                    for (unsigned seed = 1; seed <= 4; seed++) {
                        conversion_settings settings = plain;
                        settings.mapping = mapping;
                        const encoded r =
                            encode_text(to_bytes(c.listing), settings, "n", SUMMER_1998,
                                        seed == 1 ? STREAM_PART : 5, seed);
                        EXPECT_EQ(r.file, expected.file) << c.listing << " cut by seed " << seed;
                        EXPECT_EQ(r.zero_byte, c.zero_byte) << c.listing;
                        EXPECT_FALSE(r.looks_like_utf8);
                    }
            }
}
