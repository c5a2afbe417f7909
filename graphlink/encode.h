// Text to variable: a DOS text file turned into a Graph Link variable of
// one of the kinds that have a text form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "layout.h"
#include "listing.h"
#include "settings.h"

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
    std::size_t position = 0;   // index into the text
    std::int64_t column = 1;    // column of the next calculator character
    std::uint64_t lone_cr = 0;  // CR bytes dropped that no LF followed
};

// A text turned into a variable as it goes by, in parts, through a window
// that holds what the next steps look ahead at; the calculator text goes
// straight into the file's buffer, which a variable's size limit bounds.
// With /l, the marks that begin the text's lines, taken from their first
// characters as the text comes in, for the line ends that start them.
struct line_mark_queue {
    std::optional<std::uint8_t> first;  // the first line's
    std::vector<std::uint8_t> marks;    // those of the lines behind it
    std::size_t next = 0;               // the next to go behind a line end
    bool at_line_start = true;          // the next byte to come begins a line
    std::uint64_t unmarked = 0;         // lines that begin with no mark, taken as plain
    std::uint64_t stripped = 0;         // marks taken out of the input
    int order_mark_seen = 0;            // bytes of a UTF-8 byte-order mark at the start
};

// A text becomes a text variable as its lines come, wrapped and marked as
// the settings say; it becomes any other kind once it has ended, with bare
// line ends and no wrap, shaped by its kind's habits.
struct encode_stream {
    conversion_settings settings;
    const kind_model *kind = &KINDS[0];
    std::size_t text_limit = 0;    // the calculator bytes beyond which the text is too long
    std::int64_t line_length = 0;  // the settings' line length, /w's default resolved
    line_mark_queue line_marks;
    std::uint64_t taken = 0;                 // input bytes taken so far
    std::optional<std::uint64_t> zero_byte;  // offset of a zero byte that ended the text
    bool too_long = false;                   // the text outgrew the 16-bit size field
    std::unique_ptr<std::uint8_t[]> window;
    std::size_t window_size = 0;
    encode_walk walk;  // in the window
    std::unique_ptr<std::uint8_t[]> file;
    std::size_t text_size = 0;  // calculator bytes written at TEXT_OFFSET, marks included
    utf8_reader utf8;           // for a UTF-8 text
    utf8_sniff sniff;           // for a text taken as it is, or with /c
    bool utf8_mark = false;     // such a text begins with the UTF-8 byte-order mark
    // The text's first bytes, fewer than a UTF-8 mark's or the listing
    // layout's first line's, held at the window's start until they tell
    // whether it begins with a byte-order mark or as a listing.
    std::size_t start_held = 0;
    bool start_told = false;
    std::size_t raw_tail = 0;  // its bytes behind the window's text, not yet converted
    // A text in the listing layout, read as calculator bytes and escapes
    // whatever the settings' mapping.
    bool listing = false;
    listing_reader listing_text;
    // A text that begins with a UTF-16 byte-order mark, read as the UTF-8
    // of its characters: the reader, and the part's bytes it has yet to
    // take (a pair cut by the part's end first).
    bool utf16 = false;
    utf16_reader utf16_text;
    std::unique_ptr<std::uint8_t[]> utf16_input;
    std::size_t utf16_held = 0;
};

struct encode_result {
    byte_span file;                              // header, block and checksum
    std::size_t block_length = 0;                // L, the variable block's length
    encode_status status = encode_status::made;  // else there is no file
    std::optional<std::uint64_t> zero_byte;      // offset of a zero byte that cut the text
    std::uint64_t invalid_utf8 = 0;              // ill-formed UTF-8 sequences written as '?'
    std::uint64_t invalid_utf16 = 0;             // ill-formed UTF-16 sequences written as '?'
    std::uint64_t unmapped = 0;                  // characters the calculator lacks, written as '?'
    std::uint64_t unmarked_lines = 0;            // with /l, lines that began with no mark
    std::uint64_t lone_cr = 0;                   // CR bytes dropped that no LF followed
    bool looks_like_utf8 = false;  // a text taken as it is or with /c, that /u would read
    variable_label label;          // the variable's, a program's header's name included
    bool named_by_header = false;  // a program's header named the variable
    // In a listing, escapes that name no calculator character, kept as they
    // stand: the first ones, and how many there were.
    std::vector<std::string> unknown_escapes;
    std::uint64_t unknown_escape_count = 0;
};

// The 40-character comment that dates the file.
std::string converted_comment(const local_time &now);

// The header of a new group of the model's variables, dated now, with no
// variable yet.
graph_link_header start_group(calculator model, const local_time &now);

// A stream at the text's first byte, for a variable of the kind. A text
// of calculator bytes (read from a variable) is taken as it is: no
// byte-order mark or listing is looked for. Throws std::bad_alloc.
encode_stream start_encoding(const conversion_settings &settings,
                             variable_kind kind = variable_kind::text,
                             bool calculator_bytes = false);

// Where the next part is best read: a part handed over there is not copied.
std::span<std::uint8_t> encode_buffer(encode_stream &stream);

// Takes the next part of the text, at most STREAM_PART bytes. A text whose
// first part begins with a UTF-16 byte-order mark is read as UTF-16 and
// mapped as /u maps UTF-8, and one whose first line is \START92\ as a
// listing, whatever the settings' mapping. Returns false once the rest of
// the input no longer matters: a zero byte (a U+0000 of UTF-16) ended the
// text, a listing's \STOP92\ did, or the text is too long for a variable.
bool encode_part(encode_stream &stream, byte_span part);

// Once the input has ended (or encode_part said so): the whole Graph Link
// file for the labelled variable of the stream's kind, which lives in the
// stream's buffer, or the status that says why there is none.
encode_result finish_encoding(encode_stream &stream, const variable_label &label,
                              const local_time &now);
