// Plain ASCII: the bytes that both character tables leave as they are, and
// the walks' other byte helpers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vector.h"

// The last of the plain bytes, which begin at the blank: neither character
// table changes a byte from 0x20 to here.
inline constexpr std::uint8_t PLAIN_LAST = 0x7B;

// A buffer of n elements left uninitialized, as make_unique_for_overwrite
// makes it, which not every standard library has yet.
template <typename Element> std::unique_ptr<Element[]> new_buffer(std::size_t n)
{
    return std::unique_ptr<Element[]>(new Element[n]);
}

// Eight bytes as one word (in memory order on a little-endian machine).
inline std::uint64_t load_word(const std::uint8_t *at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// The high bit of each byte of a word (eight bytes as loaded on a
// little-endian machine) below 0x20 or above HIGHEST is set; bytes behind
// the first such one may be marked wrongly, never bytes before it. 0 when
// all eight lie in 0x20..HIGHEST.
template <std::uint8_t HIGHEST = PLAIN_LAST> constexpr std::uint64_t odd_bytes(std::uint64_t x)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    std::uint64_t marks = (x - ONES * 0x20) & ~x & HIGH_BITS;
    if constexpr (HIGHEST < 0x80)
        marks |= ((x + ONES * (0x7F - HIGHEST)) | x) & HIGH_BITS;
    return marks;
}

// Copies the leading bytes of in[0, n) that lie in 0x20..HIGHEST to out,
// and returns how many there are: 0x7B by default (blanks, letters, digits
// and most signs, which both character tables leave as they are), 0xFF for
// every byte but the controls. Ordinary text is mostly such bytes, so they
// go a block of sixteen at a time on the vector path, then eight at a time:
// each step loads eight bytes and finds the first one below 0x20 or above
// HIGHEST. It may read in up to `readable` bytes and
// write up to 7 bytes past n to out (which must have room for them), but
// counts no byte beyond n.
template <std::uint8_t HIGHEST = PLAIN_LAST>
inline std::size_t copy_plain_ascii(const std::uint8_t *in, std::size_t n, std::size_t readable,
                                    std::uint8_t *out)
{
    std::size_t i = 0;
    // On the vector path a block at a time, while a whole one is wanted.
    if constexpr (HAS_VECTORS) {
        for (; n - i >= BLOCK_SIZE; i += BLOCK_SIZE) {
            const std::uint32_t others = copy_block_outside(in + i, out + i, 0x20, HIGHEST);
            if (others != 0)
                return i + static_cast<std::size_t>(std::countr_zero(others));
        }
    }
    // The first marked byte is found from the low end of the loaded word.
    constexpr bool little_endian = std::endian::native == std::endian::little;
    // i < n and i + 8 <= readable, in one test.
    const std::size_t words_end = readable < 8 ? 0 : std::min(n, readable - 7);
    while (little_endian && i < words_end) {
        const std::uint64_t x = load_word(in + i);
        std::memcpy(out + i, &x, 8);
        if (const std::uint64_t marks = odd_bytes<HIGHEST>(x))
            return std::min(n, i + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
        i += 8;
    }
    for (; i < n && in[i] >= 0x20 && in[i] <= HIGHEST; i++)
        out[i] = in[i];
    return std::min(i, n);
}

// The number of blanks (0x20) at the start of in[0, n). Most runs are a
// blank or two, so the first eight bytes are tested one by one; a longer
// run goes on eight at a time.
inline std::size_t count_leading_blanks(const std::uint8_t *in, std::size_t n)
{
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::size_t i = 0;
    while (i < n && i < 8 && in[i] == 0x20)
        i++;
    if (i < 8)
        return i;
    while (i + 8 <= n && load_word(in + i) == BLANKS)
        i += 8;
    while (i < n && in[i] == 0x20)
        i++;
    return i;
}

// The number of blanks (0x20) at the end of in[0, n), as above from the end.
inline std::size_t count_trailing_blanks(const std::uint8_t *in, std::size_t n)
{
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::size_t i = 0;
    while (i < n && i < 8 && in[n - i - 1] == 0x20)
        i++;
    if (i < 8)
        return i;
    while (i + 8 <= n && load_word(in + n - i - 8) == BLANKS)
        i += 8;
    while (i < n && in[n - i - 1] == 0x20)
        i++;
    return i;
}

// Where a walk may stop in a window on a text that goes on behind it, when
// a step looks ahead at most a line of bytes, then across a run of
// `is_run` bytes (blanks, say), then at most a line and a line end behind
// the run: no step that starts before the returned index looks at a byte at
// or past the window's end. A byte that is no run byte ends every run: with
// one at j - 1, a margin of a line and a line end behind it, steps before
// j less a line stay in the window. 0 while there is no such place.
template <typename IsRun>
std::size_t safe_stop_before_runs(const std::uint8_t *window, std::size_t size,
                                  std::size_t line_length, IsRun is_run)
{
    const std::size_t margin = line_length + 3;
    if (size <= margin)
        return 0;
    std::size_t j = size - margin;
    while (j > 0 && is_run(window[j - 1]))
        j--;
    return j > line_length + 1 ? j - 1 - line_length : 0;
}

// Shortens each run of `is_run` bytes in in[0, n) that is longer than
// `keep` bytes to its first `keep`, moving the rest of the bytes up; a byte
// for which `is_pair` holds takes the byte behind it along, which is then
// never part of a run. Returns the new size.
template <typename IsRun, typename IsPair>
std::size_t shorten_runs(std::uint8_t *in, std::size_t n, std::size_t keep, IsRun is_run,
                         IsPair is_pair)
{
    std::size_t from = 0;
    std::size_t to = 0;
    while (from < n) {
        if (is_run(in[from])) {
            std::size_t end = from;
            while (end < n && is_run(in[end]))
                end++;
            const std::size_t kept = std::min(end - from, keep);
            std::memmove(in + to, in + from, kept);
            to += kept;
            from = end;
        } else {
            const std::size_t taken = is_pair(in[from]) ? std::min<std::size_t>(2, n - from) : 1;
            std::memmove(in + to, in + from, taken);
            to += taken;
            from += taken;
        }
    }
    return to;
}
