// Plain ASCII: the bytes that both character tables leave as they are.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies the leading bytes of in[0, n) that lie in 0x20..0x7B (blanks,
// letters, digits and most signs) to out, and returns how many there are.
// Ordinary text is mostly such bytes, so they go eight at a time: each step
// loads eight bytes and finds the first one below 0x20 or above 0x7B. It may
// read in up to `readable` bytes and write up to 7 bytes past n to out
// (which must have room for them), but counts no byte beyond n.
inline std::size_t copy_plain_ascii(const std::uint8_t *in, std::size_t n, std::size_t readable,
                                    std::uint8_t *out)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    std::size_t i = 0;
    // The first marked byte is found from the low end of the loaded word.
    constexpr bool little_endian = std::endian::native == std::endian::little;
    while (little_endian && i < n && i + 8 <= readable) {
        std::uint64_t x;
        std::memcpy(&x, in + i, 8);
        std::memcpy(out + i, &x, 8);
        // The high bit of each byte below 0x20, or above 0x7B, is set; bytes
        // behind the first such one may be marked wrongly, never before it.
        const std::uint64_t below = (x - ONES * 0x20) & ~x;
        const std::uint64_t above = (x + ONES * (0x7F - 0x7B)) | x;
        const std::uint64_t marks = (below | above) & HIGH_BITS;
        if (marks != 0)
            return std::min(n, i + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
        i += 8;
    }
    for (; i < n && in[i] >= 0x20 && in[i] <= 0x7B; i++)
        out[i] = in[i];
    return std::min(i, n);
}

// The number of blanks (0x20) at the start of in[0, n), eight at a time.
inline std::size_t count_leading_blanks(const std::uint8_t *in, std::size_t n)
{
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::size_t i = 0;
    for (std::uint64_t x; i + 8 <= n && (std::memcpy(&x, in + i, 8), x == BLANKS);)
        i += 8;
    while (i < n && in[i] == 0x20)
        i++;
    return i;
}

// The number of blanks (0x20) at the end of in[0, n), eight at a time.
inline std::size_t count_trailing_blanks(const std::uint8_t *in, std::size_t n)
{
    constexpr std::uint64_t BLANKS = 0x2020202020202020u;
    std::size_t i = 0;
    for (std::uint64_t x; i + 8 <= n && (std::memcpy(&x, in + n - i - 8, 8), x == BLANKS);)
        i += 8;
    while (i < n && in[n - i - 1] == 0x20)
        i++;
    return i;
}
