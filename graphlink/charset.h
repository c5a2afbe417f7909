// The character sets, in one place: the mappings, the calculator's bytes as
// code page 437 text (/c) both ways, as Unicode and UTF-8 (/u) both ways,
// with the look-alike rules and the UTF-8 reader. A new character set is
// its name in text_mapping here, and its row of MAPPINGS with its tables
// in charset.cpp: its option, the usage text's and the page's lines and
// choices follow from the row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using byte_span = std::span<const std::uint8_t>;

// How a run maps between the calculator's bytes and its text.
enum class text_mapping : std::uint8_t {
    none,           // the bytes as they are
    code_page_437,  // /c: code page 437 and the TI-92 character set
    utf8,           // /u: UTF-8, with the calculator's whole character set
};

// What one calculator byte becomes in a character set, and how many columns
// it counts for (in code page 437 the two arrows count one column for their
// two characters). The text is zero-padded to a fixed size so that it can be
// copied whole.
struct text_entry {
    char text[13];
    // 1 where the mapping writes the byte as a look-alike (see
    // mapping_model::text), which the walks count as they write it.
    std::uint8_t look_alike;
    std::uint8_t length;
    std::uint8_t width;

    constexpr text_entry() : text{}, look_alike(0), length(0), width(0) {}
    template <std::size_t N>
    constexpr text_entry(const char (&s)[N], std::uint8_t w)
        : text{}, look_alike(0), length(N - 1), width(w)
    {
        static_assert(N <= sizeof text);
        for (std::size_t i = 0; i + 1 < N; i++)
            text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, length}; }
};

using text_table = std::array<text_entry, 256>;

// A text's bytes as calculator bytes: byte for byte, and, where the build
// keeps such tables (PAIRED_TABLES), two bytes at a time, which whole blocks
// go through: the entry of a pair of bytes read as a 16-bit number holds
// their calculator bytes in the same order, on any processor.
struct byte_table {
    std::array<std::uint8_t, 256> bytes;
    const std::array<std::uint16_t, 0x10000> *pairs;

    constexpr std::uint8_t operator[](std::uint8_t byte) const { return bytes[byte]; }
};

// A mapping: its option, how the usage text and the page name it, and its
// tables. Of two mappings a run asks for, the one of the higher rank holds,
// whatever the order of the options: UTF-8 over code page 437 over none.
struct mapping_model {
    text_mapping id;
    char letter;                  // its option's: /c; 0 for none
    std::uint8_t rank;            // over the others asked for with it
    std::string_view name;        // in messages: "no code page 437 counterpart"
    std::string_view synopsis;    // its place in the usage text's first lines: [/c]
    std::string_view usage;       // its lines of the usage text
    std::string_view page_label;  // the page's choice
    // The calculator's bytes as the text writes them, with those it writes
    // as look-alikes marked: as several characters (→ as ->), or as a
    // character that is another one (β as ß), not those written as the
    // byte they are; none of 0x20..0x7B, which are written as themselves.
    // None for the bytes as they are.
    const text_table *text;
    // A text's bytes as calculator bytes; none where they stay as they are,
    // as a UTF-8 text's are once its reader has made them calculator bytes.
    // Each leaves 0x20..0x7B as they are, which the copy loops take as they
    // stand; tabs, line ends and zero bytes never reach it.
    const byte_table *calc;
};

extern const std::array<mapping_model, 3> MAPPINGS;

inline const mapping_model &mapping_of(text_mapping mapping)
{
    return MAPPINGS[static_cast<std::size_t>(mapping)];
}

// The mapping that holds when a run asks for two.
inline text_mapping holding_mapping(text_mapping a, text_mapping b)
{
    return mapping_of(a).rank >= mapping_of(b).rank ? a : b;
}

// The table a mapping writes calculator bytes with: none for the bytes as
// they are.
inline const text_table *text_table_of(text_mapping mapping)
{
    return mapping_of(mapping).text;
}

// The table a mapping reads a text's bytes with: none where they stay.
inline const byte_table *calc_table_of(text_mapping mapping)
{
    return mapping_of(mapping).calc;
}

// The code point of each calculator byte. 0x9A and 0x9B are x and y with a
// combining overline (U+0305) behind them.
extern const std::array<char32_t, 256> calc_to_unicode;
inline constexpr char32_t COMBINING_OVERLINE = 0x0305;

// The UTF-8 form of each calculator byte, each one column wide.
extern const text_table calc_to_utf8;

// The calculator byte for a character, by the first rule that holds: the
// calculator's own byte (or an alternate form of it), a look-alike, what /c
// makes of the code page 437 byte for it unless that is '?', a sign of the
// same meaning (μ ∆ ∏ ∑), the calculator's own character that the character
// decomposes to (canonically, or as a <font>, <wide> or <narrow> form);
// otherwise '?', and then *unmapped is set.
std::uint8_t calc_byte_of(char32_t code_point, bool *unmapped);

// U+FEFF in UTF-8, which a UTF-8 text may begin with.
inline constexpr std::uint8_t UTF8_BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// UTF-8 text read in parts, as calculator bytes.
struct utf8_reader {
    std::uint64_t offset = 0;                // input offset of the next byte to convert
    std::uint64_t invalid = 0;               // ill-formed sequences written as '?'
    std::uint64_t unmapped = 0;              // characters the calculator lacks, written as '?'
    std::optional<std::uint64_t> zero_byte;  // input offset of the zero byte that ends the text
};

struct utf8_step {
    std::size_t written;  // calculator bytes, from data[0] on
    std::size_t taken;    // input bytes converted
};

// Converts the UTF-8 at data[0, size) in place. A byte-order mark at the
// very start is skipped; each maximal ill-formed subsequence becomes one
// '?'; a zero byte ends the text and is not written. Unless final, the last
// bytes may be left (at most 3): a character cut short by the part's end,
// or an x or y that a combining mark may follow; they belong in front of
// the next part.
utf8_step read_utf8(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final);

// The same on the 64-bit word code, whatever the build's vector code, which
// must give the same bytes and counts.
utf8_step read_utf8_in_words(utf8_reader &reader, std::uint8_t *data, std::size_t size, bool final);

// A text that begins with a UTF-16 byte-order mark, read in parts as the
// UTF-8 of the same characters.
struct utf16_reader {
    bool big_endian = false;
    std::uint64_t offset = 0;                // input offset of the next byte to convert
    std::uint64_t invalid = 0;               // ill-formed sequences written as '?'
    std::optional<std::uint64_t> zero_byte;  // input offset of the U+0000 that ends the text
};

// The UTF-16 byte-order marks: FF FE (little endian) and FE FF (big).
inline constexpr std::size_t UTF16_BYTE_ORDER_MARK_SIZE = 2;

// True when the text begins with a UTF-16 byte-order mark; big_endian then
// tells its byte order.
bool begins_utf16(byte_span start, bool &big_endian);

// Converts the UTF-16 at in[0, size), the mark behind it, to UTF-8 at out,
// which has room for 3 bytes for every 2 read and 4 more. Each lone
// surrogate, and an odd last byte, becomes one '?'; a U+0000 ends the text
// and is not written. Unless final, the last bytes may be left (at most 3):
// a code unit, or a pair, cut short by the part's end.
utf8_step read_utf16(utf16_reader &reader, const std::uint8_t *in, std::size_t size,
                     std::uint8_t *out, bool final);

// What a text read as bytes shows of UTF-8, part by part.
struct utf8_sniff {
    bool multibyte = false;     // a well-formed sequence of two or more bytes
    bool ill_formed = false;    // a sequence that is not well-formed
    std::uint8_t held[3] = {};  // the start of a sequence that a part's end cut
    std::size_t held_size = 0;
};

// Looks at the next part of the text.
void sniff_utf8(utf8_sniff &sniff, byte_span part);
// The same on the word code, whatever the build's vector code, which must
// come to the same answer.
void sniff_utf8_in_words(utf8_sniff &sniff, byte_span part);

// Once the text has ended: true when it holds a well-formed sequence of two
// or more bytes and nothing that is not well-formed, a cut sequence at the
// end included.
bool looks_like_utf8(const utf8_sniff &sniff);
