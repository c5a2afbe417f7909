// The wrapping rules walked one byte at a time, with a look-ahead from every
// blank: slow and plain, the measure for the conversions' shortcuts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "graphlink/charset.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"

namespace reference {

using bytes = std::vector<std::uint8_t>;

// The text of a Graph Link file: from 0x5B to the first zero byte or the end.
inline bytes text_of_file(const bytes &file)
{
    bytes text;
    for (std::size_t i = 0x5B; i < file.size() && file[i] != 0; i++)
        text.push_back(file[i]);
    return text;
}

// The characters of a text that a table writes as look-alikes: each byte
// but a line end and the mark behind it.
inline std::uint64_t look_alikes(const bytes &text, const text_table *table)
{
    std::uint64_t count = 0;
    for (std::size_t i = 0; table != nullptr && i < text.size(); i++) {
        if (text[i] == 0x0D)
            i++;
        else
            count += (*table)[text[i]].look_alike;
    }
    return count;
}

// The kind of a file's variable, by its entry's type byte: 0 a text (also
// for a type of no kind, or a file too short to hold one), 1 a program or
// function, 2 a string.
inline int kind_of_file(const bytes &file)
{
    const std::uint8_t type = file.size() > 0x48 ? file[0x48] : 0x0B;
    return type == 0x12 || type == 0x13 ? 1 : type == 0x0C ? 2 : 0;
}

// The text of a program's, function's or string's file: from 0x58 (0x59
// for a string) to the first zero byte, the end of the data (0x58 + S) or
// the end of the file, whichever comes first.
inline bytes bare_text_of_file(const bytes &file)
{
    const std::size_t data_end =
        file.size() >= 0x58 ? 0x58 + (std::size_t{file[0x56]} << 8 | file[0x57]) : 0;
    bytes text;
    for (std::size_t i = kind_of_file(file) == 2 ? 0x59 : 0x58;
         i < std::min(file.size(), data_end) && file[i] != 0; i++)
        text.push_back(file[i]);
    return text;
}

// Such a text read: each byte's text, and CR LF for each 0x0D, with one
// more where the text is a program's or function's or ends in 0x0D.
inline std::string decode_bare(const bytes &t, bool program, bool convert, bool utf8)
{
    const text_table *table = utf8 ? &calc_to_utf8 : convert ? &CP437_TEXT : nullptr;
    std::string out;
    for (const std::uint8_t b : t)
        out += b == 0x0D ? "\r\n"
               : table   ? std::string((*table)[b].view())
                         : std::string(1, char(b));
    if (program || (!t.empty() && t.back() == 0x0D))
        out += "\r\n";
    return out;
}

// A program's text read back from its tokens, as the stream writes it:
// each byte's text through the table (none: the byte) and CR LF for each
// 0x0D.
inline std::string decode_lines(const std::vector<std::uint8_t> &t, const text_table *table)
{
    std::string out;
    for (const std::uint8_t b : t)
        out += b == 0x0D ? "\r\n"
               : table   ? std::string((*table)[b].view())
                         : std::string(1, char(b));
    return out;
}

// True when a program's or function's file holds tokens: its data's last
// byte is DC and the byte before it, flag 1, has bit 3 clear.
inline bool tokenized(const bytes &file)
{
    if (kind_of_file(file) != 1 || file.size() < 0x58)
        return false;
    const std::size_t end = 0x58 + (std::size_t{file[0x56]} << 8 | file[0x57]);
    return end >= 0x58 + 2 && end <= file.size() && file[end - 1] == 0xDC &&
           (file[end - 2] & 0x08) == 0;
}

// The lines of a file's text whose mark is not the plain one: the first
// line's at 0x5A, and the byte behind each line end inside the text.
inline std::uint64_t marks_not_plain(const bytes &file, const bytes &t)
{
    std::uint64_t count = file.size() > 0x5A && file[0x5A] != 0x20;
    for (std::size_t i = 0; i < t.size(); i++)
        if (t[i] == 0x0D && i + 1 < t.size())
            count += t[++i] != 0x20;
    return count;
}

// 92T-->TXT, byte by byte, through code page 437 (/c) or UTF-8 (/u).
inline std::string decode(const bytes &t, std::int64_t line_length, bool convert, bool utf8 = false)
{
    const text_table *table = utf8 ? &calc_to_utf8 : convert ? &CP437_TEXT : nullptr;
    const auto width = [&](std::uint8_t b) { return table ? (*table)[b].width : 1; };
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
        out += table ? std::string((*table)[current].view()) : std::string(1, char(current));
        column += width(current);
        pos++;
    }
    return out;
}

// TXT-->92T, byte by byte: the calculator text, or nothing when too long.
inline std::optional<std::string> encode(const bytes &t, std::int64_t line_length, bool convert)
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
            out += char(convert ? CP437_CALC[current] : current);
            column++;
            pos++;
        }
        if (out.size() > MAX_TEXT_SIZE)
            return std::nullopt;
    }
    return out;
}

// UTF-8 to calculator bytes, plainly: at each byte either a well-formed
// sequence starts (by the Unicode table of well-formed byte sequences), or
// the longest start of one, at least one byte, becomes one '?'. Then a BOM at
// offset 0 goes, x and y take a combining overline or macron, a zero ends the
// text, and each character is mapped.
struct utf8_text {
    bytes calc;
    std::uint64_t invalid = 0;
    std::uint64_t unmapped = 0;
    std::optional<std::uint64_t> zero_byte;
};

inline utf8_text utf8_to_calc(const bytes &in)
{
    struct range {
        std::uint8_t low, high;
    };
    struct character {
        char32_t code_point;  // 0x110000 for an ill-formed sequence
        std::size_t offset;
    };
    const auto ranges_after = [](std::uint8_t lead) -> std::vector<range> {
        if (lead >= 0xC2 && lead <= 0xDF)
            return {{0x80, 0xBF}};
        if (lead == 0xE0)
            return {{0xA0, 0xBF}, {0x80, 0xBF}};
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return {{0x80, 0xBF}, {0x80, 0xBF}};
        if (lead == 0xED)
            return {{0x80, 0x9F}, {0x80, 0xBF}};
        if (lead == 0xF0)
            return {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}};
        if (lead >= 0xF1 && lead <= 0xF3)
            return {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}};
        if (lead == 0xF4)
            return {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}};
        return {};
    };
    std::vector<character> characters;
    for (std::size_t i = 0; i < in.size();) {
        const std::uint8_t lead = in[i];
        if (lead < 0x80) {
            characters.push_back({lead, i++});
            continue;
        }
        const std::vector<range> after = ranges_after(lead);
        std::size_t matched = 0;
        while (matched < after.size() && i + 1 + matched < in.size() &&
               in[i + 1 + matched] >= after[matched].low &&
               in[i + 1 + matched] <= after[matched].high)
            matched++;
        if (after.empty() || matched < after.size()) {
            characters.push_back({0x110000, i});
            i += 1 + matched;
            continue;
        }
        const int payload_bits[] = {0, 0, 5, 4, 3};
        char32_t c = lead & ((1u << payload_bits[after.size() + 1]) - 1);
        for (std::size_t k = 1; k <= after.size(); k++)
            c = c << 6 | (in[i + k] & 0x3F);
        characters.push_back({c, i});
        i += 1 + after.size();
    }

    utf8_text out;
    for (std::size_t k = 0; k < characters.size(); k++) {
        const auto [c, offset] = characters[k];
        if (c == 0xFEFF && offset == 0)
            continue;
        if (c == 0) {
            out.zero_byte = offset;
            break;
        }
        if (c == 0x110000) {
            out.calc.push_back('?');
            out.invalid++;
        } else if ((c == 'x' || c == 'y') && k + 1 < characters.size() &&
                   (characters[k + 1].code_point == 0x0305 ||
                    characters[k + 1].code_point == 0x0304)) {
            out.calc.push_back(c == 'x' ? 0x9A : 0x9B);
            k++;
        } else {
            bool unmapped = false;
            out.calc.push_back(calc_byte_of(c, &unmapped));
            out.unmapped += unmapped;
        }
    }
    return out;
}

// Appends the UTF-8 form of a code point.
inline void append_utf8(bytes &utf8, char32_t c)
{
    if (c < 0x80) {
        utf8.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        utf8.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        utf8.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        utf8.push_back(static_cast<std::uint8_t>(0xF0 | c >> 18));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F)));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        utf8.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// A text that begins with a UTF-16 byte-order mark, code unit by code unit,
// as the UTF-8 of its characters up to a U+0000: a lone surrogate or an odd
// last byte as '?', counted; the U+0000's offset in the input.
struct utf16_text {
    bytes utf8;
    std::uint64_t invalid = 0;
    std::optional<std::uint64_t> zero_byte;
};

inline utf16_text utf16_to_utf8(const bytes &in)
{
    utf16_text out;
    const bool big_endian = in[0] == 0xFE;
    const auto unit = [&](std::size_t at) -> char32_t {
        return big_endian ? in[at] << 8 | in[at + 1] : in[at] | in[at + 1] << 8;
    };
    std::size_t at = 2;
    for (; at + 1 < in.size(); at += 2) {
        char32_t c = unit(at);
        if (c >= 0xD800 && c < 0xDC00 && at + 3 < in.size() && unit(at + 2) >= 0xDC00 &&
            unit(at + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            out.utf8.push_back('?');
            out.invalid++;
            continue;
        }
        if (c == 0) {
            out.zero_byte = at;
            return out;
        }
        append_utf8(out.utf8, c);
    }
    if (at < in.size()) {
        out.utf8.push_back('?');
        out.invalid++;
    }
    return out;
}

}  // namespace reference
