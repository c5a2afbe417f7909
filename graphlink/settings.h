// Conversion settings shared by both directions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using byte_span = std::span<const std::uint8_t>;

// What the command line asks of a conversion.
struct conversion_settings {
    // 0: no wrapping; -1: wrap at the mode's default length; 1..1000: wrap there.
    std::int32_t line_length = 0;
    // Map characters between code page 437 and the TI-92 character set.
    bool convert_charset = false;
    // The text is UTF-8, with the calculator's whole character set; this
    // holds over convert_charset.
    bool utf8 = false;
    // Each line of the text begins with its line mark (/l).
    bool line_marks = false;
};

// Whether the code page 437 tables apply: /u holds over /c.
constexpr bool uses_code_page_437(const conversion_settings &settings)
{
    return settings.convert_charset && !settings.utf8;
}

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
