// Variable to text: a Graph Link variable's text written out as DOS text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "charset.h"
#include "layout.h"
#include "settings.h"

// Decoding one calculator byte writes at most a line break, a line mark and
// the longest table text (a listing's \integral\); whole-entry copies need
// a little room beyond that.
inline constexpr std::size_t MAX_DECODED_PER_BYTE = 2 + 1 + 10;

// Where a conversion stands in the variable's text.
struct decode_walk {
    std::size_t position = 0;  // index into the text
    std::int64_t column = 1;   // column of the next output character
    // Lines whose mark is not the plain one and that the text does not
    // show: without /l all of them, with /l those of no known mark.
    std::uint64_t dropped_marks = 0;
    // With /c, the characters written as look-alikes.
    std::uint64_t look_alikes = 0;
};

// A Graph Link file decoded as it goes by, in parts: the checks see every
// byte, and the text goes through a window that holds what the next steps
// look ahead at, so that memory stays the same whatever the file's size.
//
// The file's entry tells its kind. A text's lines are wrapped and marked
// as the settings say; the other kinds' are never wrapped and have no
// marks, and their data, which their size field bounds, is held until the
// file has ended: a program the calculator has run (stored tokenized) is
// then read back into the text its tokens stand for.
struct decode_stream {
    conversion_settings settings;
    std::int64_t line_length = 0;  // the settings' line length, /w's default resolved
    // Whether the table the text is written with has plain entries: every
    // byte but a line end takes one column, and none is a look-alike.
    bool plain_entries = true;
    file_check check;
    const kind_model *kind = &KINDS[0];
    bool text_ended = false;  // the text's zero byte has gone by
    bool tokenized = false;   // the variable held tokens, read back into their text
    // Tokens that do not read: why, and the file offset of the byte where
    // they failed; there is then no text.
    const char *unreadable = nullptr;
    std::size_t unreadable_at = 0;
    // Once the file has ended: a held variable's calculator text, written
    // out in pieces.
    bool finished = false;
    std::vector<std::uint8_t> held;
    std::size_t held_written = 0;
    // The first line's mark, from 0x5A, until it is written.
    std::optional<std::uint8_t> first_mark;
    std::unique_ptr<std::uint8_t[]> window;
    std::size_t window_size = 0;
    decode_walk walk;  // in the window
    std::unique_ptr<char[]> out;
    // The first two bytes of the DOS text, which read again could be taken
    // for a UTF-16 byte-order mark.
    std::uint8_t text_start[2] = {};
    std::size_t text_start_size = 0;
};

// True when the DOS text the stream wrote begins with the bytes of a UTF-16
// byte-order mark (FF FE or FE FF), which makes a reader take it as UTF-16.
bool begins_like_utf16(const decode_stream &stream);

// A stream at the file's first byte. Throws std::bad_alloc.
decode_stream start_decoding(const conversion_settings &settings);

// Sets the stream back to a file's first byte, keeping its buffers: the
// variables of a group are read one after another through one stream.
void restart_decoding(decode_stream &stream, const conversion_settings &settings);

// Where the next part is best read: a part handed over there is not copied.
std::span<std::uint8_t> decode_buffer(decode_stream &stream);

// Takes the next part of the file, at most STREAM_PART bytes, and returns
// the DOS text that is ready, which stays valid until the next call.
std::span<const char> decode_part(decode_stream &stream, byte_span part);

// Once the file has ended: the rest of the DOS text, a piece at a time:
// called again until it gives nothing. None where the stream then says
// unreadable. check_failures of the stream's check then tells which checks
// the file failed.
std::span<const char> finish_decoding(decode_stream &stream);
