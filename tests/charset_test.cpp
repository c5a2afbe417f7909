// UTF-8 text both ways (/u): the character rules, ill-formed input, and the
// walks fed with generated UTF-8 in parts, held to a plain reference.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "graphlink/charset.h"
#include "reference_walk.h"
#include "streams.h"

using namespace std::literals;

namespace {

constexpr local_time NEW_YEAR = {1, 1, 2027, 0, 0};
const conversion_settings UTF8 = settings_for(0, false, true);

// The calculator text and the counts that encoding a UTF-8 text gives.
struct encoded_text {
    std::string text;
    std::uint64_t invalid = 0;
    std::uint64_t unmapped = 0;
    std::optional<std::uint64_t> zero_byte;
};

encoded_text encode_utf8(std::string_view input, conversion_settings settings = UTF8,
                         std::size_t part = STREAM_PART, unsigned seed = 1)
{
    const encoded r = encode_text(to_bytes(input), settings, "u", NEW_YEAR, part, seed);
    return {std::string(r.file.begin() + 0x5B, r.file.end() - 4), r.invalid_utf8, r.unmapped,
            r.zero_byte};
}

}  // namespace

// One case for each rule, in the order they are tried.
TEST(Utf8Encoding, EachCharacterGoesByTheFirstRuleThatHolds)
{
    const struct {
        std::string_view input;
        std::string_view calc;
        std::uint64_t unmapped;
    } cases[] = {
        // The calculator's own characters and their alternate forms.
        {"\u03B1\u2264\u221A\u00E9\u2192", "\x80\x9C\xA8\xE9\x16", 0},
        {"\U0001D5A4\u1D07\U0001D48A\U0001D456\u2148\u2147\u212F", "\x95\x95\x97\x97\x97\x96\x96",
         0},
        {"x\u0305y\u0305x\u0304y\u0304", "\x9A\x9B\x9A\x9B", 0},
        // A mark behind the y that ends eight bytes of ASCII, where the
        // text has shrunk by eight.
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9abcdefgy\u0304 123456",
         "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"
         "abcdefg\x9B 123456",
         0},
        {"xyx", "xyx", 0},
        // Look-alikes.
        {"\u2018\u2019\u201A\u2032\u201C\u201D\u201E\u2033", "''''\"\"\"\"", 0},
        {"\u2010\u2013\u2015\u00A0\u2000\u2009\u200A\u202F\u205F", "---      ", 0},
        // What /c makes of the code page 437 byte: box drawing and the rest.
        {"\u2550\u2502\u253C\u2500\u2591\u20A7\u0192\u2261", "=|+-\xB7P\xBD=", 0},
        // Signs of the same meaning, and the characters that decompose to
        // one of the calculator's: μ ∑ ∏ ∆ Ω Å K, mathematical letters,
        // full-width forms.
        {"\u03BC\u2211\u220F\u2206\u2126\u212B\u212A", "\xB5\x8E\x8B\x84\x93\xC5K", 0},
        {"\U0001D465\u211D\uFF58\U0001D6FC", "xRx\x80", 0},
        // Nothing: a question mark, counted; superscripts and subscripts
        // would change the meaning.
        {"\U0001F600\u4E2D\u2320\u0305\uFEFF\u2074\u2082", "???????", 7},
    };
    for (const auto &c : cases) {
        const encoded_text r = encode_utf8(c.input);
        EXPECT_EQ(r.text, c.calc) << c.input;
        EXPECT_EQ(r.unmapped, c.unmapped) << c.input;
        EXPECT_EQ(r.invalid, 0u) << c.input;
    }
}

// Each maximal ill-formed subsequence becomes one question mark: stray
// continuation bytes, overlong forms, surrogates, values beyond U+10FFFF
// and sequences cut short, in the middle or at the end.
TEST(Utf8Encoding, IllFormedSequencesBecomeOneQuestionMarkEach)
{
    const struct {
        std::string_view input;
        std::string_view calc;
    } cases[] = {
        {"\x80", "?"},
        {"\xBF\x80", "??"},
        {"\xC0\x80", "??"},
        {"\xC1\xBF", "??"},
        {"\xE0\x80\x80", "???"},
        {"\xED\xA0\x80", "???"},
        {"\xF4\x90\x80\x80", "????"},
        {"\xF5\x80", "??"},
        {"\xFF", "?"},
        {"\xE2\x82", "?"},
        {"\xF0\x9F\x98", "?"},
        {"\xE2\x82z", "?z"},
        {"x\xCC", "x?"},
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a???b?c??d"},
    };
    for (const auto &c : cases) {
        const encoded_text r = encode_utf8(c.input);
        EXPECT_EQ(r.text, c.calc) << c.input;
        EXPECT_EQ(r.invalid, std::count(c.calc.begin(), c.calc.end(), '?')) << c.input;
        EXPECT_EQ(r.unmapped, 0u) << c.input;
    }
}

// A byte-order mark only at the very start is skipped; a zero byte ends the
// text at its offset in the input; the walk counts characters as columns.
TEST(Utf8Encoding, BomZeroByteAndWrapping)
{
    EXPECT_EQ(encode_utf8("\uFEFFHi\r\n").text, "Hi\x0D\x20");
    EXPECT_EQ(encode_utf8("\uFEFF").text, "");
    const encoded_text zero = encode_utf8("\u00E9\u00E9\0after"sv);
    EXPECT_EQ(zero.text, "\xE9\xE9");
    EXPECT_EQ(zero.zero_byte, 4u);
    EXPECT_EQ(encode_utf8("x\0"sv).text, "x");
    EXPECT_EQ(encode_utf8("\u03B1\u03B2\u03B3 \u03B4\u03B5", settings_for(3, false, true)).text,
              "\x80\x81\x83\x0D\x20\x85\x86");
    // /u holds over /c.
    EXPECT_EQ(encode_utf8("\u00E9|", settings_for(0, true, true)).text, "\xE9|");
}

// What the reader's 16-byte blocks see at their edges: a character of two,
// three or four bytes, an ill-formed byte, 0x7F, a combining overline, a
// zero byte, a line end and characters side by side at every place of the
// first blocks, in ASCII that runs on behind them, at the text's start and
// behind characters that have shrunk it by just under, and by more than, a
// block and two blocks (which the vector code then takes at a time). The
// vector code and the word code write the same bytes, and both the bytes
// of the character read alone.
TEST(Utf8Blocks, EveryPlaceAcrossABlockReadsAlike)
{
    const struct {
        std::string text;
        std::string calc;
    } cases[] = {
        {"\u00E9", "\xE9"}, {"\u222B", "\xBD"},         {"\U0001F600", "?"},
        {"\xFF", "?"},      {"\x7F", "\x84"},           {"x\u0305", "\x9A"},
        {"\r\n", "\r\n"},   {std::string(1, '\0'), ""}, {"\u00E9\u222B\u03B1", "\xE9\xBD\x80"},
    };
    for (const auto &c : cases)
        for (std::size_t at = 0; at < 5 * 150; at++) {
            // Behind 0, 16, 17, 32 or 33 characters that each shrink by a byte.
            const std::size_t shrinking[] = {0, 16, 17, 32, 33};
            std::string before, calc_before;
            for (std::size_t shrunk = 0; shrunk < shrinking[at / 150]; shrunk++) {
                before += "\u00E9";
                calc_before += "\xE9";
            }
            // Letters that differ, so that a run moved by the wrong count
            // reads wrong.
            const auto letters = [](std::size_t count) {
                std::string run;
                for (std::size_t i = 0; i < count; i++)
                    run += static_cast<char>('a' + i % 26);
                return run;
            };
            before += letters(at % 150);
            calc_before += letters(at % 150);
            const std::string text = before + c.text + letters(70);
            const std::string calc =
                c.text == std::string(1, '\0') ? calc_before : calc_before + c.calc + letters(70);
            for (const auto read : {read_utf8, read_utf8_in_words}) {
                utf8_reader reader;
                bytes data = to_bytes(text);
                const utf8_step step = read(reader, data.data(), data.size(), true);
                EXPECT_EQ(std::string(data.begin(), data.begin() + step.written), calc)
                    << at << " " << c.text;
            }
        }
}

// Every character of two or three bytes, read among others of its length
// and behind a blank, gives the byte and the count of its rule, on both
// paths: the reader finds most of them from its own index, apart from the
// rules.
TEST(Utf8Blocks, EveryCharacterOfTwoOrThreeBytesReadsAsItsRule)
{
    bytes text;
    std::string calc;
    std::uint64_t unmapped = 0;
    for (char32_t c = 0x80; c < 0x10000; c++) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        bool lacking = false;
        calc += static_cast<char>(calc_byte_of(c, &lacking));
        unmapped += lacking;
        reference::append_utf8(text, c);
        if (c % 7 == 0) {
            text.push_back(' ');
            calc += ' ';
        }
    }
    for (const auto read : {read_utf8, read_utf8_in_words}) {
        utf8_reader reader;
        bytes data = text;
        const utf8_step step = read(reader, data.data(), data.size(), true);
        EXPECT_EQ(std::string(data.begin(), data.begin() + step.written), calc);
        EXPECT_EQ(reader.unmapped, unmapped);
        EXPECT_EQ(reader.invalid, 0u);
    }
}

// Every calculator byte but the zero and the line end goes through UTF-8
// and back as itself.
TEST(Utf8Table, EveryCharacterComesBack)
{
    for (int b = 1; b < 256; b++) {
        if (b == 0x0D)
            continue;
        const text_entry &entry = calc_to_utf8[b];
        EXPECT_EQ(entry.width, 1);
        EXPECT_LE(entry.length, MAX_DECODED_PER_BYTE - 3);
        utf8_reader reader;
        bytes data = to_bytes(entry.view());
        const utf8_step step = read_utf8(reader, data.data(), data.size(), true);
        ASSERT_EQ(step.written, 1u) << b;
        EXPECT_EQ(step.taken, data.size());
        EXPECT_EQ(data[0], b);
        EXPECT_EQ(reader.invalid + reader.unmapped, 0u) << b;
    }
    EXPECT_EQ(calc_to_utf8[0x9A].view(), "x\u0305");
    EXPECT_EQ(calc_to_utf8[0x95].view(), "\U0001D5A4");
    EXPECT_EQ(calc_to_utf8[0x97].view(), "\U0001D48A");
}

TEST(Utf8Decoding, EachByteIsItsCharacterOfOneColumn)
{
    EXPECT_EQ(decode_text(to_bytes("\x80\x95\x9A\x0D\x20\xB1"), UTF8),
              "\u03B1\U0001D5A4x\u0305\r\n\u00B1");
    EXPECT_EQ(decode_text(to_bytes("\x80\x81\x83 \x85\x86"), settings_for(3, false, true)),
              "\u03B1\u03B2\u03B3\r\n\u03B4\u03B5");
}

// The ± sign survives /c both ways; the table's other readings stay.
TEST(CodePage437, PlusMinusMapsBothWays)
{
    EXPECT_EQ(CP437_TEXT[0xB1].view(), "\xF1");
    EXPECT_EQ(CP437_CALC[0xF1], 0xB1);
    EXPECT_EQ(CP437_CALC[0xE1], 0x81);  // read as beta
    EXPECT_EQ(CP437_TEXT[0xDF].view(), "\xE1");
}

// Generated UTF-8 of every kind, in parts of random sizes, against the
// plain reference: the characters, then the walk as without /c.
TEST(Utf8Walk, EncodingMatchesTheReference)
{
    const std::vector<std::string> pieces = {"word ",
                                             "a run of plain ASCII longer than 32 bytes ",
                                             "\x7F",
                                             "x",
                                             "y",
                                             "\u0305",
                                             "\u0304",
                                             "\u03B1\u03B2 ",
                                             "\u2264",
                                             "\U0001D5A4",
                                             "\u2550",
                                             "\u201C",
                                             "\u2013",
                                             "\u00A0",
                                             "\U0001F600",
                                             "\u4E2D",
                                             "   ",
                                             "\t",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\x80",
                                             "\xC0\x80",
                                             "\xE0\x80",
                                             "\xED\xA0\x80",
                                             "\xF4\x90\x80\x80",
                                             "\xE2\x82",
                                             "\xF0\x9F\x98",
                                             "\xFF",
                                             "\uFEFF",
                                             "\xEF\xBB"};
    std::mt19937 rng(8);
    const std::int32_t line_lengths[] = {0, -1, 1, 3, 8, 37};
    for (int round = 0; round < 2000; round++) {
        std::string input = rng() % 4 == 0 ? "\uFEFF" : "";
        for (int n = static_cast<int>(rng() % 80); n > 0; n--)
            input += pieces[rng() % pieces.size()];
        if (rng() % 10 == 0)
            input.insert(rng() % (input.size() + 1), 1, '\0');
        const std::int32_t line_length = line_lengths[rng() % std::size(line_lengths)];

        const encoded_text r = encode_utf8(input, settings_for(line_length, rng() % 2 == 0, true),
                                           1 + rng() % 20, round);
        const reference::utf8_text expected = reference::utf8_to_calc(to_bytes(input));
        const auto walked =
            reference::encode(expected.calc, line_length == -1 ? 37 : line_length, false);
        ASSERT_TRUE(walked);
        ASSERT_EQ(r.text, *walked) << "round " << round;
        ASSERT_EQ(r.invalid, expected.invalid) << "round " << round;
        ASSERT_EQ(r.unmapped, expected.unmapped) << "round " << round;
        ASSERT_EQ(r.zero_byte, expected.zero_byte) << "round " << round;
    }
}

// Texts whose share of characters beyond ASCII is 0, 5, 20 or 50 %, in
// parts of random sizes: the walk writes what the reference reading and
// walk write, both ways.
TEST(Utf8Walk, EveryShareOfCharactersBeyondAscii)
{
    const std::vector<std::string> beyond = {"\u03B1", "\u2264",     "\u00E9",
                                             "\u2211", "\U0001D465", "\u2013",
                                             "\u4E2D", "\U0001F600", "\u00A0"};
    std::mt19937 rng(15);
    for (int share : {0, 5, 20, 50}) {
        for (int round = 0; round < 60; round++) {
            std::string input;
            while (input.size() < 3000) {
                const int letters = 1 + static_cast<int>(rng() % 9);
                for (int i = 0; i < letters; i++)
                    input += static_cast<int>(rng() % 100) < share
                                 ? beyond[rng() % beyond.size()]
                                 : std::string(1, static_cast<char>('a' + rng() % 26));
                input += rng() % 8 == 0 ? "\r\n" : " ";
            }
            const std::int32_t line_length = rng() % 2 == 0 ? -1 : 1 + static_cast<int>(rng() % 60);
            const std::size_t part = 1 + rng() % 700;
            const encoded_text r =
                encode_utf8(input, settings_for(line_length, false, true), part, round);
            const reference::utf8_text expected = reference::utf8_to_calc(to_bytes(input));
            const auto walked =
                reference::encode(expected.calc, line_length == -1 ? 37 : line_length, false);
            ASSERT_TRUE(walked);
            ASSERT_EQ(r.text, *walked) << share << "% round " << round;
            ASSERT_EQ(r.unmapped, expected.unmapped) << share << "% round " << round;

            const bytes calc = to_bytes(*walked);
            EXPECT_EQ(decode_text(calc, settings_for(line_length, false, true), part, round),
                      reference::decode(calc, line_length == -1 ? 78 : line_length, false, true))
                << share << "% round " << round;
        }
    }
}

// The hint's block check at its edges: each sequence that is never UTF-8
// (an overlong form, a surrogate, a code point past U+10FFFF, a byte that
// is never UTF-8, a lone or a missing continuation) and each one that is
// at the end of its lead's range, at every place of the first blocks, with
// ASCII or characters of two bytes behind it.
TEST(Utf8Sniff, EveryPlaceAcrossABlockIsChecked)
{
    const struct {
        std::string_view sequence;
        bool utf8;
    } cases[] = {
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"\xE2\x82", false},
        {"\xC2\x80", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEF\xBF\xBD", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xE1\x80\x80", true},
    };
    for (const auto &c : cases)
        for (const std::string_view behind : {"b", "\u00E9"})
            for (std::size_t at = 0; at < 70; at++) {
                std::string text = std::string(at, 'a') + std::string(c.sequence);
                for (int i = 0; i < 40; i++)
                    text += behind;
                utf8_sniff sniff;
                sniff_utf8(sniff, byte_span(to_bytes(text)));
                EXPECT_EQ(looks_like_utf8(sniff), c.utf8) << at << " " << to_string(to_bytes(text));
            }
}

// The UTF-8 hint's answer does not depend on where the parts end, a cut
// sequence at the very end included.
TEST(Utf8Sniff, PartsGiveTheAnswerOfTheWhole)
{
    const struct {
        std::string_view text;
        bool utf8;
    } cases[] = {
        {"Pr\xC3\xBC"
         "fung \xE2\x89\xA4 \xF0\x9D\x91\xA5 ok",
         true},
        {"plain", false},
        {"\xC3\xBC \xFF", false},
        {"\xC3\xBC \xE2\x82", false},
        {"\xED\xA0\x80", false},
        {"caf\x82", false},
    };
    std::mt19937 rng(16);
    for (const auto &c : cases) {
        for (int round = 0; round < 50; round++) {
            utf8_sniff sniff;
            const bytes text = to_bytes(c.text);
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t size = std::min<std::size_t>(1 + rng() % 4, text.size() - at);
                sniff_utf8(sniff, byte_span(text).subspan(at, size));
                at += size;
            }
            EXPECT_EQ(looks_like_utf8(sniff), c.utf8) << c.text;
        }
    }
}
