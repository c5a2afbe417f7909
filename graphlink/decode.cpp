#include "decode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "charset.h"
#include "listing.h"
#include "plain.h"
#include "tokens.h"
#include "vector.h"
#include "wrap.h"

namespace {

inline constexpr std::size_t DECODE_SLACK = sizeof(text_entry);

// The output room that decoding `count` text bytes in one call needs: a
// part may end up to one line past its stop.
constexpr std::size_t decode_room(std::size_t count)
{
    return (count + MAX_LINE_LENGTH + 1) * MAX_DECODED_PER_BYTE + DECODE_SLACK;
}

// The table the settings write calculator bytes with: none for the bytes as
// they are.
const text_table *written_table(const conversion_settings &settings)
{
    return settings.on('x') ? &calc_to_listing : text_table_of(settings.mapping);
}

// Writes the text of one calculator byte (the byte itself without a table)
// and counts its columns and look-alikes.
inline void put_text(std::uint8_t byte, const text_table *table, char *&out, std::int64_t &column,
                     std::uint64_t &look_alikes)
{
    if (table != nullptr) {
        const text_entry &entry = (*table)[byte];
        std::memcpy(out, entry.text, sizeof entry.text);
        out += entry.length;
        column += entry.width;
        look_alikes += entry.look_alike;
    } else {
        *out++ = static_cast<char>(byte);
        column++;
    }
}

inline void put_line_break(char *&out, std::int64_t &column)
{
    *out++ = '\r';
    *out++ = '\n';
    column = 1;
}

// What begins a line whose mark is the byte: with /l the mark itself, or a
// blank for a mark the text has no character for; either way a mark other
// than the plain one that the text does not show is counted.
inline void put_mark(std::uint8_t mark, bool keep, char *&out, decode_walk &walk)
{
    const bool known = is_line_mark(mark);
    walk.dropped_marks += mark != PLAIN_LINE && !(keep && known);
    if (keep)
        *out++ = static_cast<char>(known ? mark : PLAIN_LINE);
}

// Ends a line: CR LF, then the next line's mark, which stands behind the
// line end 0x0D at line_end (a line that a wrap starts is plain; a line end
// that is the text's last byte has none).
inline void end_line(byte_span text, std::size_t line_end, bool keep, char *&out,
                     std::int64_t &column, decode_walk &walk)
{
    put_line_break(out, column);
    if (line_end == NO_LINE_END)
        put_mark(PLAIN_LINE, keep, out, walk);
    else if (line_end + 1 < text.size())
        put_mark(text[line_end + 1], keep, out, walk);
}

// The calculator bytes that decode to one column: their text goes into a
// stretch whole, one byte or several.
bool takes_one_column(std::uint8_t byte, const text_table *table)
{
    return byte != CALC_LINE_END && (table == nullptr || (*table)[byte].width == 1);
}

// Takes the text of the bytes [from, to) of a text, each of one column,
// back from the end of what was written at `out`, and their look-alikes
// from the count.
inline void take_back(const std::uint8_t *from, const std::uint8_t *to, const text_table *table,
                      std::uint8_t *&out, std::uint64_t &look_alikes)
{
    for (const std::uint8_t *at = from; at < to; at++) {
        if (table == nullptr) {
            out--;
            continue;
        }
        const text_entry &entry = (*table)[*at];
        out -= std::max<std::size_t>(entry.length, 1);
        look_alikes -= entry.look_alike;
    }
}

// Whether every byte but a line end takes one column through the table,
// and none is a look-alike.
bool has_plain_entries(const text_table *table)
{
    for (std::size_t byte = 0; byte < 256; byte++)
        if ((byte != CALC_LINE_END && !takes_one_column(static_cast<std::uint8_t>(byte), table)) ||
            (table != nullptr && (*table)[byte].look_alike != 0))
            return false;
    return true;
}

std::int64_t width_of(std::uint8_t byte, const text_table *table)
{
    return table != nullptr ? (*table)[byte].width : 1;
}

// The wrap's rules for a calculator text: blanks make runs, 0x0D and the
// mark behind it end a line, and a byte takes its table text's columns.
struct decode_rules {
    const text_table *table;
    // Whether the table's entries are plain: every byte but a line end takes
    // one column, and none is a look-alike.
    bool plain_entries;

    static bool in_run(std::uint8_t byte) { return byte == BLANK; }
    static std::int64_t run_column(std::uint8_t, std::int64_t column) { return column + 1; }
    static bool ends_line(std::uint8_t byte) { return byte == CALC_LINE_END; }
    static std::size_t skip_line_end(byte_span text, std::size_t at)
    {
        return at < text.size() && text[at] == CALC_LINE_END ? std::min(at + 2, text.size()) : at;
    }
    static bool line_end_breaks(byte_span, std::size_t) { return true; }
    bool one_column(std::uint8_t byte) const { return takes_one_column(byte, table); }
    std::int64_t width(std::uint8_t byte) const { return width_of(byte, table); }
};

// Writes the text of a byte of one column at `to`: its entry copied whole,
// which the output's slack allows; and counts a look-alike.
inline void put_entry(const text_entry &entry, std::uint8_t *&to, std::uint64_t &look_alikes)
{
    std::memcpy(to, &entry, sizeof entry);
    to += entry.length;
    look_alikes += entry.look_alike;
}

// Writes the text of the first `taken` bytes of the block at `in`, whose
// bytes beyond plain ASCII are `odd`, at `out`: the block in one copy, then
// each odd byte through the table, counting its look-alikes, and the bytes
// behind it in one copy, which may read into the next block. Returns how
// many it takes: `taken`, or, unless the table's entries are plain
// (PLAIN_ENTRIES: each of one column, none a look-alike, so none is
// counted), fewer where a byte of more than one column stops it. Byte i of
// the block, or its text, goes to block_out + i, which moves on as a text
// longer than a byte goes out (a byte of a text has one: the zero byte ends
// it). The output's slack takes a block's copy and an entry beyond the text.
template <bool PLAIN_ENTRIES>
inline unsigned put_block(const text_table &table, const std::uint8_t *in, std::uint32_t odd,
                          unsigned taken, std::uint8_t *&out, std::uint64_t &look_alikes)
{
    std::uint8_t *block_out = out;
    std::memcpy(block_out, in, BLOCK_SIZE);
    for (; odd != 0; odd &= odd - 1) {
        const std::size_t at = static_cast<unsigned>(std::countr_zero(odd));
        const text_entry &entry = table[in[at]];
        if (!PLAIN_ENTRIES && entry.width != 1) {
            out = block_out + at;
            return static_cast<unsigned>(at);
        }
        std::memcpy(block_out + at, &entry, sizeof entry);
        block_out += entry.length - 1;
        if (!PLAIN_ENTRIES)
            look_alikes += entry.look_alike;
        std::memcpy(block_out + at + 1, in + at + 1, BLOCK_SIZE);
    }
    out = block_out + taken;
    return taken;
}

// The bytes of the block at `in` that put_block sends through the table.
inline std::uint32_t beyond_plain(const std::uint8_t *in)
{
    return block_bytes_outside(in, 0x20, PLAIN_LAST);
}

// The mask of a block's first `count` bytes.
constexpr std::uint32_t first_bytes(unsigned count)
{
    return (std::uint32_t{1} << count) - 1;
}

// How many bytes of the block at `in` come before its first line end: all
// of them where it holds none.
inline unsigned before_line_end(const std::uint8_t *in)
{
    return static_cast<unsigned>(
        std::countr_zero(block_bytes_equal(in, CALC_LINE_END) | std::uint32_t{1} << BLOCK_SIZE));
}

// Takes back what put_block wrote for the bytes [from, to) of a line, as
// take_back does. A plain byte's text is itself, as put_block wrote it, so
// only the others' are looked up, a block at a time (with their
// look-alikes, unless the entries are plain): the text holds a block from
// any byte before `to`.
template <bool PLAIN_ENTRIES>
inline void take_back_blocks(const text_table &table, const std::uint8_t *from,
                             const std::uint8_t *to, std::uint8_t *&out, std::uint64_t &look_alikes)
{
    out -= to - from;
    for (; from < to; from += BLOCK_SIZE) {
        std::uint32_t odd = beyond_plain(from);
        if (to - from < static_cast<std::ptrdiff_t>(BLOCK_SIZE))
            odd &= first_bytes(static_cast<unsigned>(to - from));
        for (; odd != 0; odd &= odd - 1) {
            const text_entry &entry = table[from[std::countr_zero(odd)]];
            out -= std::max<std::size_t>(entry.length, 1) - 1;
            if (!PLAIN_ENTRIES)
                look_alikes -= entry.look_alike;
        }
    }
}

// Writes the text of the block at `in`, whose bytes beyond plain ASCII are
// `odd`, up to its first line end (all of it where it holds none, as most
// blocks do, which need no mask) through put_block, and returns how many
// bytes it takes.
template <bool PLAIN_ENTRIES>
inline unsigned put_block_to_line_end(const text_table &table, const std::uint8_t *in,
                                      std::uint32_t odd, std::uint8_t *&out,
                                      std::uint64_t &look_alikes)
{
    const unsigned taken = before_line_end(in);
    if (taken < BLOCK_SIZE)
        odd &= first_bytes(taken);
    return put_block<PLAIN_ENTRIES>(table, in, odd, taken, out, look_alikes);
}

// Puts the text of the bytes from `from` up to from_end a block at a time
// through the table (put_block), and returns false where it stops: at a
// line end or, unless PLAIN_ENTRIES, a byte whose text is more than one
// column. It stops two blocks short of the readable end.
template <bool PLAIN_ENTRIES>
bool put_table_blocks(const text_table &table, const std::uint8_t *&from,
                      const std::uint8_t *from_end, const std::uint8_t *readable_end,
                      std::uint8_t *&to, std::uint64_t &look_alikes)
{
    const std::uint8_t *in = from;
    std::uint8_t *out = to;
    const std::uint8_t *const blocks_end =
        readable_end - from >= static_cast<std::ptrdiff_t>(2 * BLOCK_SIZE)
            ? std::min(from_end, readable_end - BLOCK_SIZE)
            : from;
    bool going = true;
    while (going && blocks_end - in >= static_cast<std::ptrdiff_t>(BLOCK_SIZE)) {
        const std::uint32_t odd = beyond_plain(in);
        if (odd == 0) {
            std::memcpy(out, in, BLOCK_SIZE);
            in += BLOCK_SIZE;
            out += BLOCK_SIZE;
            continue;
        }
        const unsigned put = put_block_to_line_end<PLAIN_ENTRIES>(table, in, odd, out, look_alikes);
        in += put;
        going = put == BLOCK_SIZE;
    }
    // The stretch's last bytes, fewer than a block, where two blocks are
    // readable.
    if (going && in < from_end &&
        readable_end - in >= static_cast<std::ptrdiff_t>(2 * BLOCK_SIZE)) {
        const unsigned taken = std::min(before_line_end(in), static_cast<unsigned>(from_end - in));
        in += put_block<PLAIN_ENTRIES>(table, in, beyond_plain(in) & first_bytes(taken), taken, out,
                                       look_alikes);
        going = in == from_end;
    }
    from = in;
    to = out;
    return going;
}

// Copies, byte for byte, the blanks and word bytes from the walk's position
// that stay on the current line: the common case, with no look-ahead. It
// stops at a line end, at a byte whose text is longer than one column, at
// the end of the text or where the line is full, and settle_stop tells what
// then. Without wrapping it stops at stop. Returns true when the walk can go
// on with another stretch.
bool put_stretch(byte_span text, std::int64_t line_length, const decode_rules &rules, bool marks,
                 decode_walk &walk, char *&out, std::size_t stop)
{
    const text_table *const table = rules.table;
    const std::size_t start = walk.position;
    const std::uint8_t *const in = text.data() + start;
    auto *const copy_to = reinterpret_cast<std::uint8_t *>(out);
    std::size_t length = text.size() - start;
    if (line_length != 0)
        length = std::min(length, room_on_line(line_length, walk.column));
    else
        length = std::min(length, stop - start);

    // The text written runs ahead of the bytes taken, where a character's
    // text is longer than a byte (UTF-8). The walk keeps its place in two
    // pointers, which stay in registers.
    const std::uint8_t *from = in;
    const std::uint8_t *const from_end = in + length;
    const std::uint8_t *const readable_end = text.data() + text.size();
    std::uint8_t *to = copy_to;
    std::uint64_t look_alikes = 0;
    constexpr bool little_endian = std::endian::native == std::endian::little;
    // Through a table a block at a time; without one, or where fewer than
    // two blocks are left to read, the steps below.
    bool going =
        !HAS_VECTORS || table == nullptr ||
        (rules.plain_entries
             ? put_table_blocks<true>(*table, from, from_end, readable_end, to, look_alikes)
             : put_table_blocks<false>(*table, from, from_end, readable_end, to, look_alikes));
    while (going && from < from_end) {
        // Without a table, on the vector path, sixteen bytes go in one step
        // up to a line end.
        if (HAS_VECTORS && table == nullptr &&
            from_end - from >= static_cast<std::ptrdiff_t>(BLOCK_SIZE)) {
            const unsigned plain = before_line_end(from);
            std::memcpy(to, from, BLOCK_SIZE);
            from += plain;
            to += plain;
            if (plain == BLOCK_SIZE)
                continue;
            break;
        }
        // Eight plain bytes go in one step; a word that holds any other
        // byte goes byte by byte, all eight of it, with no test on where
        // its plain bytes end, which text that mixes the two would mispredict.
        if (little_endian && from_end - from >= 8 && readable_end - from >= 8) {
            const std::uint64_t word = load_word(from);
            if (odd_bytes(word) == 0) {
                std::memcpy(to, &word, 8);
                from += 8;
                to += 8;
                continue;
            }
        }
        const std::uint8_t *const word_end = from + std::min<std::ptrdiff_t>(8, from_end - from);
        for (; from < word_end; from++) {
            if (!takes_one_column(*from, table)) {
                going = false;
                break;
            }
            if (table == nullptr)
                *to++ = *from;
            else
                put_entry((*table)[*from], to, look_alikes);
        }
    }
    const auto copied = static_cast<std::size_t>(from - in);
    const std::size_t stopped = start + copied;
    // The text of the bytes kept ends where the bytes behind them, up to
    // the stop, began to be written.
    const auto kept_end = [&](std::size_t kept) {
        take_back(text.data() + kept, text.data() + stopped, table, to, look_alikes);
        return reinterpret_cast<char *>(to);
    };
    const auto keep = [&](std::size_t kept, std::size_t next) {
        out = kept_end(kept);
        walk.column += static_cast<std::int64_t>(kept - start);
        walk.position = next;
    };
    const auto line_break = [&](std::size_t kept, std::size_t next, std::size_t line_end) {
        out = kept_end(kept);
        end_line(text, line_end, marks, out, walk.column, walk);
        walk.position = next;
    };
    const bool going_on =
        settle_stop(rules, text, start, stopped, copied == length, line_length, keep, line_break);
    walk.look_alikes += look_alikes;
    return going_on;
}

// Through a table on the vector path, line after line from the walk's
// position, a block at a time (put_block): a line goes up to its line end,
// up to where it is full, or up to a byte of more than one column, and the
// text of the block's bytes behind that is taken back. A line end with no
// blank before it becomes CR LF and the next line's mark at once;
// settle_stop tells what any other stop leaves, as for a stretch. It stops
// at stop, and before a line not all of which is readable two blocks
// ahead, for the stretches to go on from there. The walk's state stays in
// registers from line to line. Returns true where settle_stop leaves the
// next byte to the general step.
template <bool PLAIN_ENTRIES>
bool put_table_lines(byte_span text, std::int64_t line_length, const decode_rules &rules,
                     bool marks, decode_walk &walk, char *&out, std::size_t stop)
{
    const text_table &table = *rules.table;
    const std::uint8_t *const begin = text.data();
    if (text.size() < 2 * BLOCK_SIZE)
        return false;
    const std::uint8_t *const blocks_end = begin + text.size() - 2 * BLOCK_SIZE;
    const std::uint8_t *const stop_at = begin + stop;
    // The line's first byte and where its text begins, and where it is
    // full (without a wrap, stop).
    const std::uint8_t *line = begin + walk.position;
    auto *line_out = reinterpret_cast<std::uint8_t *>(out);
    std::int64_t column = walk.column;
    const auto full_from = [&](std::int64_t line_column) {
        if (line_length == 0)
            return stop_at;
        return line + std::min(text.size() - static_cast<std::size_t>(line - begin),
                               room_on_line(line_length, line_column));
    };
    const std::uint8_t *full = full_from(column);
    const std::uint8_t *in = line;
    std::uint8_t *to = line_out;
    // The look-alikes written, and those before the line.
    std::uint64_t look_alikes = walk.look_alikes;
    std::uint64_t line_look_alikes = look_alikes;
    // What settle_stop settles: the line's bytes before `kept` stay, and
    // the next one starts at `next`, after a line break that ends with the
    // mark behind line_end (none for a wrap).
    const auto start_at = [&](std::size_t next, std::int64_t next_column) {
        line = in = begin + next;
        line_out = to;
        line_look_alikes = look_alikes;
        full = full_from(next_column);
    };
    const auto keep = [&](std::size_t kept, std::size_t next) {
        take_back_blocks<PLAIN_ENTRIES>(table, begin + kept, in, to, look_alikes);
        column += static_cast<std::int64_t>(begin + kept - line);
        start_at(next, column);
    };
    const auto break_line = [&](std::size_t next, std::size_t line_end) {
        char *break_out = reinterpret_cast<char *>(to);
        end_line(text, line_end, marks, break_out, column, walk);
        to = reinterpret_cast<std::uint8_t *>(break_out);
        start_at(next, 1);
    };
    const auto line_break = [&](std::size_t kept, std::size_t next, std::size_t line_end) {
        take_back_blocks<PLAIN_ENTRIES>(table, begin + kept, in, to, look_alikes);
        break_line(next, line_end);
    };
    bool general_step_next = false;
    while (in <= blocks_end) {
        // A block of plain bytes alone, as most of a plain text is, is
        // copied with no look for a line end.
        const std::uint32_t odd = beyond_plain(in);
        unsigned put = BLOCK_SIZE;
        if (odd == 0) {
            std::memcpy(to, in, BLOCK_SIZE);
            to += BLOCK_SIZE;
        } else {
            put = put_block_to_line_end<PLAIN_ENTRIES>(table, in, odd, to, look_alikes);
        }
        in += put;
        if (in < full && put == BLOCK_SIZE)
            continue;
        // The line stops in this block: at a line end, which its bytes
        // went out up to, or where it is full, and the bytes beyond it are
        // taken back with those that settle_stop takes back (up to `in`).
        const std::uint8_t *const end = std::min(in, full);
        const auto stopped = static_cast<std::size_t>(end - begin);
        if (*end == CALC_LINE_END && (line_length == 0 || end == line || end[-1] != BLANK)) {
            break_line(std::min(stopped + 2, text.size()), stopped);
        } else if (!settle_stop(rules, text, static_cast<std::size_t>(line - begin), stopped,
                                end == full, line_length, keep, line_break)) {
            general_step_next = true;
            break;
        }
        if (line >= stop_at)
            break;
    }
    walk.position = static_cast<std::size_t>(line - begin);
    walk.column = column;
    walk.look_alikes = line_look_alikes;
    out = reinterpret_cast<char *>(line_out);
    return general_step_next;
}

// Without a table or a wrap every byte but a line end is its own text: the
// text goes a window at a time from the walk's position while a whole one is
// left before stop, then a block at a time, and each line end in one becomes
// CR LF and the next line's mark, with no other test. What is left goes the
// general way.
void put_plain_lines(byte_span text, bool marks, decode_walk &walk, char *&out, std::size_t stop)
{
    std::size_t pos = walk.position;
    std::int64_t column = walk.column;
    char *written = out;
    // A line end's mark may take the position one past stop.
    const auto put_lines = [&]<std::size_t STEP>(std::integral_constant<std::size_t, STEP>,
                                                 auto line_ends_of) {
        while (pos + STEP <= stop) {
            const std::uint64_t line_ends = line_ends_of(text.data() + pos);
            std::memcpy(written, text.data() + pos, STEP);
            if (line_ends == 0) {
                pos += STEP;
                written += STEP;
                column += STEP;
                continue;
            }
            const auto plain = static_cast<std::size_t>(std::countr_zero(line_ends));
            pos += plain;
            written += plain;
            end_line(text, pos, marks, written, column, walk);
            pos = std::min(pos + 2, text.size());
        }
    };
    put_lines(std::integral_constant<std::size_t, WINDOW_SIZE>{},
              [](const std::uint8_t *at) { return window_bytes_equal(at, CALC_LINE_END); });
    put_lines(std::integral_constant<std::size_t, BLOCK_SIZE>{},
              [](const std::uint8_t *at) { return block_bytes_equal(at, CALC_LINE_END); });
    walk.position = pos;
    walk.column = column;
    out = written;
}

// A line end (0x0D and the next line's attribute byte) becomes CR LF; a 0x0D
// that is the text's last byte still ends its line, and the walk stops there.
// Stretches of ordinary text go out in bulk; what they leave goes through the
// break test, and where it lets a byte through, the rest of its word (and,
// for a blank, the rest of its run) goes out in one loop: none of it can need
// a break that the test would not see coming.
std::size_t decode_variable(byte_span text, const conversion_settings &settings,
                            std::int64_t line_length, bool plain_entries, decode_walk &walk,
                            std::size_t stop, std::span<char> out)
{
    const text_table *const table = written_table(settings);
    const decode_rules rules{table, plain_entries};
    stop = std::min(stop, text.size());
    char *written = out.data();
    const bool marks = settings.on('l');
    if (HAS_VECTORS && table == nullptr && line_length == 0)
        put_plain_lines(text, marks, walk, written, stop);

    while (walk.position < stop) {
        bool general_step_next = false;
        if (HAS_VECTORS && table != nullptr) {
            general_step_next =
                rules.plain_entries
                    ? put_table_lines<true>(text, line_length, rules, marks, walk, written, stop)
                    : put_table_lines<false>(text, line_length, rules, marks, walk, written, stop);
            if (walk.position >= stop)
                break;
        }
        if (!general_step_next && put_stretch(text, line_length, rules, marks, walk, written, stop))
            continue;
        if (walk.position >= stop)
            break;
        // The general step, for what the stretch leaves. It works on copies
        // of the walk, which the output's stores cannot alias.
        std::size_t pos = walk.position;
        std::int64_t column = walk.column;
        std::uint64_t look_alikes = walk.look_alikes;
        std::size_t line_end;
        if (text[pos] == CALC_LINE_END) {
            end_line(text, pos, marks, written, column, walk);
            pos = std::min(pos + 2, text.size());
        } else if (need_break(rules, text, line_length, pos, column, line_end)) {
            end_line(text, line_end, marks, written, column, walk);
        } else {
            while (pos < stop && text[pos] == BLANK)
                put_text(text[pos++], table, written, column, look_alikes);
            while (pos < stop && text[pos] != BLANK && text[pos] != CALC_LINE_END &&
                   (line_length == 0 || column <= line_length))
                put_text(text[pos++], table, written, column, look_alikes);
        }
        walk.position = pos;
        walk.column = column;
        walk.look_alikes = look_alikes;
    }
    return static_cast<std::size_t>(written - out.data());
}

// The window holds what is left of the last part and the next one.
constexpr std::size_t WINDOW_CAPACITY = 2 * STREAM_PART;

bool is_blank(std::uint8_t byte)
{
    return byte == BLANK;
}

bool is_line_end(std::uint8_t byte)
{
    return byte == CALC_LINE_END;
}

// Without wrapping a step looks at the byte at its stop and, for a line
// end, at the attribute byte behind it.
std::size_t safe_decode_stop(byte_span window, std::int64_t line_length)
{
    if (line_length == 0)
        return window.size() > 2 ? window.size() - 2 : 0;
    return safe_stop_before_runs(window.data(), window.size(),
                                 static_cast<std::size_t>(line_length), is_blank);
}

// A program's, function's or string's text: each byte's text, and CR LF for
// each 0x0D; counts its look-alikes.
std::size_t decode_bare_lines(byte_span text, const text_table *table, char *out,
                              std::uint64_t &look_alikes)
{
    char *written = out;
    std::int64_t column = 1;
    // On a copy, which the text's stores cannot alias.
    std::uint64_t count = look_alikes;
    for (const std::uint8_t byte : text) {
        if (byte == CALC_LINE_END)
            put_line_break(written, column);
        else
            put_text(byte, table, written, column, count);
    }
    look_alikes = count;
    return static_cast<std::size_t>(written - out);
}

// Decodes the window as far as is safe (all of it once the text has ended)
// and moves what is left to its front. When that is more than a part, a
// run of blanks longer than a line fills it: such a run is dropped with a
// line break whatever its length, so it is shortened to a line's length and
// one, and the window never grows.
std::span<const char> decode_window(decode_stream &stream)
{
    std::uint8_t *const window = stream.window.get();
    const byte_span text(window, stream.window_size);
    const std::size_t stop =
        stream.text_ended ? text.size() : safe_decode_stop(text, stream.line_length);
    std::size_t written = 0;
    if (stream.first_mark) {
        char *mark = stream.out.get();
        put_mark(*stream.first_mark, stream.settings.on('l'), mark, stream.walk);
        written = static_cast<std::size_t>(mark - stream.out.get());
        stream.first_mark.reset();
    }
    if (stop > stream.walk.position)
        written += decode_variable(text, stream.settings, stream.line_length, stream.plain_entries,
                                   stream.walk, stop,
                                   {stream.out.get() + written, decode_room(WINDOW_CAPACITY)});

    const std::size_t left = text.size() - stream.walk.position;
    std::memmove(window, window + stream.walk.position, left);
    stream.window_size = left;
    stream.walk.position = 0;
    if (left > STREAM_PART)
        stream.window_size = shorten_runs(
            window, left, static_cast<std::size_t>(stream.line_length) + 1, is_blank, is_line_end);
    return {stream.out.get(), written};
}

// Keeps the first bytes of the DOS text as they go out.
std::span<const char> noted(decode_stream &stream, std::span<const char> text)
{
    for (std::size_t i = 0; stream.text_start_size < 2 && i < text.size(); i++)
        stream.text_start[stream.text_start_size++] = static_cast<std::uint8_t>(text[i]);
    return text;
}

}  // namespace

bool begins_like_utf16(const decode_stream &stream)
{
    bool big_endian;
    return stream.text_start_size == 2 && begins_utf16(stream.text_start, big_endian);
}

decode_stream start_decoding(const conversion_settings &settings)
{
    decode_stream stream;
    restart_decoding(stream, settings);
    return stream;
}

void restart_decoding(decode_stream &stream, const conversion_settings &settings)
{
    std::unique_ptr<std::uint8_t[]> window = std::move(stream.window);
    std::unique_ptr<char[]> out = std::move(stream.out);
    stream = decode_stream{};
    stream.settings = settings;
    stream.line_length = resolve_line_length(settings.line_length, DEFAULT_TEXT_LINE_LENGTH);
    stream.plain_entries = has_plain_entries(written_table(settings));
    stream.window = window ? std::move(window) : new_buffer<std::uint8_t>(WINDOW_CAPACITY);
    stream.out = out ? std::move(out) : new_buffer<char>(decode_room(WINDOW_CAPACITY));
}

std::span<std::uint8_t> decode_buffer(decode_stream &stream)
{
    return {stream.window.get() + stream.window_size, STREAM_PART};
}

// The text runs from the kind's offset (0x5B for a text) to the first zero
// byte, or for the other kinds to the data's end where that comes first;
// what follows it only goes through the checks.
std::span<const char> decode_part(decode_stream &stream, byte_span part)
{
    const std::span<std::uint8_t> buffer = decode_buffer(stream);
    if (part.data() != buffer.data() && !part.empty())
        std::memmove(buffer.data(), part.data(), part.size());
    const std::uint64_t offset = stream.check.length;
    check_part(stream.check, part);
    const std::uint64_t end_of_part = offset + part.size();
    if (offset <= ENTRIES_OFFSET + ENTRY_TYPE_AT && end_of_part > ENTRIES_OFFSET + ENTRY_TYPE_AT)
        stream.kind = &kind_of_file(stream.check);
    const kind_model &kind = *stream.kind;
    if (kind.marked_lines && offset <= FIRST_MARK_OFFSET && end_of_part > FIRST_MARK_OFFSET)
        stream.first_mark = buffer[FIRST_MARK_OFFSET - offset];
    const std::size_t text_start = text_offset(kind);
    if (!stream.text_ended && end_of_part > text_start) {
        const std::size_t skip = offset < text_start ? text_start - offset : 0;
        std::size_t take = part.size() - skip;
        if (!kind.marked_lines) {
            const std::uint64_t data_end = DATA_OFFSET + stored_data_size(stream.check);
            take = offset + skip < data_end
                       ? std::min<std::uint64_t>(take, data_end - offset - skip)
                       : 0;
        }
        // A program's data is held whole: stored tokenized, it holds zero
        // bytes anywhere.
        const std::size_t end =
            kind.stored_tokenized != nullptr ? take : find_text_end(buffer.subspan(skip, take));
        stream.text_ended = end < part.size() - skip;
        if (kind.marked_lines) {
            // The walk starts behind the head's bytes, which stay where
            // they are until the window moves along.
            stream.walk.position += skip;
            stream.window_size += skip + end;
        } else {
            if (skip > 0)
                std::memmove(buffer.data(), buffer.data() + skip, end);
            stream.window_size += end;
        }
    }
    if (!kind.marked_lines)
        return {};
    return noted(stream, decode_window(stream));
}

std::span<const char> finish_decoding(decode_stream &stream)
{
    stream.text_ended = true;
    const kind_model &kind = *stream.kind;
    if (kind.marked_lines)
        return noted(stream, decode_window(stream));
    if (!stream.finished) {
        stream.finished = true;
        const std::size_t data_size =
            stream.check.length >= DATA_OFFSET ? stored_data_size(stream.check) : 0;
        stream.tokenized =
            kind.stored_tokenized != nullptr && kind.stored_tokenized(stream.check.tail, data_size);
        const byte_span data(stream.window.get(), stream.window_size);
        if (stream.tokenized) {
            detokenized text = detokenize(data);
            if (text.failure != nullptr) {
                stream.unreadable = text.failure;
                stream.unreadable_at = DATA_OFFSET + text.failed_at;
            }
            stream.held = std::move(text.text);
        } else {
            // A program's or function's last line ends with a line end, as
            // TI's software lists it (a listing's own line end stands behind
            // it), and a text that ends in 0x0D gets one more: writing drops
            // one line end at the end of a text, so that it is written back
            // as it was.
            stream.held.assign(data.begin(), data.begin() + find_text_end(data));
            if ((!kind.header_word.empty() && !stream.settings.on('x')) ||
                (!stream.held.empty() && stream.held.back() == CALC_LINE_END))
                stream.held.push_back(CALC_LINE_END);
        }
        stream.window_size = 0;
    }
    // At most a part's worth at a time, which the output buffer holds.
    const std::size_t piece = std::min(stream.held.size() - stream.held_written, STREAM_PART);
    const std::size_t written = decode_bare_lines(
        byte_span(stream.held).subspan(stream.held_written, piece), written_table(stream.settings),
        stream.out.get(), stream.walk.look_alikes);
    stream.held_written += piece;
    return noted(stream, {stream.out.get(), written});
}
