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

// 92T-->TXT, byte by byte.
inline std::string decode(const bytes &t, std::int64_t line_length, bool convert)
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
            out += char(convert ? text_to_calc[current] : current);
            column++;
            pos++;
        }
        if (out.size() > MAX_TEXT_SIZE)
            return std::nullopt;
    }
    return out;
}

}  // namespace reference
