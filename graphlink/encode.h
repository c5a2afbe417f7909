// Text to variable: a DOS text file turned into a Graph Link text variable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"
#include "settings.h"

extern const std::array<std::uint8_t, 256> text_to_calc;

// The moment of conversion, as the local clock gives it.
struct local_time {
    int month;
    int day;
    int year;
    int hour;
    int minute;
};

// Where a conversion stands in the input text.
struct encode_walk {
    std::size_t position = 0;  // index into the text
    std::int64_t column = 1;   // column of the next calculator character
};

struct encode_result {
    std::unique_ptr<std::uint8_t[]> storage;
    byte_span file;                        // header, block and checksum, in storage
    std::size_t block_length = 0;          // L, the variable block's length
    bool too_long = false;                 // the text outgrew the 16-bit size field
    std::optional<std::size_t> zero_byte;  // offset of a zero byte that cut the text
};

// Decides, before the byte at the walk's position, whether a calculator line
// break comes first. A blank or tab looks ahead over its run and the next
// word; when the run ends the line, or the word does not fit, the position
// moves past the run (and past the line end) so that it is dropped. When it
// says no break for a blank or tab, the whole run and the word after it fit.
bool need_break_encoding(byte_span text, std::int64_t line_length, encode_walk &walk);

// The variable name that an output file name gives.
std::array<std::uint8_t, VARIABLE_NAME_SIZE> variable_name(std::string_view output_name);

// The 40-character comment that dates the file.
std::string converted_comment(const local_time &now);

// Converts the input text into a whole Graph Link file. The text ends at the
// first zero byte or at the end of the input.
encode_result encode_text(byte_span input, const conversion_settings &settings,
                          std::string_view output_name, const local_time &now);
