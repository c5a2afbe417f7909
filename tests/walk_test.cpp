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

TEST(Walk, DecodingMatchesTheByteByByteRules)
{
    std::mt19937 rng(92);
    for (int round = 0; round < 3000; round++) {
        const bytes t = generate_text(rng, true);
        const std::int32_t line_length = LINE_LENGTHS[rng() % std::size(LINE_LENGTHS)];
        const bool convert = rng() % 2 == 0;
        const std::size_t part = rng() % 2 ? t.size() + 1 : 1 + rng() % 50;

        const std::string out = decode_in_parts(t, {line_length, convert}, part);
        const std::int64_t resolved = line_length == -1 ? 78 : line_length;
        ASSERT_EQ(out, reference::decode(t, resolved, convert))
            << "round " << round << ", line length " << line_length << ", text \"" << to_string(t)
            << "\"";
    }
}

// A text read in parts: each window decodes as far as safe_decode_stop
// allows, keeps the rest, and grows when it cannot go on.
TEST(Walk, DecodingInWindowsMatchesTheByteByByteRules)
{
    std::mt19937 rng(1998);
    for (int round = 0; round < 2000; round++) {
        const bytes t = generate_text(rng, true);
        const std::int32_t line_length = LINE_LENGTHS[rng() % std::size(LINE_LENGTHS)];
        const conversion_settings settings{line_length, rng() % 2 == 0};
        const std::string out = decode_in_windows(t, settings, 1 + rng() % 200);
        const std::int64_t resolved = line_length == -1 ? 78 : line_length;
        ASSERT_EQ(out, reference::decode(t, resolved, settings.convert_charset))
            << "round " << round << ", line length " << line_length;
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

        const encode_result r = encode_text(t, {line_length, convert}, "x", {1, 1, 2000, 0, 0});
        const std::int64_t resolved = line_length == -1 ? 37 : line_length;
        const std::optional<std::string> expected = reference::encode(t, resolved, convert);
        ASSERT_EQ(r.too_long, !expected) << "round " << round;
        if (expected) {
            ASSERT_EQ(std::string(r.file.begin() + 0x5B, r.file.end() - 4), *expected)
                << "round " << round << ", line length " << line_length << ", text \""
                << to_string(t) << "\"";
        }
    }
}
