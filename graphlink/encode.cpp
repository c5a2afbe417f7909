#include "encode.h"

#include <algorithm>
#include <cstdio>

// Code page 437 to the TI-92 character set. Tabs, line ends and zero bytes
// never reach it.
// clang-format off
constexpr std::array<std::uint8_t, 256> text_to_calc = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0x00
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,  // 0x10
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 0x20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 0x30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 0x40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // 0x50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 0x60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0xA6, 0x7D, 0x7E, 0x84,  // 0x70
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 0x80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0xBD,  // 0x90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x3F, 0xAC, 0x3F, 0x3F, 0xA1, 0xAB, 0xBB,  // 0xA0
    0xB7, 0x2A, 0x23, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // 0xB0
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3D, 0x2B, 0x2B,  // 0xC0
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x10, 0x10, 0x10, 0x10, 0x10,  // 0xD0
    0x80, 0x81, 0x82, 0x8C, 0x8E, 0x8F, 0xB5, 0x90, 0x91, 0x88, 0x93, 0x85, 0xBE, 0xF8, 0x1F, 0x1D,  // 0xE0
    0x3D, 0x3F, 0x9E, 0x9C, 0x3F, 0x3F, 0xF7, 0x3D, 0xB0, 0xB7, 0xB7, 0xA8, 0x3F, 0xB2, 0x10, 0x20,  // 0xF0
};
// clang-format on

namespace {

constexpr std::uint8_t TAB = 0x09;
constexpr std::uint8_t LINE_FEED = 0x0A;
constexpr std::uint8_t CARRIAGE_RETURN = 0x0D;
constexpr std::uint8_t BLANK = 0x20;
constexpr std::uint8_t CALC_LINE_END = 0x0D;
constexpr std::uint8_t CALC_ATTRIBUTE = 0x20;

bool is_blank_or_tab(std::uint8_t b)
{
    return b == BLANK || b == TAB;
}

bool ends_word(std::uint8_t b)
{
    return b == BLANK || b == TAB || b == CARRIAGE_RETURN || b == LINE_FEED;
}

// The look-ahead keeps tab stops every 8 columns: the next column 8j + 1.
std::int64_t next_tab_stop(std::int64_t column)
{
    return (column - 1) / 8 * 8 + 9;
}

}  // namespace

// A line end is never broken in front of: it ends the line itself.
bool need_break_encoding(byte_span text, std::int64_t line_length, encode_walk &walk)
{
    if (line_length == 0)
        return false;
    const std::uint8_t current = text[walk.position];
    if (current == CARRIAGE_RETURN || current == LINE_FEED)
        return false;
    if (!is_blank_or_tab(current))
        return walk.column > line_length;
    // Every blank or tab of a run that fits with the next word fits as well.
    if (walk.position < walk.fits_until)
        return false;

    std::int64_t k = walk.column;
    std::size_t q = walk.position;
    while (q < text.size() && is_blank_or_tab(text[q])) {
        k = text[q] == BLANK ? k + 1 : next_tab_stop(k);
        q++;
    }
    if (q < text.size() && (text[q] == LINE_FEED || text[q] == CARRIAGE_RETURN)) {
        // The run ends the line: skip it with its CR, LF or CR LF.
        if (text[q] == CARRIAGE_RETURN)
            q++;
        if (q < text.size() && text[q] == LINE_FEED)
            q++;
        walk.position = q;
        return true;
    }
    // Once the word is known not to fit, the rest of it does not matter.
    const std::size_t word = q;
    while (q < text.size() && !ends_word(text[q]) && k - 1 <= line_length) {
        k++;
        q++;
    }
    if (k - 1 > line_length) {
        walk.position = word;
        return true;
    }
    walk.fits_until = word;
    return false;
}

// The name follows the last "/" or "\" (or the first ":"), up to the first ".".
std::array<std::uint8_t, VARIABLE_NAME_SIZE> variable_name(std::string_view output_name)
{
    std::size_t start = 0;
    if (const std::size_t colon = output_name.find(':'); colon != std::string_view::npos)
        start = colon + 1;
    if (const std::size_t slash = output_name.rfind('/'); slash != std::string_view::npos)
        start = slash + 1;
    if (const std::size_t backslash = output_name.rfind('\\');
        backslash != std::string_view::npos && backslash >= start)
        start = backslash + 1;
    std::string_view name = output_name.substr(start);
    name = name.substr(0, std::min(name.find('.'), VARIABLE_NAME_SIZE));

    std::array<std::uint8_t, VARIABLE_NAME_SIZE> field{};
    std::copy(name.begin(), name.end(), field.begin());
    return field;
}

std::string converted_comment(const local_time &now)
{
    char text[64];
    std::snprintf(text, sizeof text, "Converted by VARLEX: %02d.%02d.%04d %02d:%02d   ", now.month,
                  now.day, now.year, now.hour, now.minute);
    std::string comment(text);
    comment.resize(COMMENT_SIZE, ' ');
    return comment;
}

// Tabs become blanks up to the next tab stop, a CR is dropped, an LF (alone
// or after a CR) becomes a calculator line end. The walk stops as soon as the
// text outgrows what the size field can hold, so the block stays small
// whatever the input's size.
encode_result encode_text(byte_span input, const conversion_settings &settings,
                          std::string_view output_name, const local_time &now)
{
    const std::int64_t line_length =
        resolve_line_length(settings.line_length, DEFAULT_CALC_LINE_LENGTH);
    encode_result result;

    const byte_span text = input.first(find_text_end(input));
    if (text.size() < input.size())
        result.zero_byte = text.size();

    // +0 size (filled in below), +2 00 01, +4 the first line's attribute.
    std::vector<std::uint8_t> block = {0x00, 0x00, 0x00, 0x01, CALC_ATTRIBUTE};
    const std::size_t text_start = block.size();
    block.reserve(text_start + MAX_TEXT_SIZE + 16);

    encode_walk walk;
    while (walk.position < text.size()) {
        const std::uint8_t current = text[walk.position];
        if (need_break_encoding(text, line_length, walk)) {
            block.insert(block.end(), {CALC_LINE_END, CALC_ATTRIBUTE});
            walk.column = 1;
        } else if (current == LINE_FEED) {
            block.insert(block.end(), {CALC_LINE_END, CALC_ATTRIBUTE});
            walk.column = 1;
            walk.position++;
        } else if (current == TAB) {
            std::int64_t r;
            do {
                block.push_back(BLANK);
                r = walk.column % settings.tab_width;
                walk.column++;
            } while (r != 0);
            walk.position++;
        } else if (current == CARRIAGE_RETURN) {
            walk.position++;
        } else {
            block.push_back(settings.convert_charset ? text_to_calc[current] : current);
            walk.column++;
            walk.position++;
        }
        if (block.size() - text_start > MAX_TEXT_SIZE) {
            result.too_long = true;
            result.zero_byte.reset();
            return result;
        }
    }

    const std::size_t size = block.size() - text_start + 5;
    block[0] = static_cast<std::uint8_t>(size >> 8);
    block[1] = static_cast<std::uint8_t>(size);
    block.insert(block.end(), {0x00, 0xE0});
    result.block_length = block.size();

    const std::uint32_t file_length = static_cast<std::uint32_t>(block.size() + HEADER_SIZE + 2);
    const graph_link_header header =
        make_header(variable_name(output_name), converted_comment(now), file_length);
    const std::uint16_t checksum = text_checksum(block);

    result.file.reserve(file_length);
    result.file.assign(header.begin(), header.end());
    result.file.insert(result.file.end(), block.begin(), block.end());
    result.file.push_back(static_cast<std::uint8_t>(checksum));
    result.file.push_back(static_cast<std::uint8_t>(checksum >> 8));
    return result;
}
