// Variable to text: a Graph Link text variable written out as DOS text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "layout.h"
#include "settings.h"

// What one calculator byte becomes in code page 437, and how many columns it
// counts for (the two arrows count one column for their two characters).
// The text is zero-padded to a fixed size so that it can be copied whole.
struct text_entry {
    char text[14];
    std::uint8_t length;
    std::uint8_t width;

    template <std::size_t N>
    constexpr text_entry(const char (&s)[N], std::uint8_t w) : text{}, length(N - 1), width(w)
    {
        static_assert(N <= sizeof text);
        for (std::size_t i = 0; i + 1 < N; i++)
            text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, length}; }
};

extern const std::array<text_entry, 256> calc_to_text;

// Decoding one calculator byte writes at most a line break and the longest
// table text; whole-entry copies need a little room beyond that.
inline constexpr std::size_t MAX_DECODED_PER_BYTE = 2 + 9;
inline constexpr std::size_t DECODE_SLACK = sizeof(text_entry);

// The output room that decoding `count` text bytes in one call needs: a
// part may end up to one line past its stop.
constexpr std::size_t decode_room(std::size_t count)
{
    return (count + MAX_LINE_LENGTH + 1) * MAX_DECODED_PER_BYTE + DECODE_SLACK;
}

// Where a conversion stands in the variable's text.
struct decode_walk {
    std::size_t position = 0;  // index into the text
    std::int64_t column = 1;   // column of the next output character
};

// Decides, before the byte at the walk's position, whether a line break
// comes first. A blank looks ahead over its run of blanks and the next word;
// when the blanks end the line, or the word does not fit, the position moves
// past the blanks (and past the line end) so that they are dropped. When it
// says no break for a blank, the whole run and the word after it fit.
bool need_break_decoding(byte_span text, std::int64_t line_length, bool convert_charset,
                         decode_walk &walk);

// Where decoding may stop in a window on a text that goes on behind it:
// no step that starts before the returned index looks at a byte at or past
// the window's end. 0 while there is no such place (the window ends in a
// run of blanks, or is shorter than two lines); then the window must grow.
std::size_t safe_decode_stop(byte_span window, const conversion_settings &settings);

// Decodes the text from the walk's position until the position reaches stop
// or the text ends, writing the DOS text to out, which must hold
// decode_room(stop - walk.position) bytes. Returns the number of bytes
// written. Calling it again with the same walk goes on where it left off, so
// a long text can be written in parts.
std::size_t decode_variable(byte_span text, const conversion_settings &settings, decode_walk &walk,
                            std::size_t stop, std::span<char> out);

// A Graph Link file decoded as it goes by, in parts: the checks see every
// byte, and the text goes through a window that holds what the next steps
// look ahead at, so that memory stays the same whatever the file's size.
struct decode_stream {
    conversion_settings settings;
    file_check check;
    bool text_ended = false;  // the text's zero byte has gone by
    std::unique_ptr<std::uint8_t[]> window;
    std::size_t window_size = 0;
    decode_walk walk;  // in the window
    std::unique_ptr<char[]> out;
};

// A stream at the file's first byte. Throws std::bad_alloc.
decode_stream start_decoding(const conversion_settings &settings);

// Takes the next part of the file, at most STREAM_PART bytes, and returns
// the DOS text that is ready, which stays valid until the next call.
std::span<const char> decode_part(decode_stream &stream, byte_span part);

// Once the file has ended: the rest of the DOS text. check_reasons of the
// stream's check then tells which checks the file failed.
std::span<const char> finish_decoding(decode_stream &stream);
