#include "encode.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "charset.h"
#include "plain.h"
#include "wrap.h"

namespace {

constexpr std::uint8_t TAB = 0x09;
constexpr std::uint8_t LINE_FEED = 0x0A;
constexpr std::uint8_t CARRIAGE_RETURN = 0x0D;

// Writes a calculator line end: 0x0D, then the mark of the line it starts.
inline void put_calc_line_end(std::uint8_t *&out, std::uint8_t mark)
{
    *out++ = CALC_LINE_END;
    *out++ = mark;
}

// The mark of the line that a line end starts, where the text goes on at
// next: with /l, when the line end comes from an LF, the next line's from
// the queue; otherwise plain.
inline std::uint8_t next_mark(line_mark_queue *queue, byte_span text, std::size_t next)
{
    if (queue == nullptr || next == 0 || text[next - 1] != LINE_FEED ||
        queue->next >= queue->marks.size())
        return PLAIN_LINE;
    return queue->marks[queue->next++];
}

// Tab stops every 8 columns; no option changes them, and the break test's
// look-ahead counts with the same stops.
constexpr std::int64_t tab_width = 8;

// The file is built in one buffer: header, block, checksum. The block's
// text may run past the largest legal size by what one step of the walk can
// add before the walk notices (a line written ahead of its wrap decision, a
// tab, a line end), so the walk can stop at the first step that passes it.
// The other kinds' texts are written with a mark behind each line end that
// goes once the text has ended, and their habits may take a colon from
// each line: a line of one byte or none becomes up to three, so only a
// walk of more than three times the largest text is sure to be too long;
// the text that the kind's habits make is judged once it has ended.
constexpr std::size_t WALK_SLACK = 2 * MAX_LINE_LENGTH + 64;
constexpr std::size_t text_limit_of(const kind_model &kind)
{
    return kind.marked_lines ? MAX_TEXT_SIZE : 3 * max_text_size(kind);
}

// The window holds what is left of the last part, the UTF-8 or listing
// bytes that wait for the next one, and the next part.
constexpr std::size_t WINDOW_CAPACITY = 2 * STREAM_PART + LISTING_MOST_LEFT;

bool is_blank_or_tab(std::uint8_t b)
{
    return b == BLANK || b == TAB;
}

bool ends_word(std::uint8_t b)
{
    return b <= BLANK && (b == BLANK || b == TAB || b == CARRIAGE_RETURN || b == LINE_FEED);
}

// The tab rule: a tab's blanks run to the next column that is a multiple of
// tab_width, so the next character stands at 8j + 1.
constexpr bool ends_tab(std::int64_t column)
{
    return column % tab_width == 0;
}

// The column behind a tab at `column`.
std::int64_t next_tab_stop(std::int64_t column)
{
    while (!ends_tab(column++)) {
    }
    return column;
}

// The index behind a line end at text[at]: a CR, an LF or a CR LF, none
// where there is neither. A CR that no LF follows is counted in lone_cr.
std::size_t skip_line_end(byte_span text, std::size_t at, std::uint64_t &lone_cr)
{
    if (at < text.size() && text[at] == CARRIAGE_RETURN) {
        at++;
        if (at == text.size() || text[at] != LINE_FEED)
            lone_cr++;
    }
    if (at < text.size() && text[at] == LINE_FEED)
        at++;
    return at;
}

// Writes a run of blanks and tabs, tabs as blanks up to the next tab stop.
// Returns the position behind it; it stops early once the block is full.
std::size_t put_run(byte_span text, std::size_t pos, std::uint8_t *&out, const std::uint8_t *limit,
                    std::int64_t &column)
{
    for (; pos < text.size() && is_blank_or_tab(text[pos]) && out <= limit; pos++) {
        if (text[pos] == BLANK) {
            *out++ = BLANK;
            column++;
        } else {
            do
                *out++ = BLANK;
            while (!ends_tab(column++));
        }
    }
    return pos;
}

// Writes the bytes of a word that stay on the line (each takes one column),
// through the table, where there is one. Returns the position behind
// them; it stops early once the block is full.
std::size_t put_word(byte_span text, std::size_t pos, std::int64_t line_length,
                     const byte_table *table, std::uint8_t *&out, const std::uint8_t *limit,
                     std::int64_t &column)
{
    std::size_t end = text.size();
    if (line_length != 0)
        end = pos + std::min(end - pos, room_on_line(line_length, column));
    const std::size_t room = out <= limit ? static_cast<std::size_t>(limit + 1 - out) : 0;
    end = pos + std::min(end - pos, room);

    const std::size_t start = pos;
    std::uint8_t *o = out;
    if (table != nullptr) {
        for (; pos < end && !ends_word(text[pos]); pos++)
            *o++ = (*table)[text[pos]];
    } else {
        for (; pos < end && !ends_word(text[pos]); pos++)
            *o++ = text[pos];
    }
    out = o;
    column += static_cast<std::int64_t>(pos - start);
    return pos;
}

// The wrap's rules for a text: blanks and tabs make runs, with tabs to the
// next tab stop; a CR, an LF or a CR LF is a line end, and a CR that no LF
// follows is dropped (and counted) without ending its line; every byte that
// a stretch copies takes one column.
struct encode_rules {
    std::uint64_t *lone_cr;

    static bool in_run(std::uint8_t byte) { return is_blank_or_tab(byte); }
    static std::int64_t run_column(std::uint8_t byte, std::int64_t column)
    {
        return byte == BLANK ? column + 1 : next_tab_stop(column);
    }
    static bool ends_line(std::uint8_t byte)
    {
        return byte == CARRIAGE_RETURN || byte == LINE_FEED;
    }
    std::size_t skip_line_end(byte_span text, std::size_t at) const
    {
        return ::skip_line_end(text, at, *lone_cr);
    }
    static bool line_end_breaks(byte_span text, std::size_t next)
    {
        return text[next - 1] == LINE_FEED;
    }
    static bool one_column(std::uint8_t byte) { return byte >= BLANK; }
    static std::int64_t width(std::uint8_t) { return 1; }
};

// Maps COUNT bytes (an even number) through the table, two at a time where
// it is kept so: SSE2 has no byte shuffle to look them up with, and the
// fixed count lets the compiler unroll it.
template <std::size_t COUNT>
void map_bytes(const byte_table &table, const std::uint8_t *from, std::uint8_t *to)
{
    if constexpr (PAIRED_TABLES) {
        // Once: the stores may alias the pointer.
        const std::uint16_t *const pairs = table.pairs->data();
        for (std::size_t k = 0; k < COUNT; k += 2) {
            std::uint16_t pair;
            std::memcpy(&pair, from + k, 2);
            std::memcpy(to + k, pairs + pair, 2);
        }
    } else {
        for (std::size_t k = 0; k < COUNT; k++)
            to[k] = table[from[k]];
    }
}

// A stretch of a wrapped text whose line and the byte behind it lie in one
// window (at least a window being readable at in), copied whole to copy_to;
// for a text that goes through a table (MAPPED), each block of it that
// holds a byte the table changes (above 0x7B) is mapped whole. The window's
// controls tell where the stretch stops. Settles the two common stops as
// settle_stop would, found from the window's masks: a line end with no
// blank before it, and a full line whose next byte is no blank, which
// breaks behind the last blank of the line, or in its last word when there
// is none. Returns false, with the stretch's length in copied, for
// settle_stop to tell what any other stop leaves.
template <bool MAPPED, typename Keep, typename LineBreak>
bool settle_in_window(byte_span text, std::size_t start, std::size_t length,
                      const byte_table *table, std::uint64_t *lone_cr, std::uint8_t *copy_to,
                      std::size_t &copied, Keep &&keep, LineBreak &&line_break)
{
    const std::uint8_t *const in = text.data() + start;
    const std::uint64_t controls = copy_window_controls(in, copy_to);
    const auto control = static_cast<std::size_t>(std::countr_zero(controls | 1ULL << 63));
    copied = std::min(control, length);
    if constexpr (MAPPED)
        for (std::size_t block = 0; BLOCK_SIZE * block < copied; block++) {
            const std::uint8_t *const from = in + BLOCK_SIZE * block;
            if (block_bytes_above(from, PLAIN_LAST) != 0)
                map_bytes<BLOCK_SIZE>(*table, from, copy_to + BLOCK_SIZE * block);
        }
    if (control <= length) {
        const std::uint8_t stopped_byte = in[control];
        if ((stopped_byte != CARRIAGE_RETURN && stopped_byte != LINE_FEED) ||
            (control > 0 && in[control - 1] == BLANK))
            return false;
        const std::size_t stopped = start + control;
        const std::size_t next = skip_line_end(text, stopped, *lone_cr);
        if (text[next - 1] == LINE_FEED)
            line_break(stopped, next, stopped);
        else
            keep(stopped, next);
        return true;
    }
    if (in[length] == BLANK)
        return false;
    const std::uint64_t blanks = window_bytes_equal(in, BLANK);
    const std::uint64_t line_blanks = blanks & ((1ULL << length) - 1);
    if (line_blanks == 0) {
        line_break(start + length, start + length, NO_LINE_END);
        return true;
    }
    // The word behind the line's last blank moves on; the blanks before it go.
    const auto word = static_cast<std::size_t>(64 - std::countl_zero(line_blanks));
    const std::uint64_t kept = ~blanks & ((1ULL << word) - 1);
    const auto run = kept == 0 ? 0 : static_cast<std::size_t>(64 - std::countl_zero(kept));
    line_break(start + run, start + word, NO_LINE_END);
    return true;
}

// Copies, byte for byte, the blanks and word bytes from the walk's position
// that stay on the current line: the common case, with no look-ahead. It
// stops at a control byte (tab, CR, LF and the like), at the end of the text
// or where the line is full, and settle_stop tells what then. Returns true
// when the walk can go on with another stretch.
template <bool MAPPED>
bool put_stretch(byte_span text, std::int64_t line_length, const byte_table *table,
                 line_mark_queue *marks, encode_walk &walk, std::uint8_t *&out,
                 const std::uint8_t *limit)
{
    const std::size_t start = walk.position;
    const std::uint8_t *const in = text.data() + start;
    std::uint8_t *const copy_to = out;
    std::size_t length = text.size() - start;
    if (line_length != 0)
        length = std::min(length, room_on_line(line_length, walk.column));
    else
        length = std::min<std::size_t>(length, copy_to <= limit ? limit + 1 - copy_to : 0);

    // Without a table every byte from the blank up stays as it is. With one,
    // each such byte goes through it. On the vector path a block of sixteen
    // bytes in 0x20..0x7B, which the table leaves as they are, is copied
    // after one test; any other block is searched for its first control
    // byte, and its bytes before that are copied where they all lie in that
    // range and mapped otherwise. The copy may write past them: out has room
    // for a line beyond the limit, which a stretch never starts behind.
    const std::size_t readable = text.size() - start;
    std::size_t copied = 0;
    if constexpr (!MAPPED) {
        copied = copy_plain_ascii<0xFF>(in, length, readable, copy_to);
    } else if constexpr (HAS_VECTORS) {
        while (readable - copied >= BLOCK_SIZE) {
            const std::uint8_t *const block = in + copied;
            const std::uint32_t others = block_bytes_outside(block, BLANK, PLAIN_LAST);
            if (others == 0 && length - copied >= BLOCK_SIZE) {
                std::memcpy(copy_to + copied, block, BLOCK_SIZE);
                copied += BLOCK_SIZE;
                continue;
            }
            const std::uint32_t controls = block_bytes_outside(block, BLANK, 0xFF);
            const std::size_t mapped = std::min<std::size_t>(
                controls == 0 ? BLOCK_SIZE : std::countr_zero(controls), length - copied);
            const std::uint32_t wanted = (std::uint32_t{1} << mapped) - 1;
            if ((others & wanted) == 0) {
                std::memcpy(copy_to + copied, block, BLOCK_SIZE);
            } else if (mapped == BLOCK_SIZE) {
                map_bytes<BLOCK_SIZE>(*table, block, copy_to + copied);
            } else {
                for (std::size_t k = 0; k < mapped; k++)
                    copy_to[copied + k] = (*table)[block[k]];
            }
            copied += mapped;
            if (mapped < BLOCK_SIZE)
                break;
        }
        if (readable - copied < BLOCK_SIZE)
            for (; copied < length && in[copied] >= BLANK; copied++)
                copy_to[copied] = (*table)[in[copied]];
    } else {
        // On the word path: the plain bytes eight at a time, and a word
        // that holds a byte the table maps through the table whole where it
        // holds no control byte, byte by byte to its first one otherwise.
        for (;;) {
            copied +=
                copy_plain_ascii(in + copied, length - copied, readable - copied, copy_to + copied);
            if (copied == length || in[copied] < BLANK)
                break;
            if (length - copied >= 8 && readable - copied >= 8 &&
                odd_bytes<0xFF>(load_word(in + copied)) == 0) {
                map_bytes<8>(*table, in + copied, copy_to + copied);
                copied += 8;
                continue;
            }
            const std::size_t word_end = std::min(copied + 8, length);
            for (; copied < word_end && in[copied] >= BLANK; copied++)
                copy_to[copied] = (*table)[in[copied]];
            if (copied < word_end || copied == length)
                break;
        }
    }
    const encode_rules rules{&walk.lone_cr};
    const auto keep = [&](std::size_t kept, std::size_t next) {
        out = copy_to + (kept - start);
        walk.column += static_cast<std::int64_t>(kept - start);
        walk.position = next;
    };
    const auto line_break = [&](std::size_t kept, std::size_t next, std::size_t) {
        out = copy_to + (kept - start);
        put_calc_line_end(out, next_mark(marks, text, next));
        walk.column = 1;
        walk.position = next;
    };
    return settle_stop(rules, text, start, start + copied, copied == length, line_length, keep,
                       line_break);
}

}  // namespace

std::string converted_comment(const local_time &now)
{
    std::string comment = "Converted by VARLEX: ";
    comment.reserve(COMMENT_SIZE);
    // A number in at least `digits` digits, zeros in front, then `behind`.
    const auto put = [&](int value, std::ptrdiff_t digits, std::string_view behind) {
        char number[16];
        const char *const end = std::to_chars(number, number + sizeof number, value).ptr;
        comment.append(
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, digits - (end - number))), '0');
        comment.append(number, static_cast<std::size_t>(end - number));
        comment += behind;
    };
    put(now.month, 2, ".");
    put(now.day, 2, ".");
    put(now.year, 4, " ");
    put(now.hour, 2, ":");
    put(now.minute, 2, "   ");
    comment.resize(COMMENT_SIZE, ' ');
    return comment;
}

graph_link_header start_group(calculator model, const local_time &now)
{
    graph_link_header header;
    header.model = model;
    header.group = true;
    const std::string comment = converted_comment(now);
    std::copy_n(comment.begin(), COMMENT_SIZE, header.comment.begin());
    return header;
}

namespace {

// Without wrapping and without a table, on the vector path: the text goes a
// block at a time from the walk's position while a whole one is left before
// stop and the calculator text has not passed limit, and each CR LF or LF in
// a block becomes a calculator line end on the spot. A tab, a lone CR or
// another control byte goes the general way.
[[maybe_unused]] void put_plain_lines(byte_span text, line_mark_queue *marks, encode_walk &walk,
                                      std::uint8_t *&out, std::size_t stop,
                                      const std::uint8_t *limit)
{
    // A line at a time: its start in the text and out, the column it
    // started at, and the bytes of it copied.
    std::size_t line = walk.position;
    std::uint8_t *line_out = out;
    std::int64_t start_column = walk.column;
    std::size_t copied = 0;
    while (line + BLOCK_SIZE <= stop && line_out <= limit) {
        // Blocks from here on may start up to `last` into the line and
        // leave the line in the text and out within its limit.
        const std::size_t last = std::min<std::size_t>(stop - BLOCK_SIZE - line,
                                                       static_cast<std::size_t>(limit - line_out));
        const std::uint8_t *const in = text.data() + line;
        std::uint32_t controls = 0;
        for (; copied <= last; copied += BLOCK_SIZE) {
            controls = copy_block_outside(in + copied, line_out + copied, BLANK, 0xFF);
            if (controls != 0)
                break;
        }
        if (controls == 0)
            break;
        copied += static_cast<std::size_t>(std::countr_zero(controls));
        std::size_t pos = line + copied;
        const bool cr_lf =
            text[pos] == CARRIAGE_RETURN && pos + 1 < text.size() && text[pos + 1] == LINE_FEED;
        if (!cr_lf && text[pos] != LINE_FEED)
            break;
        pos += cr_lf ? 2 : 1;
        line_out += copied;
        put_calc_line_end(line_out, next_mark(marks, text, pos));
        line = pos;
        start_column = 1;
        copied = 0;
    }
    walk.position = line + copied;
    walk.column = start_column + static_cast<std::int64_t>(copied);
    out = line_out + copied;
}

// Wrapped lines of at most a window's length less one, on the vector path:
// stretch after stretch from the walk's position, each copied in its window
// (while one is readable) and settled there where it can be, by settle_stop
// otherwise, before stop and with the calculator text within limit. The
// walk's state stays in registers. Returns true where settle_stop leaves the
// next byte to the general step.
template <bool MAPPED>
bool put_window_lines(byte_span text, std::int64_t line_length, const byte_table *table,
                      line_mark_queue *marks, encode_walk &walk, std::uint8_t *&out,
                      std::size_t stop, const std::uint8_t *limit)
{
    std::size_t position = walk.position;
    std::int64_t column = walk.column;
    std::uint64_t lone_cr = walk.lone_cr;
    std::uint8_t *written = out;
    bool general_step_next = false;
    while (position < stop && written <= limit && text.size() - position >= WINDOW_SIZE) {
        const std::size_t start = position;
        std::uint8_t *const copy_to = written;
        const auto keep = [&](std::size_t kept, std::size_t next) {
            written = copy_to + (kept - start);
            column += static_cast<std::int64_t>(kept - start);
            position = next;
        };
        const auto line_break = [&](std::size_t kept, std::size_t next, std::size_t) {
            written = copy_to + (kept - start);
            put_calc_line_end(written, next_mark(marks, text, next));
            column = 1;
            position = next;
        };
        const std::size_t length = room_on_line(line_length, column);
        std::size_t copied;
        if (!settle_in_window<MAPPED>(text, start, length, table, &lone_cr, copy_to, copied, keep,
                                      line_break) &&
            !settle_stop(encode_rules{&lone_cr}, text, start, start + copied, copied == length,
                         line_length, keep, line_break)) {
            general_step_next = true;
            break;
        }
    }
    walk.position = position;
    walk.column = column;
    walk.lone_cr = lone_cr;
    out = written;
    return general_step_next;
}

// Tabs become blanks up to the next tab stop, a CR is dropped, an LF (alone
// or after a CR) becomes a calculator line end. Stretches of ordinary text
// go out in bulk; what they leave goes through the break test, and where it
// lets a byte through, the rest of its word (and, for a blank or tab, the
// rest of its run) goes out in one loop. Walks until the position reaches
// stop, or until the calculator text passes limit.
// A text whose bytes go through a table (MAPPED) walks with that table.
template <bool MAPPED>
void encode_to(byte_span text, const byte_table *table, std::int64_t line_length,
               line_mark_queue *marks, encode_walk &walk, std::size_t stop, std::uint8_t *&out,
               const std::uint8_t *limit)
{
    while (walk.position < stop && out <= limit) {
        bool general_step_next = false;
        if constexpr (HAS_VECTORS) {
            if (!MAPPED && line_length == 0)
                put_plain_lines(text, marks, walk, out, stop, limit);
            else if (line_length != 0 && line_length < static_cast<std::int64_t>(WINDOW_SIZE))
                general_step_next = put_window_lines<MAPPED>(text, line_length, table, marks, walk,
                                                             out, stop, limit);
        }
        if (!general_step_next) {
            if (walk.position >= stop || out > limit)
                break;
            if (put_stretch<MAPPED>(text, line_length, table, marks, walk, out, limit))
                continue;
        }
        if (walk.position == text.size())
            continue;
        // The general step, for what the stretch leaves. It works on copies
        // of the walk, which the block's stores cannot alias.
        std::size_t pos = walk.position;
        std::int64_t column = walk.column;
        const std::uint8_t current = text[pos];
        std::size_t line_end;
        if (need_break(encode_rules{&walk.lone_cr}, text, line_length, pos, column, line_end)) {
            put_calc_line_end(out, next_mark(marks, text, pos));
            column = 1;
        } else if (current == LINE_FEED) {
            pos++;
            put_calc_line_end(out, next_mark(marks, text, pos));
            column = 1;
        } else if (current == CARRIAGE_RETURN) {
            walk.lone_cr += pos + 1 == text.size() || text[pos + 1] != LINE_FEED;
            pos++;
        } else {
            pos = put_run(text, pos, out, limit, column);
            pos = put_word(text, pos, line_length, table, out, limit, column);
        }
        walk.position = pos;
        walk.column = column;
    }
}

// Without wrapping no step looks ahead of the byte it writes; with it, a
// step looks across a run of blanks and tabs.
std::size_t safe_encode_stop(byte_span window, std::int64_t line_length)
{
    if (line_length == 0)
        return window.size();
    return safe_stop_before_runs(window.data(), window.size(),
                                 static_cast<std::size_t>(line_length), is_blank_or_tab);
}

// Encodes the window as far as is safe (all of it once the text has ended)
// and moves what is left to its front. When that is more than a part, a
// run of blanks and tabs longer than a line fills it: such a run is dropped
// with a line break whatever its length, so it is shortened to a line's
// length and one, and the window never grows.
void encode_window(encode_stream &stream, bool text_ended)
{
    std::uint8_t *const window = stream.window.get();
    line_mark_queue *const marks = stream.settings.on('l') ? &stream.line_marks : nullptr;
    // An LF at the end waits for the first byte of its line, which tells
    // that line's mark, and a CR at the end for the byte that tells whether
    // it ends a line.
    const bool mark_unknown = marks != nullptr && marks->at_line_start && !text_ended;
    std::size_t text_size = stream.window_size - (mark_unknown && stream.window_size > 0);
    if (!text_ended && text_size > 0 && window[text_size - 1] == CARRIAGE_RETURN)
        text_size--;
    const byte_span text(window, text_size);
    const std::size_t stop = text_ended ? text.size() : safe_encode_stop(text, stream.line_length);
    std::uint8_t *const text_start = stream.file.get() + TEXT_OFFSET;
    const std::uint8_t *const limit = text_start + stream.text_limit;
    std::uint8_t *out = text_start + stream.text_size;
    // On copies, which the stores of the text cannot alias.
    encode_walk walk = stream.walk;
    if (const byte_table *const table = calc_table_of(stream.settings.mapping))
        encode_to<true>(text, table, stream.line_length, marks, walk, stop, out, limit);
    else
        encode_to<false>(text, nullptr, stream.line_length, marks, walk, stop, out, limit);
    stream.walk = walk;
    if (marks != nullptr) {
        marks->marks.erase(marks->marks.begin(),
                           marks->marks.begin() + static_cast<std::ptrdiff_t>(marks->next));
        marks->next = 0;
    }
    stream.text_size = static_cast<std::size_t>(out - text_start);
    stream.too_long = stream.text_size > stream.text_limit;

    // The UTF-8 bytes behind the text, not yet converted, move along.
    const std::size_t left =
        stream.window_size - std::min(stream.walk.position, stream.window_size);
    std::memmove(window, window + stream.window_size - left, left + stream.raw_tail);
    stream.window_size = left;
    stream.walk.position = 0;
    if (left > STREAM_PART) {
        stream.window_size =
            shorten_runs(window, left, static_cast<std::size_t>(stream.line_length) + 1,
                         is_blank_or_tab, [](std::uint8_t) { return false; });
        std::memmove(window + stream.window_size, window + left, stream.raw_tail);
    }
}

// Takes the mark from the first character of each line among the count
// bytes, in place, and returns how many are left: a blank, C, P or form
// feed is the mark and leaves the text; any other first character makes a
// plain line, counted unless the line is empty. The bytes are the input's
// own, before any mapping; a UTF-8 text's byte-order mark stands before
// its first line, and its zero byte ends the lines.
std::size_t take_marks(line_mark_queue &queue, std::uint8_t *bytes, std::size_t count, bool utf8)
{
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i < count; i++) {
        const std::uint8_t byte = bytes[i];
        if (utf8 && byte == 0)
            break;
        if (utf8 && queue.order_mark_seen < 3) {
            if (byte == UTF8_BYTE_ORDER_MARK[queue.order_mark_seen]) {
                queue.order_mark_seen++;
                bytes[kept++] = byte;
                continue;
            }
            // A partial mark was text: its first byte began the line.
            const bool partial = queue.order_mark_seen > 0;
            queue.order_mark_seen = 3;
            if (partial) {
                queue.at_line_start = false;
                queue.first = PLAIN_LINE;
                queue.unmarked++;
            }
        }
        if (queue.at_line_start) {
            queue.at_line_start = false;
            const bool marked = is_line_mark(byte);
            queue.unmarked += !marked && byte != CARRIAGE_RETURN && byte != LINE_FEED;
            if (queue.first)
                queue.marks.push_back(marked ? byte : PLAIN_LINE);
            else
                queue.first = marked ? byte : PLAIN_LINE;
            if (marked) {
                queue.stripped++;
                continue;
            }
        }
        queue.at_line_start = byte == LINE_FEED;
        bytes[kept++] = byte;
    }
    std::memmove(bytes + kept, bytes + i, count - i);
    return kept + (count - i);
}

// Converts the UTF-8 bytes behind the text in place, leaving those that
// wait for the next part.
void take_utf8(encode_stream &stream, std::size_t size, bool final)
{
    std::uint8_t *const data = stream.window.get() + stream.window_size;
    const utf8_step step = read_utf8(stream.utf8, data, size, final);
    std::memmove(data + step.written, data + step.taken, size - step.taken);
    stream.window_size += step.written;
    stream.raw_tail = size - step.taken;
    // The marks taken from the UTF-8 stood before the zero byte.
    if (stream.utf8.zero_byte)
        stream.zero_byte = *stream.utf8.zero_byte + stream.line_marks.stripped;
}

// Reads the listing's bytes behind the text in place, leaving those that
// wait for the next part: a zero byte ends it as it ends any text.
void take_listing(encode_stream &stream, std::size_t size, bool final)
{
    std::uint8_t *const data = stream.window.get() + stream.window_size;
    const std::size_t end = find_text_end({data, size});
    if (end < size) {
        stream.zero_byte = stream.listing_text.offset + end;
        final = true;
    }
    const listing_step step = read_listing(stream.listing_text, data, end, final);
    std::memmove(data + step.written, data + step.taken, end - step.taken);
    std::size_t written = step.written;
    if (stream.settings.on('l')) {
        written = take_marks(stream.line_marks, data, written, false);
        std::memmove(data + written, data + step.written, end - step.taken);
    }
    stream.window_size += written;
    stream.raw_tail = end - step.taken;
}

// The calculator text that the walk wrote, with the mark behind each line
// end taken out: the lines of a kind that has no marks.
std::vector<std::uint8_t> bare_lines(const encode_stream &stream)
{
    const std::uint8_t *const text = stream.file.get() + TEXT_OFFSET;
    std::vector<std::uint8_t> lines;
    lines.reserve(stream.text_size);
    for (std::size_t at = 0; at < stream.text_size; at++) {
        lines.push_back(text[at]);
        at += text[at] == CALC_LINE_END;
    }
    return lines;
}

}  // namespace

encode_stream start_encoding(const conversion_settings &settings, variable_kind kind,
                             bool calculator_bytes)
{
    encode_stream stream;
    stream.settings = settings;
    stream.start_told = calculator_bytes;
    stream.kind = &kind_of(kind);
    if (!stream.kind->marked_lines) {
        stream.settings.line_length = 0;
        stream.settings.set('l', false);
    }
    stream.text_limit = text_limit_of(*stream.kind);
    stream.line_length = resolve_line_length(stream.settings.line_length, DEFAULT_CALC_LINE_LENGTH);
    stream.window = new_buffer<std::uint8_t>(WINDOW_CAPACITY);
    stream.file = new_buffer<std::uint8_t>(TEXT_OFFSET + stream.text_limit + WALK_SLACK +
                                           stream.kind->frame_size + CHECKSUM_SIZE);
    return stream;
}

std::span<std::uint8_t> encode_buffer(encode_stream &stream)
{
    return {stream.window.get() + stream.window_size + stream.raw_tail + stream.start_held,
            STREAM_PART};
}

namespace {

// Takes the UTF-8 bytes at encode_buffer(stream) as the text's next (its
// last, with final): with /l their marks, then the calculator bytes they
// become.
void take_utf8_part(encode_stream &stream, std::size_t size, bool final)
{
    if (stream.settings.on('l'))
        size = take_marks(stream.line_marks, encode_buffer(stream).data(), size, true);
    take_utf8(stream, stream.raw_tail + size, final);
    encode_window(stream, final || stream.zero_byte.has_value());
}

// The UTF-16 bytes that a part gives at most, behind those held, for their
// UTF-8 to fit in a part: three bytes for two, a pair's four for four.
constexpr std::size_t UTF16_STEP = (STREAM_PART - 8) / 3 * 2;

// Takes the next part of a UTF-16 text (or, with final, what is held),
// step by step as the UTF-8 of its characters.
void take_utf16_part(encode_stream &stream, byte_span part, bool final)
{
    std::uint8_t *const input = stream.utf16_input.get();
    if (!part.empty())
        std::memcpy(input + stream.utf16_held, part.data(), part.size());
    const std::size_t size = stream.utf16_held + part.size();
    std::size_t at = 0;
    do {
        const std::size_t step = std::min(size - at, UTF16_STEP);
        const utf8_step read = read_utf16(stream.utf16_text, input + at, step,
                                          encode_buffer(stream).data(), final && at + step == size);
        at += read.taken;
        // A U+0000 ends the text: what its UTF-8 holds back goes too.
        take_utf8_part(stream, read.written, stream.utf16_text.zero_byte.has_value());
        if (stream.utf16_text.zero_byte)
            stream.zero_byte = stream.utf16_text.zero_byte;
        if (read.taken < step)
            break;  // a pair that the part's end cut waits
    } while (at < size && !stream.zero_byte && !stream.too_long);
    std::memmove(input, input + at, size - at);
    stream.utf16_held = size - at;
}

// Looks at the text's first bytes: a UTF-16 byte-order mark makes it a
// UTF-16 text, mapped as /u maps UTF-8; a UTF-8 byte-order mark in a text
// taken as it is or with /c asks for the hint. Returns the part behind a
// UTF-16 mark.
byte_span take_order_mark(encode_stream &stream, byte_span part)
{
    if (begins_utf16(part, stream.utf16_text.big_endian)) {
        stream.utf16 = true;
        stream.settings.mapping = text_mapping::utf8;
        stream.utf16_text.offset = UTF16_BYTE_ORDER_MARK_SIZE;
        stream.utf16_input = new_buffer<std::uint8_t>(STREAM_PART + 4);
        stream.taken += UTF16_BYTE_ORDER_MARK_SIZE;
        return part.subspan(UTF16_BYTE_ORDER_MARK_SIZE);
    }
    stream.utf8_mark = part.size() >= 3 && std::memcmp(part.data(), UTF8_BYTE_ORDER_MARK, 3) == 0;
    if (begins_listing(part)) {
        stream.listing = true;
        stream.settings.mapping = text_mapping::none;
    }
    return part;
}

// A UTF-8 text becomes calculator bytes in the window, which makes it no
// longer; the walk then goes on as without /c. A UTF-16 text becomes UTF-8
// first.
bool take_part(encode_stream &stream, byte_span part)
{
    if (stream.utf16) {
        stream.taken += part.size();
        take_utf16_part(stream, part, false);
        return !stream.zero_byte && !stream.too_long;
    }
    const std::span<std::uint8_t> buffer = encode_buffer(stream);
    if (part.data() != buffer.data() && !part.empty())
        std::memmove(buffer.data(), part.data(), part.size());
    if (stream.listing) {
        stream.taken += part.size();
        take_listing(stream, stream.raw_tail + part.size(), false);
        const bool ended = stream.zero_byte || stream.listing_text.stopped;
        encode_window(stream, ended);
        return !ended && !stream.too_long;
    }
    if (stream.settings.mapping == text_mapping::utf8) {
        stream.taken += part.size();
        take_utf8_part(stream, part.size(), false);
        return !stream.zero_byte && !stream.too_long;
    }
    std::size_t end = find_text_end(part);
    if (end < part.size())
        stream.zero_byte = stream.taken + end;
    sniff_utf8(stream.sniff, buffer.first(end));
    if (stream.settings.on('l'))
        end = take_marks(stream.line_marks, buffer.data(), end, false);
    stream.window_size += end;
    stream.taken += part.size();
    encode_window(stream, stream.zero_byte.has_value());
    return !stream.zero_byte && !stream.too_long;
}

// Takes the text's first bytes, those held and the part behind them, once
// they tell whether it begins with a byte-order mark (or the text ends).
bool take_start(encode_stream &stream, byte_span part, bool text_ended)
{
    std::uint8_t *const window = stream.window.get();
    if (!part.empty() && part.data() != window + stream.start_held)
        std::memmove(window + stream.start_held, part.data(), part.size());
    const std::size_t size = stream.start_held + part.size();
    if ((size < sizeof UTF8_BYTE_ORDER_MARK || may_begin_listing({window, size})) && !text_ended) {
        stream.start_held = size;
        return true;
    }
    stream.start_told = true;
    stream.start_held = 0;
    return take_part(stream, take_order_mark(stream, {window, size}));
}

}  // namespace

bool encode_part(encode_stream &stream, byte_span part)
{
    if (stream.zero_byte || stream.too_long || stream.listing_text.stopped)
        return false;
    if (!stream.start_told)
        return take_start(stream, part, false);
    return take_part(stream, part);
}

encode_result finish_encoding(encode_stream &stream, const variable_label &label,
                              const local_time &now)
{
    encode_result result;
    if (!stream.start_told)
        take_start(stream, {}, true);
    if (stream.utf16 && !stream.zero_byte && !stream.too_long)
        take_utf16_part(stream, {}, true);
    if (stream.settings.mapping == text_mapping::utf8 && !stream.zero_byte && !stream.too_long)
        take_utf8(stream, stream.raw_tail, true);
    if (stream.listing && !stream.zero_byte && !stream.listing_text.stopped && !stream.too_long)
        take_listing(stream, stream.raw_tail, true);
    if (!stream.too_long)
        encode_window(stream, true);
    if (stream.too_long || !stream.kind->unwritable.empty()) {
        result.status = stream.too_long ? encode_status::too_long : encode_status::unwritable;
        return result;
    }
    result.zero_byte = stream.zero_byte;
    result.invalid_utf8 = stream.utf8.invalid;
    result.invalid_utf16 = stream.utf16_text.invalid;
    result.unmapped = stream.utf8.unmapped;
    result.unmarked_lines = stream.line_marks.unmarked;
    result.lone_cr = stream.walk.lone_cr;
    result.unknown_escapes = stream.listing_text.unknown;
    result.unknown_escape_count = stream.listing_text.unknown_count;
    result.looks_like_utf8 = stream.settings.mapping != text_mapping::utf8 &&
                             (stream.utf8_mark || looks_like_utf8(stream.sniff));
    result.label = label;
    result.label.kind = stream.kind->id;
    const kind_model &kind = *stream.kind;
    frame_facts facts;
    facts.first_mark = stream.line_marks.first.value_or(PLAIN_LINE);
    std::size_t text_size = stream.text_size;
    if (!kind.marked_lines) {
        const shaped_text shaped = kind.shape(bare_lines(stream));
        if (shaped.status == encode_status::made && shaped.text.size() > max_text_size(kind))
            result.status = encode_status::too_long;
        else
            result.status = shaped.status;
        if (result.status != encode_status::made)
            return result;
        if (shaped.name && !label.name_fixed) {
            result.label.name = *shaped.name;
            result.named_by_header = true;
        }
        facts = shaped.facts;
        text_size = shaped.text.size();
        std::copy(shaped.text.begin(), shaped.text.end(), stream.file.get() + text_offset(kind));
    }
    result.block_length = block_length(text_size, kind);
    const std::size_t file_length = variable_file_length(text_size, kind);
    frame_variable_file({stream.file.get(), file_length}, text_size, result.label,
                        converted_comment(now), facts);
    result.file = {stream.file.get(), file_length};
    return result;
}
