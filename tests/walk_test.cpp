// The conversions take shortcuts through ordinary text: runs of plain bytes
// are copied in bulk and a wrap is settled after the fact. These tests hold
// them to the plain rules, walked one byte at a time with a look-ahead from
// every blank, on many generated texts.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"

namespace {

// 92T-->TXT, byte by byte.
std::string reference_decode(const bytes &t, std::int64_t line_length, bool convert)
{
    const auto width = [&](std::uint8_t b) { return convert ? calc_to_text[b].width : 1; };
    std::string out;
    std::size_t pos = 0;
    std::int64_t column = 1;
    while (pos < t.size()) {
        const std::uint8_t current = t[pos];
        if (current == 0x0D) {
            out += "\r\n";
            column = 1;
            pos = std::min(pos + 2, t.size());
            continue;
        }
        bool line_break = false;
        if (line_length != 0 && current != 0x20) {
            line_break = column > line_length;
        } else if (line_length != 0) {
            std::int64_t k = column;
            std::size_t q = pos;
            while (q < t.size() && t[q] == 0x20)
                k++, q++;
            if (q < t.size() && t[q] == 0x0D) {
                pos = std::min(q + 2, t.size());
                line_break = true;
            } else {
                const std::size_t word = q;
                while (q < t.size() && t[q] != 0x20 && t[q] != 0x0D)
                    k += width(t[q++]);
                if (k - 1 > line_length) {
                    pos = word;
                    line_break = true;
                }
            }
        }
        if (line_break) {
            out += "\r\n";
            column = 1;
            continue;
        }
        out += convert ? std::string(calc_to_text[current].view()) : std::string(1, char(current));
        column += width(current);
        pos++;
    }
    return out;
}

// TXT-->92T, byte by byte: the calculator text, or nothing when too long.
std::optional<std::string> reference_encode(const bytes &t, std::int64_t line_length, bool convert)
{
    const auto is_run = [](std::uint8_t b) { return b == 0x20 || b == 0x09; };
    std::string out;
    std::size_t pos = 0;
    std::int64_t column = 1;
    while (pos < t.size()) {
        const std::uint8_t current = t[pos];
        bool line_break = false;
        if (line_length != 0 && current != 0x0D && current != 0x0A) {
            if (!is_run(current)) {
                line_break = column > line_length;
            } else {
                std::int64_t k = column;
                std::size_t q = pos;
                for (; q < t.size() && is_run(t[q]); q++)
                    k = t[q] == 0x20 ? k + 1 : (k - 1) / 8 * 8 + 9;
                if (q < t.size() && (t[q] == 0x0A || t[q] == 0x0D)) {
                    if (t[q] == 0x0D)
                        q++;
                    if (q < t.size() && t[q] == 0x0A)
                        q++;
                    pos = q;
                    line_break = true;
                } else {
                    const std::size_t word = q;
                    for (; q < t.size() && !is_run(t[q]) && t[q] != 0x0D && t[q] != 0x0A; q++)
                        k++;
                    if (k - 1 > line_length) {
                        pos = word;
                        line_break = true;
                    }
                }
            }
        }
        if (line_break || current == 0x0A) {
            out += "\x0D\x20";
            column = 1;
            pos += line_break ? 0 : 1;
        } else if (current == 0x09) {
            std::int64_t r;
            do {
                out += ' ';
                r = column++ % 8;
            } while (r != 0);
            pos++;
        } else if (current == 0x0D) {
            pos++;
        } else {
            out += char(convert ? text_to_calc[current] : current);
            column++;
            pos++;
        }
        if (out.size() > MAX_TEXT_SIZE)
            return std::nullopt;
    }
    return out;
}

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

        decode_walk walk;
        std::string out;
        while (walk.position < t.size()) {
            std::string piece(decode_room(part), '\0');
            piece.resize(
                decode_variable(t, {line_length, convert, 8}, walk, walk.position + part, piece));
            out += piece;
        }
        const std::int64_t resolved = line_length == -1 ? 78 : line_length;
        ASSERT_EQ(out, reference_decode(t, resolved, convert))
            << "round " << round << ", line length " << line_length << ", text \"" << to_string(t)
            << "\"";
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

        const encode_result r = encode_text(t, {line_length, convert, 8}, "x", {1, 1, 2000, 0, 0});
        const std::int64_t resolved = line_length == -1 ? 37 : line_length;
        const std::optional<std::string> expected = reference_encode(t, resolved, convert);
        ASSERT_EQ(r.too_long, !expected) << "round " << round;
        if (expected) {
            ASSERT_EQ(std::string(r.file.begin() + 0x5B, r.file.end() - 4), *expected)
                << "round " << round << ", line length " << line_length << ", text \""
                << to_string(t) << "\"";
        }
    }
}
