// The wrap, as both directions make it: where a line breaks, which blanks
// go with the break, and where a line end ends a line. A direction gives
// its rules, what differs between a text and a calculator text:
//
//   in_run(byte)             the bytes of the runs between words: blanks,
//                            and in a text tabs
//   run_column(byte, column) the column behind a run byte that stands at column
//   ends_line(byte)          the first byte of a line end
//   skip_line_end(text, at)  the index behind the line end at `at`, or at
//                            itself where none stands there
//   line_end_breaks(text, next)  the line end that `next` stands behind ends
//                            the line (a text's lone CR does not)
//   one_column(byte)         a byte that a stretch copies: it is no line
//                            end and takes one column
//   width(byte)              its columns
//
// and writes a line end its own way, where a step says so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plain.h"
#include "settings.h"

inline constexpr std::uint8_t BLANK = 0x20;

// Where no line end starts the next line: a wrap does.
inline constexpr std::size_t NO_LINE_END = static_cast<std::size_t>(-1);

// Settles what the blanks of a stretch copied from start to stopped leave
// open, as the break test would have at the first blank of a run (line_full:
// the stretch stopped because the line is full):
//  - at a line end, the line ends; with wrapping, blanks before it go with it;
//  - a run of blanks that reaches past the line's end goes, with a line end
//    behind it;
//  - a word that no longer fits moves to the next line, the blanks before it
//    dropped; a word longer than the line is cut;
//  - anything else is left to the break test: a word that goes on past the
//    stop waits with the run before it.
// It says so by calling keep(kept, next), where the output holds the text's
// bytes up to kept and the walk goes on at next, or line_break(kept, next,
// line_end), where a line end follows them, for the text's line end at
// line_end (NO_LINE_END for a wrap). Returns true when another stretch may
// follow at once.
template <typename Rules, typename Keep, typename LineBreak>
bool settle_stop(const Rules &rules, byte_span text, std::size_t start, std::size_t stopped,
                 bool line_full, std::int64_t line_length, Keep &&keep, LineBreak &&line_break)
{
    const std::uint8_t *const in = text.data() + start;
    // The start of a run of blanks copied that ends at `end`, or end itself.
    const auto run_ending_at = [&](std::size_t end) {
        return end - count_trailing_blanks(in, end - start);
    };
    if (stopped == text.size()) {
        keep(stopped, stopped);
        return false;
    }
    const std::uint8_t stopped_byte = text[stopped];
    if (rules.ends_line(stopped_byte)) {
        const std::size_t next = rules.skip_line_end(text, stopped);
        const std::size_t run = line_length != 0 ? run_ending_at(stopped) : stopped;
        if (run < stopped || rules.line_end_breaks(text, next))
            line_break(run, next, stopped);
        else
            keep(stopped, next);
        return true;
    }
    if (line_length == 0) {
        keep(stopped, stopped);
        return false;
    }

    std::size_t word = stopped;
    while (word > start && text[word - 1] != BLANK)
        word--;
    const std::size_t run = run_ending_at(word);
    if (line_full && rules.one_column(stopped_byte)) {
        if (stopped_byte == BLANK) {
            std::size_t run_end =
                stopped + count_leading_blanks(in + (stopped - start), text.size() - stopped);
            while (run_end < text.size() && rules.in_run(text[run_end]))
                run_end++;
            const bool at_line_end = run_end < text.size() && rules.ends_line(text[run_end]);
            line_break(run_ending_at(stopped), rules.skip_line_end(text, run_end),
                       at_line_end ? run_end : NO_LINE_END);
        } else if (run < word) {
            line_break(run, word, NO_LINE_END);
        } else {
            line_break(stopped, stopped, NO_LINE_END);
        }
        return true;
    }
    // A run byte that the stretch does not copy (a tab) ends the word before it.
    const bool word_waits = run < word && (word == stopped || !rules.in_run(stopped_byte));
    const std::size_t kept = word_waits ? run : stopped;
    keep(kept, kept);
    return false;
}

// Decides, before the byte at position, standing at column, whether a line
// break comes first. A run byte looks ahead over its run and the next word;
// when the run ends the line, or the word does not fit, position moves past
// the run (and past the line end, whose index goes to line_end) so that it
// is dropped. When it says no break for a run byte, the whole run and the
// word after it fit. A line end is never broken in front of: it ends the
// line itself.
template <typename Rules>
bool need_break(const Rules &rules, byte_span text, std::int64_t line_length, std::size_t &position,
                std::int64_t column, std::size_t &line_end)
{
    line_end = NO_LINE_END;
    if (line_length == 0)
        return false;
    const std::uint8_t current = text[position];
    if (rules.ends_line(current))
        return false;
    if (!rules.in_run(current))
        return column > line_length;

    std::int64_t column_after = column;
    std::size_t next = position;
    while (next < text.size() && rules.in_run(text[next]))
        column_after = rules.run_column(text[next++], column_after);
    if (next < text.size() && rules.ends_line(text[next])) {
        line_end = next;
        position = rules.skip_line_end(text, next);
        return true;
    }
    // Once the word is known not to fit, the rest of it does not matter.
    const std::size_t word = next;
    while (next < text.size() && !rules.in_run(text[next]) && !rules.ends_line(text[next]) &&
           column_after - 1 <= line_length)
        column_after += rules.width(text[next++]);
    if (column_after - 1 > line_length) {
        position = word;
        return true;
    }
    return false;
}
