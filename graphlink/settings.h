// Conversion settings shared by both directions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using byte_span = std::span<const std::uint8_t>;

// How a run maps between the calculator's bytes and its text.
enum class text_mapping : std::uint8_t {
    none,           // the bytes as they are
    code_page_437,  // /c: code page 437 and the TI-92 character set
    utf8,           // /u: UTF-8, with the calculator's whole character set
};

// The mapping that holds when a run asks for two: UTF-8 holds over code
// page 437, which holds over none, whatever the order of the options.
constexpr text_mapping holding_mapping(text_mapping a, text_mapping b)
{
    return a == text_mapping::utf8 || b == text_mapping::utf8 ? text_mapping::utf8
           : a == text_mapping::code_page_437 || b == text_mapping::code_page_437
               ? text_mapping::code_page_437
               : text_mapping::none;
}

// What the command line asks of a conversion.
struct conversion_settings {
    // 0: no wrapping; -1: wrap at the mode's default length; 1..1000: wrap there.
    std::int32_t line_length = 0;
    text_mapping mapping = text_mapping::none;
    // Each line of the text begins with its line mark (/l).
    bool line_marks = false;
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
