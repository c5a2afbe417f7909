// The conversions take shortcuts through ordinary text: runs of plain bytes
// are copied in bulk and a wrap is settled after the fact. These tests hold
// them to the plain rules, walked one byte at a time with a look-ahead from
// every blank, on many generated texts.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "reference_walk.h"
#include "streams.h"

namespace {

// Texts with the shapes that matter to wrapping: words of plain and other
// bytes, runs of blanks, line ends of either kind, tabs and control bytes.
bytes generate_text(std::mt19937 &rng, bool calculator)
{
    const auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    const std::string letters = "abcdefghij\x7C\x80\xE9\x83\x16\xBD";
    bytes t;
    const int pieces = pick(120);
    const bool prose = pick(2) == 0;
    for (int i = 0; i < pieces; i++) {
        const int kind = prose ? (pick(10) < 8 ? 0 : 1 + pick(2) * 2) : pick(6);
        if (kind == 0) {
            for (int n = 1 + pick(12); n > 0; n--)
                t.push_back(letters[prose ? pick(10) : pick(letters.size())]);
            t.push_back(' ');
        } else if (kind == 1) {
            t.insert(t.end(), 1 + pick(prose ? 3 : 40), ' ');
        } else if (kind == 2) {
            t.push_back(pick(2) ? 0x09 : static_cast<std::uint8_t>(1 + pick(31)));
        } else if (kind == 3) {
            if (calculator)
                t.insert(t.end(), {0x0D, 0x20});
            else if (pick(3) == 0)
                t.push_back(0x0A);
            else
                t.insert(t.end(), {0x0D, 0x0A});
        } else if (kind == 4) {
            t.push_back(static_cast<std::uint8_t>(0x80 + pick(128)));
        } else {
            t.push_back(pick(2) ? 0x0D : 0x0A);
        }
    }
    return t;
}

const std::int32_t LINE_LENGTHS[] = {0, -1, 1, 2, 3, 5, 8, 9, 16, 37, 60, 1000};

}  // namespace

// The stream takes the file in parts of random sizes: small ones put a part
// boundary everywhere, large ones leave whole texts in one window.
std::size_t random_part(std::mt19937 &rng)
{
    return rng() % 2 ? STREAM_PART : 1 + rng() % 200;
}

// Decoding writes what the rules write, and counts the look-alikes.
TEST(Walk, DecodingMatchesTheByteByByteRules)
{
    std::mt19937 rng(92);
    for (int round = 0; round < 5000; round++) {
        const bytes t = generate_text(rng, true);
        const std::int32_t line_length = LINE_LENGTHS[rng() % std::size(LINE_LENGTHS)];
        const bool convert = rng() % 2 == 0;
        const bool utf8 = rng() % 4 == 0;

        const conversion_settings settings = settings_for(line_length, convert, utf8);
        const decoded out =
            decode_file(graph_link_file(to_string(t)), settings, random_part(rng), round);
        const std::int64_t resolved = line_length == -1 ? 78 : line_length;
        ASSERT_EQ(out.text, reference::decode(t, resolved, convert, utf8))
            << "round " << round << ", line length " << line_length << ", text \"" << to_string(t)
            << "\"";
        // Each look-alike is counted once, wherever a wrap takes back what
        // was written.
        ASSERT_EQ(out.look_alikes, reference::look_alikes(t, text_table_of(settings.mapping)))
            << "round " << round;
    }
}

TEST(Walk, EncodingMatchesTheByteByByteRules)
{
    std::mt19937 rng(37);
    for (int round = 0; round < 3000; round++) {
        bytes t = generate_text(rng, false);
        if (round % 100 == 0) {  // near the size limit
            t.push_back('a');
            while (t.size() < MAX_TEXT_SIZE - 40)
                t.insert(t.end(), t.begin(), t.begin() + std::min<std::size_t>(t.size(), 5000));
        }
        const std::int32_t line_length = LINE_LENGTHS[rng() % std::size(LINE_LENGTHS)];
        const bool convert = rng() % 2 == 0;

        const encoded r = encode_text(t, settings_for(line_length, convert), "x",
                                      {1, 1, 2000, 0, 0}, random_part(rng), round);
        const std::int64_t resolved = line_length == -1 ? 37 : line_length;
        const std::optional<std::string> expected = reference::encode(t, resolved, convert);
        ASSERT_EQ(r.status == encode_status::too_long, !expected) << "round " << round;
        if (expected) {
            ASSERT_EQ(std::string(r.file.begin() + 0x5B, r.file.end() - 4), *expected)
                << "round " << round << ", line length " << line_length << ", text \""
                << to_string(t) << "\"";
        }
    }
}

// Runs of blanks and tabs far longer than a window, which the streams keep
// short, and the words and line ends around them.
TEST(Walk, RunsLongerThanTheWindowKeepTheirEffect)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 60; round++) {
        bytes t = generate_text(rng, round % 2 == 0);
        const std::size_t at = rng() % (t.size() + 1);
        const std::size_t run = STREAM_PART + rng() % (3 * STREAM_PART);
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), run, ' ');
        if (round % 4 == 1)
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(at + run / 2), '\t');
        const std::int32_t line_length = LINE_LENGTHS[1 + rng() % (std::size(LINE_LENGTHS) - 1)];
        const std::size_t part = random_part(rng);
        if (round % 2 == 0) {
            ASSERT_EQ(decode_text(t, settings_for(line_length, false), part, round),
                      reference::decode(t, line_length == -1 ? 78 : line_length, false))
                << "round " << round;
        } else {
            const encoded r = encode_text(t, settings_for(line_length, false), "x",
                                          {1, 1, 2000, 0, 0}, part, round);
            const auto expected = reference::encode(t, line_length == -1 ? 37 : line_length, false);
            ASSERT_EQ(r.status == encode_status::too_long, !expected) << "round " << round;
            if (expected) {
                ASSERT_EQ(std::string(r.file.begin() + 0x5B, r.file.end() - 4), *expected)
                    << "round " << round;
            }
        }
    }
}
