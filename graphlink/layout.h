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

// Runs the three reader's checks in order and returns the reason of each
// one that fails; the caller warns and converts the file all the same.
std::vector<std::string_view> validate_variable_file(byte_span data);

// The same checks on a file known by its length, its last two bytes (low
// byte first) and its first bytes: the whole file, or at least the
// CHECKED_PREFIX bytes that the checks can reach.
inline constexpr std::size_t CHECKED_PREFIX = BLOCK_OFFSET + 2 + 0xFFFF;
std::vector<std::string_view> validate_variable_file(byte_span head, std::uint64_t file_length,
                                                     std::uint16_t last_two);

// Index of the first zero byte, which ends a text, or the size when there is none.
std::size_t find_text_end(byte_span bytes);

// The text of the variable: the bytes from 0x5B up to the first zero byte,
// or to the end of the data when there is none.
byte_span variable_text(byte_span data);

// The 86 header bytes of a file holding one text variable.
graph_link_header make_header(std::span<const std::uint8_t, VARIABLE_NAME_SIZE> name,
                              std::string_view comment, std::uint32_t file_length);
