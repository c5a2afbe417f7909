#include <gtest/gtest.h>

#include "graphlink/names.h"

using namespace std::literals;

namespace {

const conversion_settings AS_IS{};
const conversion_settings CODE_PAGE_437{0, text_mapping::code_page_437};
const conversion_settings UTF8{0, text_mapping::utf8};

std::string field_text(const name_field &field)
{
    return std::string(field.begin(), field.end());
}

}  // namespace

// A name comes to calculator bytes as the run's text would, and back.
TEST(CalculatorName, MapsAsTheTextIsMapped)
{
    const struct {
        std::string_view text;
        conversion_settings settings;
        std::string_view bytes;
    } cases[] = {
        {"notes", AS_IS, "notes"},
        {"Übung", UTF8,
         "\xDC"
         "bung"},
        {"Übung", AS_IS,
         "\xC3\x9C"
         "bung"},
        {"\x8E"
         "pfel",
         CODE_PAGE_437, "\xC4pfel"},
        {"αβ", UTF8, "\x80\x81"},
        {"", UTF8, ""},
    };
    for (const auto &c : cases) {
        const std::vector<std::uint8_t> name = calculator_name(c.text, c.settings);
        EXPECT_EQ(std::string(name.begin(), name.end()), c.bytes) << c.text;
        name_field field{};
        std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
        EXPECT_EQ(name_text(field, c.settings), c.text) << c.text;
    }
}

// A name from a file name keeps at most eight characters, and is never cut
// inside a UTF-8 character.
TEST(NameFromText, CutsBetweenCharacters)
{
    const struct {
        std::string_view text;
        conversion_settings settings;
        std::string_view field;
    } cases[] = {
        {"verylongname", AS_IS, "verylong"},
        {"заметки", UTF8, "???????\0"sv},  // no Cyrillic on the calculator
        {"заметки", AS_IS, "заме"},
        {"aaaaaaaÜ", AS_IS, "aaaaaaa\0"sv},
        {"Übungen12", UTF8,
         "\xDC"
         "bungen1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(field_text(name_from_text(c.text, c.settings)), c.field) << c.text;
}

// The calculator's letters beyond a to z: the Latin letters of 0xC0 to
// 0xFF but × and ÷, and the Greek letters but π, 82 bytes in all.
TEST(CalculatorLetters, CountTheLatinAndGreekLetters)
{
    int beyond_ascii = 0;
    for (int byte = 0; byte < 256; byte++)
        if (is_calculator_letter(static_cast<std::uint8_t>(byte)) &&
            ((byte | 0x20) < 'a' || (byte | 0x20) > 'z'))
            beyond_ascii++;
    EXPECT_EQ(beyond_ascii, 82);
    EXPECT_FALSE(is_calculator_letter(0x8C));  // π
    EXPECT_FALSE(is_calculator_letter(0xD7));  // ×
    EXPECT_TRUE(is_calculator_letter(0x80));   // α

    const struct {
        name_field name;
        bool valid;
    } cases[] = {
        {{'n', 'o', 't', 'e', 's'}, true},
        {{0xDC, 'b', 'u', 'n', 'g'}, true},
        {{0x80, '_', '2'}, true},
        {{'2', 'n', 'd'}, false},
        {{'m', 'y', ' ', 'n'}, false},
        {{0x8C, 'r'}, false},
        {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_calculator_name(c.name), c.valid) << field_text(c.name);
}
