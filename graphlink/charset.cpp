#include "charset.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "plain.h"
#include "rows.h"
#include "vector.h"

// clang-format off
constexpr text_table calc_to_text = {{
    // 0x00
    {"", 1}, {"\x01", 1}, {"\x02", 1}, {"\x03", 1}, {"\x04", 1}, {"\x05", 1}, {"\x06", 1}, {"\x07", 1},
    {"\x08", 1}, {"\x09", 1}, {"\x0A", 1}, {"\x0B", 1}, {"\x0C", 1}, {"\x0D", 1}, {"\x0E", 1}, {"\xFB", 1},
    // 0x10
    {"\xFE", 1}, {"\x11", 1}, {"\x10", 1}, {"\x1E", 1}, {"\x1F", 1}, {"\x1B", 1}, {"->", 1}, {"<-", 1},
    {"\x19", 1}, {"\x11", 1}, {"\x10", 1}, {"\x18", 1}, {"\x55", 1}, {"\xEF", 1}, {"\x43", 1}, {"\xEE", 1},
    // 0x20
    {"\x20", 1}, {"\x21", 1}, {"\x22", 1}, {"\x23", 1}, {"\x24", 1}, {"\x25", 1}, {"\x26", 1}, {"\x27", 1},
    {"\x28", 1}, {"\x29", 1}, {"\x2A", 1}, {"\x2B", 1}, {"\x2C", 1}, {"\x2D", 1}, {"\x2E", 1}, {"\x2F", 1},
    // 0x30
    {"\x30", 1}, {"\x31", 1}, {"\x32", 1}, {"\x33", 1}, {"\x34", 1}, {"\x35", 1}, {"\x36", 1}, {"\x37", 1},
    {"\x38", 1}, {"\x39", 1}, {"\x3A", 1}, {"\x3B", 1}, {"\x3C", 1}, {"\x3D", 1}, {"\x3E", 1}, {"\x3F", 1},
    // 0x40
    {"\x40", 1}, {"\x41", 1}, {"\x42", 1}, {"\x43", 1}, {"\x44", 1}, {"\x45", 1}, {"\x46", 1}, {"\x47", 1},
    {"\x48", 1}, {"\x49", 1}, {"\x4A", 1}, {"\x4B", 1}, {"\x4C", 1}, {"\x4D", 1}, {"\x4E", 1}, {"\x4F", 1},
    // 0x50
    {"\x50", 1}, {"\x51", 1}, {"\x52", 1}, {"\x53", 1}, {"\x54", 1}, {"\x55", 1}, {"\x56", 1}, {"\x57", 1},
    {"\x58", 1}, {"\x59", 1}, {"\x5A", 1}, {"\x5B", 1}, {"\x5C", 1}, {"\x5D", 1}, {"\x5E", 1}, {"\x5F", 1},
    // 0x60
    {"\x60", 1}, {"\x61", 1}, {"\x62", 1}, {"\x63", 1}, {"\x64", 1}, {"\x65", 1}, {"\x66", 1}, {"\x67", 1},
    {"\x68", 1}, {"\x69", 1}, {"\x6A", 1}, {"\x6B", 1}, {"\x6C", 1}, {"\x6D", 1}, {"\x6E", 1}, {"\x6F", 1},
    // 0x70
    {"\x70", 1}, {"\x71", 1}, {"\x72", 1}, {"\x73", 1}, {"\x74", 1}, {"\x75", 1}, {"\x76", 1}, {"\x77", 1},
    {"\x78", 1}, {"\x79", 1}, {"\x7A", 1}, {"\x7B", 1}, {"\xB3", 1}, {"\x7D", 1}, {"\x7E", 1}, {"\x7F", 1},
    // 0x80
    {"\xE0", 1}, {"\xE1", 1}, {"\xE2", 1}, {"gamma", 5}, {"\x7F", 1}, {"\xEB", 1}, {"epsilon", 7}, {"zeta", 4},
    {"\xE9", 1}, {"lambda", 6}, {"xi", 2}, {"Pi", 2}, {"\xE3", 1}, {"rho", 3}, {"\xE4", 1}, {"\xE5", 1},
    // 0x90
    {"\xE7", 1}, {"\xE8", 1}, {"psi", 3}, {"\xEA", 1}, {"omega", 5}, {"\x45", 1}, {"\x65", 1}, {"\x69", 1},
    {"\x98", 1}, {"\x99", 1}, {"\x9A", 1}, {"\x9B", 1}, {"\xF3", 1}, {"=/=", 3}, {"\xF2", 1}, {"\x9F", 1},
    // 0xA0
    {"...", 3}, {"\xAD", 1}, {"\x9B", 1}, {"\x9C", 1}, {"\xA4", 1}, {"\x9D", 1}, {"\x7C", 1}, {"\x15", 1},
    {"\xFB", 1}, {"(C)", 3}, {"\xA6", 1}, {"\xAE", 1}, {"\xAA", 1}, {"\x2D", 1}, {"(R)", 3}, {"\x2D", 1},
    // 0xB0
    {"\xF8", 1}, {"\xF1", 1}, {"\xFD", 1}, {"^3", 2}, {"^(-1)", 5}, {"\xE6", 1}, {"\x14", 1}, {"\xF9", 1},
    {"\x78", 1}, {"^1", 2}, {"\xA7", 1}, {"\xAF", 1}, {"\x64", 1}, {"integrate", 9}, {"\xEC", 1}, {"\xA8", 1},
    // 0xC0
    {"\x41", 1}, {"\x41", 1}, {"\x41", 1}, {"\x41", 1}, {"\x8E", 1}, {"\x8F", 1}, {"\x92", 1}, {"\x80", 1},
    {"\x45", 1}, {"\x90", 1}, {"\x45", 1}, {"\x45", 1}, {"\x49", 1}, {"\x49", 1}, {"\x49", 1}, {"\x49", 1},
    // 0xD0
    {"\x44", 1}, {"\xA5", 1}, {"\x4F", 1}, {"\x4F", 1}, {"\x4F", 1}, {"\x4F", 1}, {"\x99", 1}, {"\x78", 1},
    {"\xED", 1}, {"\x55", 1}, {"\x55", 1}, {"\x55", 1}, {"\x9A", 1}, {"\x59", 1}, {"\xDE", 1}, {"\xE1", 1},
    // 0xE0
    {"\x85", 1}, {"\xA0", 1}, {"\x83", 1}, {"\x61", 1}, {"\x84", 1}, {"\x86", 1}, {"\x91", 1}, {"\x87", 1},
    {"\x8A", 1}, {"\x82", 1}, {"\x88", 1}, {"\x89", 1}, {"\x8D", 1}, {"\xA1", 1}, {"\x8C", 1}, {"\x8B", 1},
    // 0xF0
    {"\xF0", 1}, {"\xA4", 1}, {"\x95", 1}, {"\xA2", 1}, {"\x93", 1}, {"\x6F", 1}, {"\x94", 1}, {"\xF6", 1},
    {"\xED", 1}, {"\x97", 1}, {"\xA3", 1}, {"\x96", 1}, {"\x81", 1}, {"\x79", 1}, {"\xFE", 1}, {"\x98", 1},
}};
// clang-format on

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
    0x3D, 0xB1, 0x9E, 0x9C, 0x3F, 0x3F, 0xF7, 0x3D, 0xB0, 0xB7, 0xB7, 0xA8, 0x3F, 0xB2, 0x10, 0x20,  // 0xF0
};
// clang-format on

// libticonv's ti9x_charset, with the exponent E (0x95) and the imaginary
// unit (0x97) at the code points it means, U+1D5A4 and U+1D48A.
// clang-format off
constexpr std::array<char32_t, 256> calc_to_unicode = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 0x00
    0x0008, 0x0009, 0x000A, 0x2934, 0x000C, 0x000D, 0x2693, 0x2713,  // 0x08
    0x25FE, 0x25C2, 0x25B8, 0x25B4, 0x25BE, 0x2190, 0x2192, 0x2191,  // 0x10
    0x2193, 0x25C0, 0x25B6, 0x2B06, 0x222A, 0x2229, 0x2282, 0x2208,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x25C6,  // 0x78
    0x03B1, 0x03B2, 0x0393, 0x03B3, 0x0394, 0x03B4, 0x03B5, 0x03B6,  // 0x80
    0x03B8, 0x03BB, 0x03BE, 0x03A0, 0x03C0, 0x03C1, 0x03A3, 0x03C3,  // 0x88
    0x03C4, 0x03C6, 0x03C8, 0x03A9, 0x03C9, 0x1D5A4, 0x212F, 0x1D48A,  // 0x90
    0x02B3, 0x22BA, 0x0078, 0x0079, 0x2264, 0x2260, 0x2265, 0x2220,  // 0x98
    0x2026, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x221A, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x2212, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x207A, 0x00B9, 0x00BA, 0x00BB, 0x2202, 0x222B, 0x221E, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
};
// clang-format on

namespace {

constexpr std::uint8_t UNKNOWN = '?';
// The combining macron and overline, U+0304 and U+0305, are CC 84 and CC 85
// in UTF-8.
constexpr std::uint8_t COMBINING_LEAD = 0xCC;
constexpr std::uint8_t MACRON_LAST = 0x84;
constexpr std::uint8_t OVERLINE_LAST = 0x85;

// Code page 437 from 0x80 on, as iconv's CP437 reads it.
// clang-format off
constexpr std::array<char32_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x80
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF0
};
// The glyphs of code page 437 below 0x20, which /c writes some of the
// calculator's arrows and signs as.
constexpr std::array<char32_t, 32> CP437_LOW = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x00
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x10
};
constexpr char32_t CP437_HOUSE = 0x2302;  // the glyph of 0x7F
// clang-format on

// The character that a code page 437 byte shows, as a glyph.
constexpr char32_t cp437_glyph(std::uint8_t byte)
{
    return byte >= 0x80   ? CP437_HIGH[byte - 0x80]
           : byte < 0x20  ? CP437_LOW[byte]
           : byte == 0x7F ? CP437_HOUSE
                          : byte;
}

// The code page 437 table with its look-alikes marked: the bytes written
// as several characters, or as one whose glyph is another character.
constexpr text_table make_cp437_table()
{
    text_table table = calc_to_text;
    for (std::size_t byte = 0; byte < table.size(); byte++) {
        text_entry &entry = table[byte];
        const auto written = static_cast<std::uint8_t>(entry.text[0]);
        entry.look_alike = entry.length > 1 || (entry.length == 1 && written != byte &&
                                                cp437_glyph(written) != calc_to_unicode[byte]);
    }
    return table;
}

// The UTF-8 bytes of a code point, at out; returns how many.
constexpr std::size_t put_utf8(char32_t c, char *out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

constexpr text_table make_utf8_table()
{
    text_table table{};
    for (std::size_t b = 0; b < 256; b++) {
        text_entry &entry = table[b];
        std::size_t length = b == 0 ? 0 : put_utf8(calc_to_unicode[b], entry.text);
        if (b == 0x9A || b == 0x9B)
            length += put_utf8(COMBINING_OVERLINE, entry.text + length);
        entry.length = static_cast<std::uint8_t>(length);
        entry.width = 1;
    }
    return table;
}

using code_point_index = std::array<std::pair<char32_t, std::uint8_t>, 256 + 4>;

// Each code point of the calculator's own with its byte, and the alternate
// forms: ᴇ for the exponent E, 𝑖 and ⅈ for the imaginary unit, ⅇ for e.
// 0x9A and 0x9B are found from their x and y, not here.
constexpr code_point_index make_calc_index()
{
    code_point_index index{};
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; b++)
        index[n++] = {b == 0x9A || b == 0x9B ? 0x110000 + b : calc_to_unicode[b],
                      static_cast<std::uint8_t>(b)};
    index[n++] = {0x1D07, 0x95};
    index[n++] = {0x1D456, 0x97};
    index[n++] = {0x2148, 0x97};
    index[n++] = {0x2147, 0x96};
    std::sort(index.begin(), index.end());
    return index;
}

constexpr std::array<std::pair<char32_t, std::uint8_t>, 128> make_cp437_index()
{
    std::array<std::pair<char32_t, std::uint8_t>, 128> index{};
    for (std::size_t i = 0; i < 128; i++)
        index[i] = {CP437_HIGH[i], static_cast<std::uint8_t>(0x80 + i)};
    std::sort(index.begin(), index.end());
    return index;
}

constexpr code_point_index CALC_INDEX = make_calc_index();
constexpr auto CP437_INDEX = make_cp437_index();

// The characters whose Unicode decomposition is one character, canonical or
// tagged <font>, <wide> or <narrow> (the mathematical letters, the full-width
// forms, Ω, Å and K), with that character.
constexpr std::pair<char32_t, char32_t> DECOMPOSITIONS[] = {
#include "decompositions.inc"
};

// Signs of the same meaning that no decomposition gives: μ, ∆, ∏, ∑.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 4> SAME_MEANING_INDEX = {
    {{0x03BC, 0xB5}, {0x2206, 0x84}, {0x220F, 0x8B}, {0x2211, 0x8E}}};

// The byte that a sorted index gives a code point, if any.
template <std::size_t N>
constexpr std::optional<std::uint8_t>
look_up(const std::array<std::pair<char32_t, std::uint8_t>, N> &index, char32_t c)
{
    const auto found = std::lower_bound(index.begin(), index.end(), std::pair{c, std::uint8_t{0}});
    if (found == index.end() || found->first != c)
        return std::nullopt;
    return found->second;
}

// Quotes, primes, dashes and the wider blanks, as the calculator's own.
constexpr std::optional<std::uint8_t> look_alike(char32_t c)
{
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return '"';
    case 0x00A0:
    case 0x202F:
    case 0x205F:
        return ' ';
    default:
        if (c >= 0x2010 && c <= 0x2015)
            return '-';
        if (c >= 0x2000 && c <= 0x200A)
            return ' ';
        return std::nullopt;
    }
}

// The bytes that may follow a lead byte in a well-formed sequence: the
// second byte's range depends on the lead, which rules out overlong forms,
// surrogates and values beyond U+10FFFF; the others are 80..BF.
bool continues(std::uint8_t lead, std::size_t position, std::uint8_t byte)
{
    if (position == 1) {
        switch (lead) {
        case 0xE0:
            return byte >= 0xA0 && byte <= 0xBF;
        case 0xED:
            return byte >= 0x80 && byte <= 0x9F;
        case 0xF0:
            return byte >= 0x90 && byte <= 0xBF;
        case 0xF4:
            return byte >= 0x80 && byte <= 0x8F;
        default:
            break;
        }
    }
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the sequence that a lead byte opens; 0 for a byte that can
// open none.
std::size_t sequence_length(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// How many of the `available` bytes at `in` are the sequence of `length`
// bytes that in[0] opens, or its start, as far as they are well-formed: at
// least 1, and `length` when the sequence is whole.
std::size_t well_formed_bytes(const std::uint8_t *in, std::size_t available, std::size_t length)
{
    std::size_t valid = 1;
    while (valid < length && valid < available && continues(in[0], valid, in[valid]))
        valid++;
    return valid;
}

// The code point of a well-formed sequence of `length` bytes.
char32_t decode_sequence(const std::uint8_t *sequence, std::size_t length)
{
    if (length == 1)
        return sequence[0];
    char32_t c = sequence[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; i++)
        c = c << 6 | (sequence[i] & 0x3F);
    return c;
}

}  // namespace

constexpr text_table calc_to_utf8 = make_utf8_table();

namespace {

constexpr text_table CALC_TO_CP437 = make_cp437_table();
static_assert(std::none_of(CALC_TO_CP437.begin() + 0x20, CALC_TO_CP437.begin() + PLAIN_LAST + 1,
                           [](const text_entry &entry) { return entry.look_alike != 0; }),
              "plain ASCII is written as itself, which the walks copy without the table");

// The pairs' entries in the order of their numbers, eight at a time: few
// steps for each, which the compilers' limits on evaluating a constant
// allow for all 65536 (clang's stops a loop of one entry a step).
constexpr std::array<std::uint16_t, 0x10000>
make_pair_table(const std::array<std::uint8_t, 256> &bytes)
{
    std::uint16_t low[256] = {};
    for (std::size_t byte = 0; byte < 256; byte++)
        low[byte] = bytes[byte];
    std::array<std::uint16_t, 0x10000> pairs{};
    std::uint16_t *entry = pairs.data();
    for (const std::uint16_t high_byte : low) {
        const auto high = static_cast<std::uint16_t>(high_byte << 8);
        for (const std::uint16_t *eight = low; eight != low + 256; eight += 8, entry += 8) {
            entry[0] = eight[0] | high;
            entry[1] = eight[1] | high;
            entry[2] = eight[2] | high;
            entry[3] = eight[3] | high;
            entry[4] = eight[4] | high;
            entry[5] = eight[5] | high;
            entry[6] = eight[6] | high;
            entry[7] = eight[7] | high;
        }
    }
    return pairs;
}

constexpr std::array<std::uint16_t, 0x10000> TEXT_PAIRS_TO_CALC = make_pair_table(text_to_calc);
constexpr byte_table TEXT_TO_CALC = {text_to_calc, PAIRED_TABLES ? &TEXT_PAIRS_TO_CALC : nullptr};

}  // namespace

// clang-format off
constexpr std::array<mapping_model, 3> MAPPINGS = {{
    {text_mapping::none, 0, 0, "", "", "", "none: bytes as they are", nullptr, nullptr},
    {text_mapping::code_page_437, 'c', 1, "code page 437", "[/c]",
     "  /c            - enable ASCII <---> TI-92 character set conversion\n",
     "code page 437 (/c)", &CALC_TO_CP437, &TEXT_TO_CALC},
    {text_mapping::utf8, 'u', 2, "UTF-8", "[/u]",
     "  /u            - UTF-8 text, with the whole TI-92 character set (overrides /c)\n",
     "UTF-8 (/u)", &calc_to_utf8, nullptr},
}};
// clang-format on

static_assert(rows_in_order(MAPPINGS), "MAPPINGS holds every mapping, in the enumeration's order");

namespace {

// The calculator byte of every code point below CODE_POINT_LIMIT (the
// Basic Multilingual Plane and the mathematical letters), found in two
// steps: a page of 64 code points, then the entry. Each entry is the byte,
// with UNMAPPED_BIT where no rule holds; page 0 is all such '?'.
constexpr char32_t CODE_POINT_LIMIT = 0x20000;
constexpr std::size_t CODE_POINTS_PER_PAGE = 64;
constexpr std::size_t PAGE_CAPACITY = 64;
constexpr std::uint16_t UNMAPPED_BIT = 0x100;
// The reader's own index gives each character of two or three bytes its
// entry, from its first two bytes (the lead, then the second one's bits
// above it): a two-byte form's calculator byte, or a three-byte form's row
// of the index of third bytes, which holds the calculator byte for each.
// Both hold 0 where the form does not go that way: what is not well-formed,
// overlong forms and surrogates, the combining marks, and what maps to no
// byte (or to the zero byte), all of which go through the sequence rules.
constexpr std::size_t THIRD_ROW_CAPACITY = 32;
struct code_point_table {
    std::array<std::uint8_t, CODE_POINT_LIMIT / CODE_POINTS_PER_PAGE> page_of{};
    std::array<std::array<std::uint16_t, CODE_POINTS_PER_PAGE>, PAGE_CAPACITY> pages{};
    std::size_t page_count = 1;
    std::array<std::uint8_t, 0x10000> by_first_two{};
    std::array<std::array<std::uint8_t, 0x100>, THIRD_ROW_CAPACITY> by_third{};
    std::size_t third_row_count = 1;  // row 0 is no form's
};

// The table, filled from the rules' lists from the last rule to the first,
// so that where several hold, the first one's byte stays: the decompositions,
// the signs of the same meaning, code page 437 through /c, the look-alikes,
// the calculator's own characters and their alternate forms.
constexpr code_point_table make_code_point_table()
{
    code_point_table table;
    table.pages[0].fill(UNKNOWN | UNMAPPED_BIT);
    const auto set = [&](char32_t c, std::uint8_t byte) {
        if (c < 0x80 || c >= CODE_POINT_LIMIT)
            return;
        std::uint8_t &page = table.page_of[c / CODE_POINTS_PER_PAGE];
        if (page == 0) {
            page = static_cast<std::uint8_t>(table.page_count++);
            table.pages[page].fill(UNKNOWN | UNMAPPED_BIT);
        }
        table.pages[page][c % CODE_POINTS_PER_PAGE] = byte;
    };
    for (const auto &[c, target] : DECOMPOSITIONS)
        if (const auto own = look_up(CALC_INDEX, target))
            set(c, *own);
    for (const auto &[c, byte] : SAME_MEANING_INDEX)
        set(c, byte);
    for (const auto &[c, cp437] : CP437_INDEX)
        if (text_to_calc[cp437] != UNKNOWN)
            set(c, text_to_calc[cp437]);
    for (char32_t c = 0x2000; c < 0x2060; c++)
        if (const auto alike = look_alike(c))
            set(c, *alike);
    set(0x00A0, *look_alike(0x00A0));
    for (const auto &[c, byte] : CALC_INDEX)
        set(c, byte);

    for (std::size_t second = 0x80; second < 0xC0; second++) {
        for (std::size_t lead = 0xC2; lead < 0xE0; lead++) {
            const std::size_t c = (lead - 0xC0) * CODE_POINTS_PER_PAGE + (second - 0x80);
            const std::uint16_t entry =
                table.pages[table.page_of[c / CODE_POINTS_PER_PAGE]][c % CODE_POINTS_PER_PAGE];
            if (lead != COMBINING_LEAD && entry <= 0xFF)
                table.by_first_two[second << 8 | lead] = static_cast<std::uint8_t>(entry);
        }
        for (std::size_t lead = 0xE0; lead < 0xF0; lead++) {
            const std::size_t page = (lead - 0xE0) * CODE_POINTS_PER_PAGE + (second - 0x80);
            const bool overlong = page < 0x800 / CODE_POINTS_PER_PAGE;
            const bool surrogate =
                page >= 0xD800 / CODE_POINTS_PER_PAGE && page < 0xE000 / CODE_POINTS_PER_PAGE;
            if (overlong || surrogate || table.page_of[page] == 0)
                continue;
            const std::size_t row = table.third_row_count++;
            for (std::size_t third = 0x80; third < 0xC0; third++) {
                const std::uint16_t entry = table.pages[table.page_of[page]][third - 0x80];
                table.by_third[row][third] = entry <= 0xFF ? static_cast<std::uint8_t>(entry) : 0;
            }
            table.by_first_two[second << 8 | lead] = static_cast<std::uint8_t>(row);
        }
    }
    return table;
}

constexpr code_point_table CODE_POINTS = make_code_point_table();
static_assert(CODE_POINTS.page_count <= PAGE_CAPACITY);
static_assert(CODE_POINTS.third_row_count <= THIRD_ROW_CAPACITY);

}  // namespace

// ASCII is the calculator's own where the table has it and code page 437's
// (through /c) elsewhere, and never unmapped; every other code point takes
// its entry in the table.
std::uint8_t calc_byte_of(char32_t c, bool *unmapped)
{
    if (c < 0x80)
        return calc_to_unicode[c] == c ? static_cast<std::uint8_t>(c) : text_to_calc[c];
    const std::uint16_t entry =
        c < CODE_POINT_LIMIT
            ? CODE_POINTS
                  .pages[CODE_POINTS.page_of[c / CODE_POINTS_PER_PAGE]][c % CODE_POINTS_PER_PAGE]
            : std::uint16_t{UNKNOWN | UNMAPPED_BIT};
    if ((entry & UNMAPPED_BIT) != 0)
        *unmapped = true;
    return static_cast<std::uint8_t>(entry);
}

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;

// The high bit of each byte of a word (as loaded on a little-endian
// machine) that a run of ASCII ends at: the zero byte, 0x7F, and every byte
// from 0x80 on. Bytes above the first such one may be marked wrongly (by a
// carry out of 0xFF or a borrow out of 0x00), never bytes below it.
constexpr std::uint64_t beyond_ascii_run(std::uint64_t word)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    return (word | (word + ONES) | ((word - ONES) & ~word)) & HIGH_BITS;
}

// An x or y followed by a combining macron or overline is one calculator
// character, 0x9A or 0x9B.
constexpr bool takes_mark(std::uint8_t byte)
{
    return (byte | 1) == 'y';
}

}  // namespace

namespace {

// The bytes at the end of a part that wait for the next one: an x or y, or
// an x or y and a combining mark's first byte, which the rest of a mark
// may follow. None at the text's end.
std::size_t held_for_mark(const std::uint8_t *data, std::size_t size, bool final)
{
    if (final || size == 0)
        return 0;
    if (takes_mark(data[size - 1]))
        return 1;
    return size > 1 && data[size - 1] == COMBINING_LEAD && takes_mark(data[size - 2]) ? 2 : 0;
}

// The length of the byte-order mark that a text's very first bytes are.
std::size_t order_mark_at(const utf8_reader &reader, const std::uint8_t *data, std::size_t size)
{
    return reader.offset == 0 && size >= 3 && std::memcmp(data, UTF8_BYTE_ORDER_MARK, 3) == 0 ? 3
                                                                                              : 0;
}

// Copies the run of ASCII that reads as itself (0x01 to 0x7E) at in to out,
// up to stop (in < stop), a block at a time, and returns its length. The
// block stored at out overwrites no byte still to be read, nor the byte
// just read (the x or y a combining mark looks back at), when out is more
// than a block behind; where nothing has shrunk yet the text stays where it
// is and is only looked at.
template <std::uint32_t (*ends_in_block)(const std::uint8_t *)>
[[gnu::always_inline]] inline std::size_t ascii_run(const std::uint8_t *in,
                                                    const std::uint8_t *stop, std::uint8_t *out)
{
    // Mixed text has many runs of none.
    if (static_cast<std::uint8_t>(in[0] - 1) >= 0x7E)
        return 0;
    const std::uint8_t *const start = in;
    const bool in_place = in == out;
    const bool stores_whole_blocks = in - out > static_cast<std::ptrdiff_t>(BLOCK_SIZE);
    // Where the text stays where it is, plain text is only looked at, eight
    // blocks at a time.
    constexpr std::size_t LOOK = 8 * BLOCK_SIZE;
    if (in_place && static_cast<std::size_t>(stop - in) >= LOOK) {
        const std::uint8_t *const last_look = stop - LOOK;
        while (in <= last_look &&
               blocks_inside<LOOK / BLOCK_SIZE>(in, ASCII_RUN_FIRST, ASCII_RUN_LAST))
            in += LOOK;
    }
    while (static_cast<std::size_t>(stop - in) >= BLOCK_SIZE) {
        const std::uint32_t ends = ends_in_block(in);
        const std::size_t plain = ends == 0 ? BLOCK_SIZE : std::countr_zero(ends);
        if (stores_whole_blocks)
            std::memcpy(out + (in - start), in, BLOCK_SIZE);
        else if (!in_place)
            std::memmove(out + (in - start), in, plain);
        in += plain;
        if (ends != 0)
            return static_cast<std::size_t>(in - start);
    }
    // Short texts (names) and a text's last bytes: a word, then bytes.
    if (stop - in >= 8 && beyond_ascii_run(load_word(in)) == 0) {
        std::memmove(out + (in - start), in, 8);
        in += 8;
    }
    for (; in < stop && static_cast<std::uint8_t>(in[0] - 1) < 0x7E; in++)
        out[in - start] = in[0];
    return static_cast<std::size_t>(in - start);
}

// Hands put the calculator byte of a well-formed character of two or three
// bytes at in (at least three bytes from there on are readable) whose table
// entry holds one, and its length, a constant in each branch; returns false
// for any other. Its first two bytes pick a two-byte form's byte, or a
// three-byte form's row, where the last one picks the entry, with no search.
template <typename Put>
[[gnu::always_inline]] inline bool take_table_character(const std::uint8_t *in, Put &&put)
{
    const std::uint8_t first_two =
        CODE_POINTS.by_first_two[static_cast<std::size_t>(in[0] | in[1] << 8)];
    if (first_two == 0)
        return false;
    if (in[0] < 0xE0) {
        put(first_two, std::integral_constant<std::size_t, 2>{});
        return true;
    }
    const std::uint8_t third = CODE_POINTS.by_third[first_two][in[2]];
    if (third == 0)
        return false;
    put(third, std::integral_constant<std::size_t, 3>{});
    return true;
}

// What convert_table_spans takes at a time: two blocks, which mixed text
// leaves with fewer characters to stop at than one.
constexpr std::size_t TABLE_SPAN = 2 * BLOCK_SIZE;

// Converts the text at data from in to out, which is more than a span
// behind, a span at a time while every byte beyond ASCII opens a character
// of the table: each span is stored as it is, then, at each such character,
// its byte and the span's rest behind it, so that the runs between them
// are copied once. Stops at a byte it cannot take (in then points at it),
// or once fewer than two spans and a character are left before stop. The
// vector path alone calls it.
[[maybe_unused, gnu::always_inline]] inline void convert_table_spans(std::uint8_t *data,
                                                                     const std::uint8_t *&in_at,
                                                                     std::uint8_t *&out_at,
                                                                     const std::uint8_t *stop)
{
    std::uint8_t *in = data + (in_at - data);
    // Where out stands from in: more than a span before it.
    std::ptrdiff_t out_from_in = out_at - in;
    // The last span's rest, stored behind a character that ends beyond
    // it, reads a span further.
    const std::uint8_t *const last_span = stop - (2 * TABLE_SPAN + 2);
    while (in < last_span) {
        std::uint8_t *const span = in;
        std::uint32_t ends =
            copy_block_outside(span, in + out_from_in, ASCII_RUN_FIRST, ASCII_RUN_LAST) |
            copy_block_outside(span + BLOCK_SIZE, in + out_from_in + BLOCK_SIZE, ASCII_RUN_FIRST,
                               ASCII_RUN_LAST)
                << BLOCK_SIZE;
        if (ends == 0) {
            in += TABLE_SPAN;
            continue;
        }
        const auto put = [&](std::uint8_t byte, auto length) {
            std::uint8_t *const out = in + out_from_in;
            out[0] = byte;
            in += length;
            out_from_in -= static_cast<std::ptrdiff_t>(length) - 1;
            std::memcpy(out + 1, in, TABLE_SPAN);
            // The bits of the character's own bytes go too.
            for (std::size_t taken = 0; taken < length; taken++)
                ends &= ends - 1;
        };
        do
            in = span + static_cast<unsigned>(std::countr_zero(ends));
        while (take_table_character(in, put) && ends != 0);
        if (ends != 0)
            break;
        // The span's rest is ASCII, and stored.
        in = std::max(in, span + TABLE_SPAN);
    }
    in_at = in;
    out_at = in + out_from_in;
}

// True when a combining macron or overline stands at in[0, available),
// behind an x or y just written as itself at out[-1], which it turns into
// 0x9A or 0x9B.
bool took_mark(const std::uint8_t *in, std::size_t available, const std::uint8_t *data,
               std::uint8_t *out)
{
    if (in[0] != COMBINING_LEAD || available < 2 ||
        (in[1] != MACRON_LAST && in[1] != OVERLINE_LAST) || in == data || out == data ||
        !takes_mark(in[-1]))
        return false;
    out[-1] = in[-1] == 'x' ? 0x9A : 0x9B;
    return true;
}

// Converts in place, one character after another, and writes no more bytes
// than it reads, so each character is read before anything overwrites it:
// a run of ASCII, then one character of the table, a combining mark, or the
// rest through the sequence rules. With TABLE_SPANS (the vector path) a
// text that has shrunk goes whole spans at a time while it can.
template <std::uint32_t (*ends_in_block)(const std::uint8_t *), bool TABLE_SPANS>
utf8_step read_utf8_on(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final)
{
    if (reader.zero_byte)
        return {0, 0};
    const std::uint8_t *const stop = data + size - held_for_mark(data, size, final);
    const auto end = static_cast<std::size_t>(stop - data);
    // Where fewer than three bytes are left, which a character's table
    // entry may take.
    const std::uint8_t *const three_left = data + (end >= 3 ? end - 2 : 0);
    const std::uint8_t *in = data + order_mark_at(reader, data, end);
    std::uint8_t *out = data;
    std::uint64_t unmapped = 0;
    while (in < stop) {
        // Once the text has shrunk by more than a block, a whole block may
        // be stored wherever a run ends, and a span once it has shrunk by
        // more than a span: it overwrites nothing unread, nor the byte a
        // combining mark looks back at.
        if constexpr (TABLE_SPANS)
            if (in - out > static_cast<std::ptrdiff_t>(TABLE_SPAN))
                convert_table_spans(data, in, out, stop);
        if (in - out > static_cast<std::ptrdiff_t>(BLOCK_SIZE) &&
            static_cast<std::size_t>(stop - in) >= BLOCK_SIZE) {
            const std::uint32_t ends = ends_in_block(in);
            std::memcpy(out, in, BLOCK_SIZE);
            if (ends == 0) {
                in += BLOCK_SIZE;
                out += BLOCK_SIZE;
                continue;
            }
            const auto plain = static_cast<std::size_t>(std::countr_zero(ends));
            in += plain;
            out += plain;
        } else {
            const std::size_t plain = ascii_run<ends_in_block>(in, stop, out);
            in += plain;
            out += plain;
            if (in == stop)
                break;
        }
        // Characters of the table, one after another while no ASCII
        // comes between them.
        const auto put = [&](std::uint8_t byte, std::size_t length) {
            *out++ = byte;
            in += length;
        };
        bool known = in < three_left && take_table_character(in, put);
        while (known && in != stop && in[0] >= 0x80)
            known = in < three_left && take_table_character(in, put);
        if (known)
            continue;
        // The rest: the zero byte and 0x7F, the characters the calculator
        // lacks, the combining marks, four-byte characters and what is not
        // well-formed.
        const auto available = static_cast<std::size_t>(stop - in);
        if (took_mark(in, available, data, out)) {
            in += 2;
            continue;
        }
        const std::uint64_t at = reader.offset + static_cast<std::size_t>(in - data);
        const std::size_t length = sequence_length(in[0]);
        const std::size_t valid = well_formed_bytes(in, available, length);
        if (valid < length && valid == available && !final)
            break;  // the rest of the character may be in the next part
        if (length == 0 || valid < length) {
            *out++ = UNKNOWN;
            reader.invalid++;
            in += valid;
            continue;
        }
        const char32_t c = decode_sequence(in, length);
        in += length;
        if (c == 0) {
            reader.zero_byte = at;
            break;
        }
        bool lacking = false;
        *out++ = calc_byte_of(c, &lacking);
        unmapped += lacking;
    }
    reader.unmapped += unmapped;
    const auto taken = static_cast<std::size_t>(in - data);
    reader.offset += taken;
    return {static_cast<std::size_t>(out - data), taken};
}

}  // namespace

utf8_step read_utf8(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final)
{
    return read_utf8_on<block_ascii_ends, HAS_VECTORS>(reader, data, size, final);
}

utf8_step read_utf8_in_words(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final)
{
    return read_utf8_on<block_ascii_ends_in_words, false>(reader, data, size, final);
}

namespace {

// The length of the well-formed sequence at in[0, available), 0 when it is
// ill-formed; where the bytes end before it does, their number, with cut set.
std::size_t sequence_at(const std::uint8_t *in, std::size_t available, bool &cut)
{
    const std::size_t length = sequence_length(in[0]);
    const std::size_t valid = well_formed_bytes(in, available, length);
    cut = valid < length && valid == available;
    return length != 0 && (valid == length || cut) ? valid : 0;
}

// Where the ASCII from bytes[at] on ends, up to size, as far as whole runs
// of 32 bytes go.
std::size_t past_ascii_words(const std::uint8_t *bytes, std::size_t at, std::size_t size)
{
    while (size - at >= 32 && ((load_word(bytes + at) | load_word(bytes + at + 8) |
                                load_word(bytes + at + 16) | load_word(bytes + at + 24)) &
                               HIGH_BITS) == 0)
        at += 32;
    return at;
}

// On the vector path the part's whole blocks are checked at once, and what
// they leave (a sequence the last one cuts, and the last bytes) goes a
// sequence at a time, as all of it does on the word path, ASCII eight
// bytes at a time. Looking stops at the first ill-formed sequence, which
// settles the answer.
template <bool ON_VECTORS> void sniff_utf8_on(utf8_sniff &sniff, byte_span part)
{
    std::size_t i = 0;
    if (sniff.held_size > 0 && !sniff.ill_formed && !part.empty()) {
        std::uint8_t joined[4];
        const std::size_t from_part = std::min(part.size(), sizeof joined - sniff.held_size);
        std::memcpy(joined, sniff.held, sniff.held_size);
        std::memcpy(joined + sniff.held_size, part.data(), from_part);
        const std::size_t held = sniff.held_size;
        bool cut;
        const std::size_t length = sequence_at(joined, held + from_part, cut);
        if (cut) {
            std::memcpy(sniff.held, joined, length);
            sniff.held_size = length;
            return;
        }
        sniff.held_size = 0;
        if (length == 0) {
            sniff.ill_formed = true;
            return;
        }
        // A held start is a cut sequence's, which the part completes.
        sniff.multibyte = true;
        i = length - held;
    }
    const std::uint8_t *const bytes = part.data();
    if constexpr (ON_VECTORS) {
        // ASCII first, as on the word path: most texts are all of it.
        i = past_ascii_words(bytes, i, part.size());
        if (!sniff.ill_formed && part.size() - i >= BLOCK_SIZE) {
            const utf8_blocks blocks = check_utf8_blocks(bytes + i, part.size() - i);
            sniff.ill_formed = blocks.ill_formed;
            sniff.multibyte |= blocks.beyond_ascii;
            i += blocks.checked;
        }
    }
    while (i < part.size() && !sniff.ill_formed) {
        i = past_ascii_words(bytes, i, part.size());
        if (i == part.size())
            break;
        if (part.size() - i >= 8 && (load_word(bytes + i) & HIGH_BITS) == 0) {
            i += 8;
            continue;
        }
        if (part[i] < 0x80) {
            i++;
            continue;
        }
        bool cut;
        const std::size_t length = sequence_at(part.data() + i, part.size() - i, cut);
        if (cut) {
            std::memcpy(sniff.held, part.data() + i, length);
            sniff.held_size = length;
            return;
        }
        sniff.ill_formed = length == 0;
        sniff.multibyte = true;
        i += length;
    }
}

}  // namespace

void sniff_utf8(utf8_sniff &sniff, byte_span part)
{
    sniff_utf8_on<HAS_VECTORS>(sniff, part);
}

void sniff_utf8_in_words(utf8_sniff &sniff, byte_span part)
{
    sniff_utf8_on<false>(sniff, part);
}

bool looks_like_utf8(const utf8_sniff &sniff)
{
    return sniff.multibyte && !sniff.ill_formed && sniff.held_size == 0;
}

bool begins_utf16(byte_span start, bool &big_endian)
{
    if (start.size() < UTF16_BYTE_ORDER_MARK_SIZE)
        return false;
    big_endian = start[0] == 0xFE && start[1] == 0xFF;
    return big_endian || (start[0] == 0xFF && start[1] == 0xFE);
}

utf8_step read_utf16(utf16_reader &reader, const std::uint8_t *in, std::size_t size,
                     std::uint8_t *out, bool final)
{
    const auto unit_at = [&](std::size_t at) -> char32_t {
        return reader.big_endian ? in[at] << 8 | in[at + 1] : in[at] | in[at + 1] << 8;
    };
    const auto is_high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto is_low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::uint8_t *const start = out;
    std::size_t at = 0;
    while (!reader.zero_byte && at + 2 <= size) {
        char32_t c = unit_at(at);
        std::size_t length = 2;
        if (is_high(c) && at + 4 > size && !final)
            break;  // its low half may be in the next part
        if (is_high(c) && at + 4 <= size && is_low(unit_at(at + 2))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(at + 2) - 0xDC00);
            length = 4;
        }
        if (c == 0) {
            reader.zero_byte = reader.offset + at;
        } else if (is_high(c) || is_low(c)) {
            *out++ = UNKNOWN;
            reader.invalid++;
        } else {
            out += put_utf8(c, reinterpret_cast<char *>(out));
        }
        at += length;
    }
    if (final && !reader.zero_byte && at < size) {
        *out++ = UNKNOWN;  // an odd last byte
        reader.invalid++;
        at = size;
    }
    reader.offset += at;
    return {static_cast<std::size_t>(out - start), at};
}
