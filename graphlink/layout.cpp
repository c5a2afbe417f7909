#include "layout.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t read_le32(byte_span data, std::size_t offset)
{
    return std::uint32_t{data[offset]} | std::uint32_t{data[offset + 1]} << 8 |
           std::uint32_t{data[offset + 2]} << 16 | std::uint32_t{data[offset + 3]} << 24;
}

void write_le32(std::uint8_t *out, std::uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool is_graph_link_file(byte_span data)
{
    return data.size() >= GRAPH_LINK_SIGNATURE.size() &&
           std::equal(GRAPH_LINK_SIGNATURE.begin(), GRAPH_LINK_SIGNATURE.end(), data.begin());
}

std::uint16_t text_checksum(byte_span bytes)
{
    std::uint16_t sum = 0;  // wraps modulo 65536 by itself
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

namespace {

// The variable's size S, from the big-endian field at 0x56.
std::size_t stored_size(const file_check &check)
{
    return std::size_t{check.head[BLOCK_OFFSET]} << 8 | check.head[BLOCK_OFFSET + 1];
}

}  // namespace

// The block runs from 0x56 for S + 2 bytes; its first two bytes are the size
// field, so the block's end is known before any byte behind the head arrives.
void check_part(file_check &check, byte_span part)
{
    const std::uint64_t start = check.length;
    const std::uint64_t end = start + part.size();
    const auto overlap = [&](std::uint64_t from, std::uint64_t to) {
        from = std::max(from, start);
        to = std::min(to, end);
        return from < to ? part.subspan(from - start, to - from) : byte_span{};
    };
    const byte_span head = overlap(0, CHECKED_HEAD);
    std::copy(head.begin(), head.end(), check.head.begin() + start);
    check.length = end;
    // Until the size field is whole, the block's bytes are the field's own.
    const bool size_known = end >= CHECKED_HEAD;
    const std::uint64_t size = size_known ? stored_size(check) : 0;
    const std::uint64_t block_end = size_known ? BLOCK_OFFSET + size + 2 : CHECKED_HEAD;
    check.block_sum = static_cast<std::uint16_t>(check.block_sum +
                                                 text_checksum(overlap(BLOCK_OFFSET, block_end)));
    for (std::size_t i = 0; size_known && i < 2; i++) {
        const std::uint64_t at = BLOCK_OFFSET + size + i;
        if (at < CHECKED_HEAD)
            check.tag[i] = check.head[at];
        else if (const byte_span tag = overlap(at, at + 1); !tag.empty())
            check.tag[i] = tag[0];
    }
    if (part.size() >= 2) {
        check.last = {part[part.size() - 2], part[part.size() - 1]};
    } else if (part.size() == 1) {
        check.last = {check.last[1], part[0]};
    }
}

// A check whose bytes lie outside the file fails.
std::vector<std::string_view> check_reasons(const file_check &check)
{
    std::vector<std::string_view> reasons;
    const std::uint64_t length = check.length;

    // 0x4C: the stored file length.
    if (length < FILE_LENGTH_OFFSET + 4 || read_le32(check.head, FILE_LENGTH_OFFSET) != length)
        reasons.push_back("bad filelength specification");

    // 0x56: the variable size S, high byte first; the block ends 00 E0.
    const bool size_readable = length >= BLOCK_OFFSET + 2;
    const std::size_t size = size_readable ? stored_size(check) : 0;
    if (!size_readable || BLOCK_OFFSET + 1 + size >= length || check.tag[0] != 0x00 ||
        check.tag[1] != 0xE0)
        reasons.push_back("variable type is not `TEXT'");

    // The S + 2 block bytes sum to the last two bytes of the file, low byte first.
    const auto last_two = static_cast<std::uint16_t>(check.last[0] | check.last[1] << 8);
    if (!size_readable || BLOCK_OFFSET + size + 2 > length || check.block_sum != last_two)
        reasons.push_back("bad checksum");

    return reasons;
}

std::vector<std::string_view> validate_variable_file(byte_span data)
{
    file_check check;
    check_part(check, data);
    return check_reasons(check);
}

std::size_t find_text_end(byte_span bytes)
{
    if (bytes.empty())
        return 0;
    const void *zero = std::memchr(bytes.data(), 0, bytes.size());
    return zero == nullptr ? bytes.size() : static_cast<const std::uint8_t *>(zero) - bytes.data();
}

graph_link_header make_header(std::span<const std::uint8_t, VARIABLE_NAME_SIZE> name,
                              std::string_view comment, std::uint32_t file_length)
{
    graph_link_header h{};
    std::copy(GRAPH_LINK_SIGNATURE.begin(), GRAPH_LINK_SIGNATURE.end(), &h[0x00]);
    std::memcpy(&h[0x0A], "main", 4);  // folder, zero-filled to 8 bytes
    std::memcpy(&h[0x12], comment.data(), std::min(comment.size(), COMMENT_SIZE));
    h[0x3A] = 0x01;  // one variable
    h[0x3C] = 0x52;  // offset of the data section
    std::copy(name.begin(), name.end(), &h[0x40]);
    h[0x48] = 0x0B;  // type: text
    write_le32(&h[FILE_LENGTH_OFFSET], file_length);
    h[0x50] = 0xA5;
    h[0x51] = 0x5A;
    return h;
}
