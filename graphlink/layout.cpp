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

// A check whose bytes lie outside the file fails: nothing past the end is read.
std::vector<std::string_view> validate_variable_file(byte_span head, std::uint64_t file_length,
                                                     std::uint16_t last_two)
{
    std::vector<std::string_view> reasons;

    // 0x4C: the stored file length.
    if (file_length < FILE_LENGTH_OFFSET + 4 || read_le32(head, FILE_LENGTH_OFFSET) != file_length)
        reasons.push_back("bad filelength specification");

    // 0x56: the variable size S, high byte first; the block ends 00 E0.
    const bool size_readable = file_length >= BLOCK_OFFSET + 2;
    const std::size_t size =
        size_readable ? std::size_t{head[BLOCK_OFFSET]} << 8 | head[BLOCK_OFFSET + 1] : 0;
    const std::size_t tag = BLOCK_OFFSET + 1 + size;
    if (!size_readable || tag >= file_length || head[tag - 1] != 0x00 || head[tag] != 0xE0)
        reasons.push_back("variable type is not `TEXT'");

    // The S + 2 block bytes sum to the last two bytes of the file, low byte first.
    const std::size_t block_end = BLOCK_OFFSET + size + 2;
    if (!size_readable || block_end > file_length ||
        text_checksum(head.subspan(BLOCK_OFFSET, size + 2)) != last_two)
        reasons.push_back("bad checksum");

    return reasons;
}

std::vector<std::string_view> validate_variable_file(byte_span data)
{
    const std::size_t n = data.size();
    const auto last_two = static_cast<std::uint16_t>(n < 2 ? 0 : data[n - 2] | data[n - 1] << 8);
    return validate_variable_file(data, n, last_two);
}

std::size_t find_text_end(byte_span bytes)
{
    if (bytes.empty())
        return 0;
    const void *zero = std::memchr(bytes.data(), 0, bytes.size());
    return zero == nullptr ? bytes.size() : static_cast<const std::uint8_t *>(zero) - bytes.data();
}

byte_span variable_text(byte_span data)
{
    if (data.size() <= TEXT_OFFSET)
        return {};
    const byte_span rest = data.subspan(TEXT_OFFSET);
    return rest.first(find_text_end(rest));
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
