// Sixteen bytes at a time: the walks' block tests, over SSE2 where the
// processor has it (every x86-64 build, and WebAssembly's SIMD128 through
// emscripten), else over two 64-bit words. VARLEX_WORD_CODE builds the
// word path everywhere, so that both are tested on one machine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(VARLEX_WORD_CODE)
#include <emmintrin.h>
#define VARLEX_SSE2 1
#endif

inline constexpr std::size_t BLOCK_SIZE = 16;

// True where the blocks go through SSE2 (or SIMD128); elsewhere the walks
// keep their word steps, which the block steps would not beat.
#ifdef VARLEX_SSE2
inline constexpr bool HAS_VECTORS = true;
#else
inline constexpr bool HAS_VECTORS = false;
#endif

// Whether a byte table is kept two bytes at a time too (128 KB), which
// halves the steps of mapping a block: everywhere but in the page, whose
// download counts for more.
#ifdef __wasm__
inline constexpr bool PAIRED_TABLES = false;
#else
inline constexpr bool PAIRED_TABLES = true;
#endif

// The ASCII that reads as itself in a UTF-8 text, whose runs the walks copy
// whole: every byte but the zero byte, 0x7F and those from 0x80 on.
inline constexpr std::uint8_t ASCII_RUN_FIRST = 0x01;
inline constexpr std::uint8_t ASCII_RUN_LAST = 0x7E;

// The bytes of the block at `at` (16 of them, all readable) that end a run
// of ASCII that reads as itself: the zero byte, 0x7F and every byte from
// 0x80 on, as a mask of bit i for byte i, on 64-bit words. Bits above the
// lowest one may be set wrongly (a carry out of 0xFF or a borrow out of
// 0x00); the lowest is always right, and 0 means none.
inline std::uint32_t block_ascii_ends_in_words(const std::uint8_t *at)
{
    std::uint32_t mask = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ONES = 0x0101010101010101u;
        constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
        for (std::size_t half = 0; half < 2; half++) {
            std::uint64_t word;
            std::memcpy(&word, at + 8 * half, 8);
            const std::uint64_t ends = (word | (word + ONES) | ((word - ONES) & ~word)) & HIGH_BITS;
            // Each byte's high bit, gathered into one bit a byte.
            mask |= static_cast<std::uint32_t>(((ends >> 7) * 0x0102040810204080u) >> 56)
                    << (8 * half);
        }
    } else {
        for (std::size_t i = 0; i < BLOCK_SIZE; i++)
            mask |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(at[i] - 1) >= 0x7E) << i;
    }
    return mask;
}

// The UTF-8 at at[0, size), which begins a sequence, checked a block of
// 16 bytes at a time on the vector path: `checked` bytes of whole
// sequences (the blocks, less a sequence that the last one cuts), whether
// one of them is not well-formed, and whether one is beyond ASCII. A byte
// must follow a lead exactly where one of the three bytes before it
// begins a sequence long enough, a lead's second byte must lie in its
// range (no overlong forms, surrogates or code points past U+10FFFF), and
// C0, C1 and F5 to FF are never UTF-8. On the word path nothing is
// checked: checked is 0.
struct utf8_blocks {
    std::size_t checked = 0;
    bool ill_formed = false;
    bool beyond_ascii = false;
};
inline utf8_blocks check_utf8_blocks(const std::uint8_t *at, std::size_t size)
{
    utf8_blocks result;
#ifdef VARLEX_SSE2
    const auto splat = [](int byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
    const auto load = [](const std::uint8_t *from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    };
    const __m128i zero = _mm_setzero_si128();
    // In a block, given the bytes one, two and three places before each of
    // its own: nonzero where a byte must follow a lead and does not, or
    // does where none needs it.
    const auto misplaced = [&](__m128i bytes, __m128i back1, __m128i back2, __m128i back3) {
        // How far each lead reaches past 0xBF, 0xDF and 0xEF: nonzero where
        // a lead one, two or three bytes back needs this byte.
        const __m128i needed = _mm_or_si128(
            _mm_or_si128(_mm_subs_epu8(back1, splat(0xBF)), _mm_subs_epu8(back2, splat(0xDF))),
            _mm_subs_epu8(back3, splat(0xEF)));
        // Signed, 0x80 to 0xBF are the bytes below 0xC0.
        return _mm_xor_si128(_mm_cmpgt_epi8(needed, zero), _mm_cmplt_epi8(bytes, splat(0xC0)));
    };
    // The same, and nonzero where one of C0, C1, E0, E1 or ED to FF stands
    // a byte before. Such a lead, which few texts hold, calls for the rest
    // of the test: the bytes that are never UTF-8 (C0, C1, F5 to FF) and the
    // second bytes out of their lead's range (E0 80-9F, ED A0-BF, F0 80-8F,
    // F4 90-BF) are looked for a byte behind the lead. (Each byte of a block
    // stands a byte behind the next, and the last one's sequence is the
    // caller's when it is a lead.)
    const auto common_test = [&](__m128i bytes, __m128i back1, __m128i back2, __m128i back3) {
        const __m128i rare_lead =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(back1, splat(0xDE)), splat(0xC0)),
                         _mm_subs_epu8(back1, splat(0xEC)));
        return _mm_or_si128(misplaced(bytes, back1, back2, back3), rare_lead);
    };
    const auto passes = [&](__m128i test) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(test, zero)) == 0xFFFF;
    };
    // Whether a block beyond ASCII holds a byte found wrong.
    const auto ill_formed = [&](__m128i bytes, __m128i back1, __m128i back2, __m128i back3) {
        if (passes(common_test(bytes, back1, back2, back3)))
            return false;
        __m128i wrong = misplaced(bytes, back1, back2, back3);
        wrong = _mm_or_si128(wrong, _mm_subs_epu8(back1, splat(0xF4)));
        wrong = _mm_or_si128(wrong, _mm_cmpeq_epi8(_mm_and_si128(back1, splat(0xFE)), splat(0xC0)));
        const __m128i below_a0 = _mm_cmplt_epi8(bytes, splat(0xA0));
        const __m128i below_90 = _mm_cmplt_epi8(bytes, splat(0x90));
        wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(back1, splat(0xE0)), below_a0));
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(below_a0, _mm_cmpeq_epi8(back1, splat(0xED))));
        wrong = _mm_or_si128(wrong, _mm_and_si128(_mm_cmpeq_epi8(back1, splat(0xF0)), below_90));
        wrong = _mm_or_si128(wrong, _mm_andnot_si128(below_90, _mm_cmpeq_epi8(back1, splat(0xF4))));
        return !passes(wrong);
    };
    // A text in another character set ends the check at its first block
    // beyond ASCII.
    const std::size_t blocks = size / BLOCK_SIZE;
    if (blocks == 0)
        return result;
    // The first block's start has none before it.
    const __m128i first = load(at);
    bool after_ascii = _mm_movemask_epi8(first) == 0;
    bool beyond_ascii = !after_ascii;
    if (beyond_ascii && ill_formed(first, _mm_slli_si128(first, 1), _mm_slli_si128(first, 2),
                                   _mm_slli_si128(first, 3))) {
        result.ill_formed = true;
        return result;
    }
    // Then two blocks at a time, with one test for both where nothing
    // rare stands in them, and a last block alone. ASCII behind a block
    // whose last three bytes begin no sequence is well-formed.
    const auto clean_behind = [&](const std::uint8_t *block_at) {
        return after_ascii || (block_at[-1] < 0xC0 && block_at[-2] < 0xE0 && block_at[-3] < 0xF0);
    };
    std::size_t block = 1;
    for (; block + 2 <= blocks; block += 2) {
        const std::uint8_t *const pair_at = at + BLOCK_SIZE * block;
        const __m128i bytes = load(pair_at);
        const __m128i next = load(pair_at + BLOCK_SIZE);
        const bool ascii = _mm_movemask_epi8(_mm_or_si128(bytes, next)) == 0;
        if (ascii && clean_behind(pair_at)) {
            after_ascii = true;
            continue;
        }
        after_ascii = ascii;
        beyond_ascii = true;
        const __m128i back1 = load(pair_at - 1), back2 = load(pair_at - 2),
                      back3 = load(pair_at - 3);
        const __m128i next_back1 = load(pair_at + BLOCK_SIZE - 1),
                      next_back2 = load(pair_at + BLOCK_SIZE - 2),
                      next_back3 = load(pair_at + BLOCK_SIZE - 3);
        if (!passes(_mm_or_si128(common_test(bytes, back1, back2, back3),
                                 common_test(next, next_back1, next_back2, next_back3))) &&
            (ill_formed(bytes, back1, back2, back3) ||
             ill_formed(next, next_back1, next_back2, next_back3))) {
            result.ill_formed = true;
            return result;
        }
    }
    if (block < blocks) {
        const std::uint8_t *const block_at = at + BLOCK_SIZE * block;
        const __m128i bytes = load(block_at);
        const bool ascii = _mm_movemask_epi8(bytes) == 0;
        if (!ascii || !clean_behind(block_at)) {
            beyond_ascii = true;
            if (ill_formed(bytes, load(block_at - 1), load(block_at - 2), load(block_at - 3))) {
                result.ill_formed = true;
                return result;
            }
        }
    }
    result.checked = BLOCK_SIZE * blocks;
    // A sequence that runs past the last block is left to the caller: its
    // lead is one of the last three bytes, and needs more than there are.
    for (std::size_t back = 1; back <= 3 && back <= result.checked; back++) {
        const std::uint8_t lead = at[result.checked - back];
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > back) {
            result.checked -= back;
            break;
        }
    }
    result.beyond_ascii = beyond_ascii;
#else
    (void)at;
    (void)size;
#endif
    return result;
}

// The bytes of the 16-byte block at `at` that equal value, as a mask of
// bit i for byte i.
inline std::uint32_t block_bytes_equal(const std::uint8_t *at, std::uint8_t value)
{
#ifdef VARLEX_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(value)))));
#else
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < BLOCK_SIZE; i++)
        mask |= static_cast<std::uint32_t>(at[i] == value) << i;
    return mask;
#endif
}

#ifdef VARLEX_SSE2
// The bytes of a block outside low..high, as a mask of bit i for byte i.
inline std::uint32_t bytes_outside(__m128i bytes, std::uint8_t low, std::uint8_t high)
{
    if (high == 0xFF && low <= 0x80) {
        // Raised to 0x80 and up by a saturating add, exactly the bytes from
        // low on set their high bit.
        const __m128i raised = _mm_adds_epu8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - low)));
        return ~static_cast<std::uint32_t>(_mm_movemask_epi8(raised)) & 0xFFFFu;
    }
    const __m128i distance = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
    const __m128i inside = _mm_cmpeq_epi8(
        _mm_min_epu8(distance, _mm_set1_epi8(static_cast<char>(high - low))), distance);
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(inside)) & 0xFFFFu;
}
#endif

// The bytes of the 16-byte block at `at` outside low..high, as a mask of
// bit i for byte i.
inline std::uint32_t block_bytes_outside(const std::uint8_t *at, std::uint8_t low,
                                         std::uint8_t high)
{
#ifdef VARLEX_SSE2
    return bytes_outside(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), low, high);
#else
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < BLOCK_SIZE; i++)
        mask |= static_cast<std::uint32_t>(at[i] < low || at[i] > high) << i;
    return mask;
#endif
}

// The bytes of the 16-byte block at `at` above high (below 0x80), as a mask
// of bit i for byte i: raised to 0x80 and up by a saturating add, exactly
// they set their high bit.
inline std::uint32_t block_bytes_above(const std::uint8_t *at, std::uint8_t high)
{
#ifdef VARLEX_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_adds_epu8(bytes, _mm_set1_epi8(static_cast<char>(0x7F - high)))));
#else
    return block_bytes_outside(at, 0, high);
#endif
}

// Copies the 16-byte block at `at` to `to` and returns its bytes outside
// low..high, as block_bytes_outside does, from one load.
inline std::uint32_t copy_block_outside(const std::uint8_t *at, std::uint8_t *to, std::uint8_t low,
                                        std::uint8_t high)
{
#ifdef VARLEX_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), bytes);
    return bytes_outside(bytes, low, high);
#else
    const std::uint32_t mask = block_bytes_outside(at, low, high);
    std::memmove(to, at, BLOCK_SIZE);
    return mask;
#endif
}

// A line's window: three blocks, which hold a line of up to 47 bytes and
// the byte behind it.
inline constexpr std::size_t WINDOW_SIZE = 3 * BLOCK_SIZE;

// Copies the window at `at` (all of it readable) to `to` and returns its
// bytes below 0x20, as a mask of bit i for byte i.
inline std::uint64_t copy_window_controls(const std::uint8_t *at, std::uint8_t *to)
{
    std::uint64_t controls = 0;
    for (std::size_t block = 0; block < WINDOW_SIZE / BLOCK_SIZE; block++)
        controls |= std::uint64_t{copy_block_outside(at + BLOCK_SIZE * block,
                                                     to + BLOCK_SIZE * block, 0x20, 0xFF)}
                    << (BLOCK_SIZE * block);
    return controls;
}

// The bytes of the window at `at` (all of it readable) that equal value,
// as a mask of bit i for byte i.
inline std::uint64_t window_bytes_equal(const std::uint8_t *at, std::uint8_t value)
{
    std::uint64_t mask = 0;
    for (std::size_t block = 0; block < WINDOW_SIZE / BLOCK_SIZE; block++)
        mask |= std::uint64_t{block_bytes_equal(at + BLOCK_SIZE * block, value)}
                << (BLOCK_SIZE * block);
    return mask;
}

// Whether all the bytes of the BLOCKS blocks at `at` (all readable) lie in
// low..high: on the vector path their largest distance above low is found
// first, then tested once.
template <std::size_t BLOCKS>
inline bool blocks_inside(const std::uint8_t *at, std::uint8_t low, std::uint8_t high)
{
#ifdef VARLEX_SSE2
    const auto distance = [&](std::size_t block) {
        return _mm_sub_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + BLOCK_SIZE * block)),
            _mm_set1_epi8(static_cast<char>(low)));
    };
    __m128i farthest = distance(0);
    for (std::size_t block = 1; block < BLOCKS; block++)
        farthest = _mm_max_epu8(farthest, distance(block));
    const __m128i inside = _mm_cmpeq_epi8(
        _mm_min_epu8(farthest, _mm_set1_epi8(static_cast<char>(high - low))), farthest);
    return _mm_movemask_epi8(inside) == 0xFFFF;
#else
    for (std::size_t block = 0; block < BLOCKS; block++)
        if (block_bytes_outside(at + BLOCK_SIZE * block, low, high) != 0)
            return false;
    return true;
#endif
}

// The sum of the bytes at[0, n), modulo 65536, sixteen at a time on the
// vector path: on x86-64 each half of a block in one step (psadbw); in
// WebAssembly, which has no such step, into eight 16-bit sums, each of
// which wraps as the whole does.
inline std::uint16_t byte_sum(const std::uint8_t *at, std::size_t n)
{
    std::uint64_t sum = 0;
    std::size_t i = 0;
#ifdef VARLEX_SSE2
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    const auto add_block = [&](std::size_t from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + from));
#ifdef __wasm_simd128__
        sums = _mm_add_epi16(
            sums, _mm_add_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)));
#else
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
#endif
    };
    // Four blocks a step, where the loop's own test would cost as much as
    // a block's sum.
    for (; n - i >= 4 * BLOCK_SIZE; i += 4 * BLOCK_SIZE)
        for (std::size_t block = 0; block < 4; block++)
            add_block(i + BLOCK_SIZE * block);
    for (; n - i >= BLOCK_SIZE; i += BLOCK_SIZE)
        add_block(i);
#ifdef __wasm_simd128__
    std::uint16_t lanes[8];
#else
    std::uint64_t lanes[2];
#endif
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), sums);
    for (const auto lane : lanes)
        sum += lane;
#endif
    for (; i < n; i++)
        sum += at[i];
    return static_cast<std::uint16_t>(sum);
}

// The ends of ASCII runs as block_ascii_ends_in_words finds them, exact in
// every bit on the vector path: the bytes outside the run's range.
inline std::uint32_t block_ascii_ends(const std::uint8_t *at)
{
    if constexpr (HAS_VECTORS)
        return block_bytes_outside(at, ASCII_RUN_FIRST, ASCII_RUN_LAST);
    else
        return block_ascii_ends_in_words(at);
}
