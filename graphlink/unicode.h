// The calculator's characters as Unicode: UTF-8 text both ways.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "decode.h"
#include "settings.h"

// The code point of each calculator byte. 0x9A and 0x9B are x and y with a
// combining overline (U+0305) behind them.
extern const std::array<char32_t, 256> calc_to_unicode;
inline constexpr char32_t COMBINING_OVERLINE = 0x0305;

// The UTF-8 form of each calculator byte, each one column wide.
extern const text_table calc_to_utf8;

// The calculator byte for a character, by the first rule that holds: the
// calculator's own byte (or an alternate form of it), a look-alike, what /c
// makes of the code page 437 byte for it unless that is '?', a sign of the
// same meaning (μ ∆ ∏ ∑), the calculator's own character that the character
// decomposes to (canonically, or as a <font>, <wide> or <narrow> form);
// otherwise '?', and then *unmapped is set.
std::uint8_t calc_byte_of(char32_t code_point, bool *unmapped);

// UTF-8 text read in parts, as calculator bytes.
struct utf8_reader {
    std::uint64_t offset = 0;                // input offset of the next byte to convert
    std::uint64_t invalid = 0;               // ill-formed sequences written as '?'
    std::uint64_t unmapped = 0;              // characters the calculator lacks, written as '?'
    std::optional<std::uint64_t> zero_byte;  // input offset of the zero byte that ends the text
};

struct utf8_step {
    std::size_t written;  // calculator bytes, from data[0] on
    std::size_t taken;    // input bytes converted
};

// Converts the UTF-8 at data[0, size) in place. A byte-order mark at the
// very start is skipped; each maximal ill-formed subsequence becomes one
// '?'; a zero byte ends the text and is not written. Unless final, the last
// bytes may be left (at most 3): a character cut short by the part's end,
// or an x or y that a combining mark may follow; they belong in front of
// the next part.
utf8_step read_utf8(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final);
