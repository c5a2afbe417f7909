// The TI-92 Graph Link text-variable file: its layout, checksum and checks.
//
//   0x00  8  "**TI92**"           0x3C  4  0x52, data section offset
//   0x08  2  01 00                0x40  8  variable name, zero-filled
//   0x0A  8  folder "main"        0x48  1  type 0x0B (text)
//   0x12 40  comment              0x4C  4  file length, little-endian
//   0x3A  2  01 00, one variable  0x50  2  A5 5A; 0x52 4 zeros
//   0x56  L  variable block       0x56+L 2 checksum of the block, low byte first
//
// The variable block for a text of n bytes (L = n + 7):
//   +0 2 size S = n + 5, high byte first; +2 2 00 01; +4 1 attribute 0x20;
//   +5 n the text; +5+n 1 0x00; +6+n 1 0xE0, the text type tag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "settings.h"

inline constexpr std::array<std::uint8_t, 10> GRAPH_LINK_SIGNATURE = {'*', '*', 'T', 'I',  '9',
                                                                      '2', '*', '*', 0x01, 0x00};

inline constexpr std::size_t FILE_LENGTH_OFFSET = 0x4C;
inline constexpr std::size_t HEADER_SIZE = 0x56;
inline constexpr std::size_t BLOCK_OFFSET = 0x56;
inline constexpr std::size_t TEXT_OFFSET = 0x5B;
inline constexpr std::size_t COMMENT_SIZE = 40;
inline constexpr std::size_t VARIABLE_NAME_SIZE = 8;
// Block bytes around the text: size, 00 01, attribute, and the closing 00 E0.
inline constexpr std::size_t BLOCK_OVERHEAD = 7;
// The size field S = n + 5 has 16 bits.
inline constexpr std::size_t MAX_TEXT_SIZE = 0xFFFF - 5;

using graph_link_header = std::array<std::uint8_t, HEADER_SIZE>;

// True when the data begins with the Graph Link signature.
bool is_graph_link_file(byte_span data);

// Sum of the bytes modulo 65536.
std::uint16_t text_checksum(byte_span bytes);

// The reader's three checks, made while the file goes by in parts: it keeps
// the first bytes up to the variable's size field, the sum of the block's
// bytes, the two bytes of the type tag and the file's last two bytes.
inline constexpr std::size_t CHECKED_HEAD = BLOCK_OFFSET + 2;
struct file_check {
    std::uint64_t length = 0;  // bytes seen so far
    std::array<std::uint8_t, CHECKED_HEAD> head{};
    std::uint16_t block_sum = 0;
    std::array<std::uint8_t, 2> tag{};   // the bytes at 0x56 + S and 0x57 + S
    std::array<std::uint8_t, 2> last{};  // the last two bytes seen
};

// Takes the next part of the file into the checks.
void check_part(file_check &check, byte_span part);

// The reason of each check that fails, in order, once the whole file has
// gone by; the caller warns and converts the file all the same.
std::vector<std::string_view> check_reasons(const file_check &check);

// The checks on a whole file held in memory.
std::vector<std::string_view> validate_variable_file(byte_span data);

// Index of the first zero byte, which ends a text, or the size when there is none.
std::size_t find_text_end(byte_span bytes);

// The 86 header bytes of a file holding one text variable.
graph_link_header make_header(std::span<const std::uint8_t, VARIABLE_NAME_SIZE> name,
                              std::string_view comment, std::uint32_t file_length);
