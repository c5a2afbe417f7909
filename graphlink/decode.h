// Variable to text: a Graph Link text variable written out as DOS text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings.h"

// What one calculator byte becomes in code page 437, and how many columns
// it counts for (the two arrows count one column for their two characters).
struct text_entry {
    std::string_view text;
    std::uint8_t width;
};

extern const std::array<text_entry, 256> calc_to_text;

// Where a conversion stands in the variable's text.
struct decode_walk {
    std::size_t position = 0;    // index into the text
    std::int64_t column = 1;     // column of the next output character
    std::size_t fits_until = 0;  // blanks before this index are known to fit
};

// Decides, before the byte at the walk's position, whether a line break
// comes first. A blank looks ahead over its run of blanks and the next word;
// when the blanks end the line, or the word does not fit, the position moves
// past the blanks (and past the line end) so that they are dropped.
bool need_break_decoding(byte_span text, std::int64_t line_length, bool convert_charset,
                         decode_walk &walk);

// Decodes the text from the walk's position until the position reaches stop
// or the text ends, appending the DOS text to out. Calling it again with the
// same walk goes on where it left off, so a long text can be written in parts.
void decode_variable(byte_span text, const conversion_settings &settings, decode_walk &walk,
                     std::size_t stop, std::string &out);
