// The Graph Link text-variable file of the TI-92 family: its models, its
// layout, checksum and checks. Every byte outside the text is read and
// written here.
//
//   offset  size  field
//   0x00      10  signature: eight bytes that name the model, then 01 00
//   0x0A       8  folder "main", zero-filled
//   0x12      40  comment
//   0x3A       2  number of variables, 1, low byte first
//   0x3C       4  offset of the data section, 0x52, low byte first
//   0x40       8  variable name, zero-filled
//   0x48       4  type 0x0B (text), then 00 00 00
//   0x4C       4  file length, low byte first
//   0x50       2  A5 5A
//   0x52       4  zeros
//   0x56       L  variable block, for a text of n bytes (L = n + 7):
//   0x56       2    size S = n + 5, high byte first
//   0x58       2    00 01
//   0x5A       1    attribute of the first line, 0x20
//   0x5B       n    the text
//   0x5B+n     2    00 E0, the text type tag
//   0x56+L     2  checksum of the block's L bytes, low byte first
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings.h"

inline constexpr std::size_t SIGNATURE_OFFSET = 0x00;
inline constexpr std::size_t FOLDER_OFFSET = 0x0A;
inline constexpr std::size_t COMMENT_OFFSET = 0x12;
inline constexpr std::size_t VARIABLE_COUNT_OFFSET = 0x3A;
inline constexpr std::size_t DATA_OFFSET_OFFSET = 0x3C;
inline constexpr std::size_t NAME_OFFSET = 0x40;
inline constexpr std::size_t TYPE_OFFSET = 0x48;
inline constexpr std::size_t FILE_LENGTH_OFFSET = 0x4C;
inline constexpr std::size_t MARKER_OFFSET = 0x50;
inline constexpr std::size_t BLOCK_OFFSET = 0x56;
inline constexpr std::size_t TEXT_OFFSET = 0x5B;

inline constexpr std::size_t COMMENT_SIZE = 40;
inline constexpr std::size_t VARIABLE_NAME_SIZE = 8;
// Block bytes around the text: size, 00 01, attribute, and the closing 00 E0.
inline constexpr std::size_t BLOCK_OVERHEAD = 7;
inline constexpr std::size_t CHECKSUM_SIZE = 2;
// The two bytes that close a text variable's block: 00, then the type tag.
inline constexpr std::array<std::uint8_t, 2> TEXT_TAG = {0x00, 0xE0};
// The size field S = n + 5 has 16 bits.
inline constexpr std::size_t MAX_TEXT_SIZE = 0xFFFF - 5;

// The calculators whose text variables share this layout.
enum class calculator : std::uint8_t { ti92, ti89, ti92_plus, voyage_200 };

// Ten bytes open every file: eight that name the model, then 01 00.
using signature_bytes = std::array<std::uint8_t, 10>;
inline constexpr std::size_t SIGNATURE_SIZE = 10;

constexpr signature_bytes make_signature(const char (&name)[9])
{
    signature_bytes s{};
    for (std::size_t i = 0; i < 8; i++)
        s[i] = static_cast<std::uint8_t>(name[i]);
    s[8] = 0x01;
    s[9] = 0x00;
    return s;
}

// The TI-92's, which the others vary.
inline constexpr signature_bytes GRAPH_LINK_SIGNATURE = make_signature("**TI92**");

struct calculator_model {
    std::string_view name;              // in messages: "TI-89"
    std::string_view file_kind;         // in messages: "89T"
    signature_bytes signature;          // read at 0x00: the file is this model's
    signature_bytes written_signature;  // written at 0x00 for it
    std::string_view extension;         // of the files written for it
    std::string_view option;            // the /m value that names it
};

// A Voyage 200 file is written as link programs write it, with the TI-92
// Plus signature, so that every link program takes it.
inline constexpr std::array<calculator_model, 4> CALCULATORS = {{
    {"TI-92", "92T", GRAPH_LINK_SIGNATURE, GRAPH_LINK_SIGNATURE, ".92t", "92"},
    {"TI-89", "89T", make_signature("**TI89**"), make_signature("**TI89**"), ".89t", "89"},
    {"TI-92 Plus", "9XT", make_signature("**TI92P*"), make_signature("**TI92P*"), ".9xt", "92p"},
    {"Voyage 200", "V2T", make_signature("**V200**"), make_signature("**TI92P*"), ".v2t", "v200"},
}};

const calculator_model &model_of(calculator c);

// The calculator whose signature the data begins with.
std::optional<calculator> graph_link_calculator(byte_span data);

// The calculator that an output file name's extension names, in any letter
// case; the TI-92 for any other name.
calculator calculator_for_name(std::string_view output_name);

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

// The length of the file that holds a text of text_size bytes.
constexpr std::size_t variable_file_length(std::size_t text_size)
{
    return BLOCK_OFFSET + text_size + BLOCK_OVERHEAD + CHECKSUM_SIZE;
}

// Lays out the file around the calculator text of text_size bytes that
// stands at TEXT_OFFSET in file: the header, the block's frame and the
// checksum. file must hold variable_file_length(text_size) bytes.
void frame_variable_file(std::span<std::uint8_t> file, std::size_t text_size, calculator model,
                         std::span<const std::uint8_t, VARIABLE_NAME_SIZE> name,
                         std::string_view comment);
