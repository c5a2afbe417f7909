// Conversion settings shared by both directions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "charset.h"
#include "rows.h"

// What the command line asks of a conversion.
struct conversion_settings {
    // 0: no wrapping; -1: wrap at the mode's default length; 1..1000: wrap there.
    std::int32_t line_length = 0;
    text_mapping mapping = text_mapping::none;
    // The options of no value that change a conversion, each by its letter:
    // /l, each line of the text begins with its mark; /x, a variable's text
    // is written in the listing layout of TI's link software, its
    // characters as that layout writes them (the mapping is then none).
    std::uint32_t switches = 0;

    constexpr bool on(char letter) const { return (switches & bit(letter)) != 0; }
    constexpr void set(char letter, bool on)
    {
        switches = on ? switches | bit(letter) : switches & ~bit(letter);
    }
    static constexpr std::uint32_t bit(char letter) { return 1u << (letter - 'a'); }
};

// The most bytes that one call of a streaming conversion takes: the input is
// read in parts of this size, and each direction's window holds two.
inline constexpr std::size_t STREAM_PART = 64 * 1024;

// The longest line that /wNNN can ask for.
inline constexpr std::int32_t MAX_LINE_LENGTH = 1000;

// Line length that a bare /w selects in each direction.
inline constexpr std::int32_t DEFAULT_TEXT_LINE_LENGTH = 78;
inline constexpr std::int32_t DEFAULT_CALC_LINE_LENGTH = 37;

// The line length a conversion works with: -1 becomes the mode's default.
constexpr std::int64_t resolve_line_length(std::int32_t line_length, std::int32_t mode_default)
{
    return line_length == -1 ? mode_default : line_length;
}

// How many more one-column characters fit on a line of line_length columns
// when the next one would stand in `column`: none once the line is full.
constexpr std::size_t room_on_line(std::int64_t line_length, std::int64_t column)
{
    return static_cast<std::size_t>(std::max<std::int64_t>(line_length - column + 1, 0));
}
