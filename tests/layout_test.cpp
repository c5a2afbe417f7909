#include <gtest/gtest.h>

#include "fixtures.h"
#include "graphlink/layout.h"
#include "session/messages.h"

using namespace std::literals;

namespace {

std::vector<std::string> reasons_for(const bytes &file)
{
    std::vector<std::string> out;
    for (const check_failure r : validate_variable_file(file))
        out.push_back(check_reason(r, KINDS[0]));
    return out;
}

const std::string LENGTH = "bad filelength specification";
const std::string TYPE = "variable type is not `TEXT'";
const std::string CHECKSUM = "bad checksum";

}  // namespace

TEST(TextChecksum, SumsBlocksModulo65536)
{
    EXPECT_EQ(text_checksum(bytes{0x00, 0x05, 0x00, 0x01, 0x20, 0x00, 0xE0}), 0x0106);
    EXPECT_EQ(text_checksum(to_bytes("\x00\x08\x00\x01\x20"
                                     "abc\x00\xE0"sv)),
              0x022F);
    EXPECT_EQ(
        text_checksum(bytes{0x00, 0x09, 0x00, 0x01, 0x20, 0x48, 0x69, 0x0D, 0x20, 0x00, 0xE0}),
        0x01E8);
    EXPECT_EQ(text_checksum(bytes{}), 0);
    EXPECT_EQ(text_checksum(bytes(257, 0xFF)), (257 * 0xFF) % 65536);
    EXPECT_EQ(text_checksum(bytes(300, 0xFF)), (300 * 0xFF) % 65536);
}

TEST(GraphLinkCalculator, NeedsAllTenSignatureBytesOfAModel)
{
    const struct {
        std::string_view signature;
        calculator model;
    } models[] = {{"**TI92**", calculator::ti92},
                  {"**TI89**", calculator::ti89},
                  {"**TI92P*", calculator::ti92_plus},
                  {"**V200**", calculator::voyage_200}};
    for (const auto &m : models) {
        const bytes file = graph_link_file("abc", "text", m.signature);
        EXPECT_EQ(graph_link_calculator(file), m.model) << m.signature;
        EXPECT_EQ(graph_link_calculator(bytes(file.begin(), file.begin() + 10)), m.model);
        EXPECT_EQ(graph_link_calculator(bytes(file.begin(), file.begin() + 9)), std::nullopt);
        bytes other_end = file;
        other_end[9] = 0x01;
        EXPECT_EQ(graph_link_calculator(other_end), std::nullopt) << m.signature;
    }
    for (std::string_view other :
         {"**TI92P**\x01\x00"sv, "**TI82**\x01\x00"sv, "**ti92**\x01\x00"sv, ""sv})
        EXPECT_EQ(graph_link_calculator(to_bytes(other)), std::nullopt) << other;
}

TEST(ValidateVariableFile, SoundFilePassesAllChecks)
{
    EXPECT_TRUE(reasons_for(graph_link_file("")).empty());
    EXPECT_TRUE(reasons_for(graph_link_file("Hi\x0D\x20")).empty());
}

TEST(ValidateVariableFile, EachFaultFailsItsOwnCheck)
{
    bytes wrong_length = graph_link_file("abc");
    wrong_length[0x4C] ^= 1;
    EXPECT_EQ(reasons_for(wrong_length), (std::vector{LENGTH}));

    // Another variable type whose checksum is sound.
    bytes other_type = graph_link_file("abc");
    other_type[other_type.size() - 3] = 0xE1;
    other_type[other_type.size() - 2]++;
    EXPECT_EQ(reasons_for(other_type), (std::vector{TYPE}));

    bytes flipped_text = graph_link_file("abc");
    flipped_text[0x5B] ^= 0x40;
    EXPECT_EQ(reasons_for(flipped_text), (std::vector{CHECKSUM}));

    bytes extra_byte = graph_link_file("abc");
    extra_byte.push_back(0);
    EXPECT_EQ(reasons_for(extra_byte), (std::vector{LENGTH, CHECKSUM}));
}

// Checks whose bytes lie beyond the end fail; run under the sanitizers,
// these also show that nothing past the end is read.
TEST(ValidateVariableFile, ShortFilesFailWithoutReadingPastTheEnd)
{
    const bytes sound = graph_link_file("abc");
    struct {
        std::size_t keep;
        std::vector<std::string> reasons;
    } cases[] = {
        {0, {LENGTH, TYPE, CHECKSUM}},
        {10, {LENGTH, TYPE, CHECKSUM}},
        {0x4F, {LENGTH, TYPE, CHECKSUM}},
        {0x50, {LENGTH, TYPE, CHECKSUM}},
        {0x57, {LENGTH, TYPE, CHECKSUM}},
        {0x58, {LENGTH, TYPE, CHECKSUM}},
        {sound.size() - 3, {LENGTH, TYPE, CHECKSUM}},
        {sound.size() - 2, {LENGTH, CHECKSUM}},
        {sound.size() - 1, {LENGTH, CHECKSUM}},
    };
    for (const auto &c : cases) {
        const bytes file(sound.begin(), sound.begin() + c.keep);
        EXPECT_EQ(reasons_for(file), c.reasons) << "first " << c.keep << " bytes";
    }

    bytes huge_size = sound;
    huge_size[0x56] = 0xFF;
    EXPECT_EQ(reasons_for(huge_size), (std::vector{TYPE, CHECKSUM}));
}

// The checks made as the file goes by in parts of every size give what they
// give on the whole file, for sound files and for each kind of fault.
TEST(CheckPart, PartsOfAnySizeGiveTheWholeFilesReasons)
{
    bytes other_type = graph_link_file("abc");
    other_type[other_type.size() - 3] = 0xE1;
    bytes short_size = graph_link_file("");
    short_size[0x57] = 1;  // the tag would stand at 0x58
    bytes zero_size = graph_link_file("");
    zero_size[0x57] = 0;
    bytes cut = graph_link_file("abc");
    cut.pop_back();
    const bytes files[] = {graph_link_file(""), graph_link_file(std::string(300, 'x')),
                           other_type,          short_size,
                           zero_size,           cut};
    for (const bytes &file : files) {
        for (std::size_t part : {1, 2, 3, 7, 0x57, 0x58, 1000}) {
            file_check check;
            for (std::size_t at = 0; at < file.size(); at += part)
                check_part(check, byte_span(file).subspan(at, std::min(part, file.size() - at)));
            check_part(check, {});
            EXPECT_EQ(check_failures(check), validate_variable_file(file)) << part;
        }
    }
}

// Every byte outside the text, for each model: the Voyage 200 is written
// with the TI-92 Plus signature.
TEST(FrameVariableFile, LaysOutEveryField)
{
    const std::uint8_t name[8] = {'n', 'o', 't', 'e', 's', 0, 0, 0};
    const std::string comment = "Converted by VARLEX: 06.21.1998 14:05   ";
    const struct {
        calculator model;
        std::string_view signature;
    } cases[] = {{calculator::ti92, "**TI92**"},
                 {calculator::ti89, "**TI89**"},
                 {calculator::ti92_plus, "**TI92P*"},
                 {calculator::voyage_200, "**TI92P*"}};
    for (const auto &c : cases) {
        bytes file(variable_file_length(3), 0xEE);
        std::copy_n("abc", 3, file.begin() + 0x5B);
        variable_label label;
        label.model = c.model;
        std::copy_n(name, 8, label.name.begin());
        frame_variable_file(file, 3, label, comment, frame_facts{});
        bytes expected = graph_link_file("abc", "notes", c.signature);
        std::copy(comment.begin(), comment.end(), expected.begin() + 0x12);
        EXPECT_EQ(file, expected) << c.signature;
        EXPECT_TRUE(validate_variable_file(file).empty());
    }
}
