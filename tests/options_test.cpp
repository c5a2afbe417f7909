#include <gtest/gtest.h>

#include "driver/options.h"
#include "graphlink/names.h"

using namespace std::literals;

TEST(ApplyOption, AcceptsOnlyTheListedForms)
{
    struct {
        const char *argument;
        bool accepted;
        std::int32_t line_length;
        bool convert;
    } cases[] = {
        {"/c", true, 0, true},
        {"-c", true, 0, true},
        {"/w", true, -1, false},
        {"-w", true, -1, false},
        {"/w40", true, 40, false},
        {"-w1", true, 1, false},
        {"/w1000", true, 1000, false},
        {"/w+5", true, 5, false},
        {"/w 12", true, 12, false},
        {"/w12abc", true, 12, false},
        {"/w007", true, 7, false},
        {"/w1001", false, 0, false},
        {"/w0", false, 0, false},
        {"/w-3", false, 0, false},
        {"/w-0", false, 0, false},
        {"/wabc", false, 0, false},
        {"/w+", false, 0, false},
        {"/w ", false, 0, false},
        {"/w99999999999999999999", false, 0, false},
        {"/w-2147483648", false, 0, false},
        {"/w4294967336", false, 0, false},
        {"/C", false, 0, false},
        {"/W", false, 0, false},
        {"-x", false, 0, false},
        {"/", false, 0, false},
        {"-", false, 0, false},
        {"", false, 0, false},
        {"-cc", false, 0, false},
        {"c", false, 0, false},
        {"w40", false, 0, false},
        {"\\w", false, 0, false},
    };
    for (const auto &c : cases) {
        run_options o;
        EXPECT_EQ(apply_option(c.argument, o), c.accepted) << c.argument;
        EXPECT_EQ(o.settings.line_length, c.line_length) << c.argument;
        EXPECT_EQ(o.settings.mapping == text_mapping::code_page_437, c.convert) << c.argument;
        EXPECT_FALSE(o.model) << c.argument;
    }
}

TEST(ApplyOption, LaterWrapOptionsReplaceEarlierOnes)
{
    run_options o;
    ASSERT_TRUE(apply_option("/w", o));
    ASSERT_TRUE(apply_option("/w40", o));
    EXPECT_EQ(o.settings.line_length, 40);
    ASSERT_TRUE(apply_option("-w", o));
    EXPECT_EQ(o.settings.line_length, -1);
    EXPECT_FALSE(apply_option("/w0", o));
    EXPECT_EQ(o.settings.line_length, -1);
}

TEST(ApplyOption, ModelOptionsNameACalculator)
{
    const struct {
        const char *argument;
        std::optional<calculator> model;
    } cases[] = {
        {"/m92", calculator::ti92},
        {"-m89", calculator::ti89},
        {"/m92p", calculator::ti92_plus},
        {"-mv200", calculator::voyage_200},
        {"/m", std::nullopt},
        {"/m92P", std::nullopt},
        {"/mV200", std::nullopt},
        {"/m9", std::nullopt},
        {"/m92pp", std::nullopt},
        {"/mti89", std::nullopt},
    };
    for (const auto &c : cases) {
        run_options o;
        EXPECT_EQ(apply_option(c.argument, o), c.model.has_value()) << c.argument;
        EXPECT_EQ(o.model, c.model) << c.argument;
    }
    run_options o;
    ASSERT_TRUE(apply_option("/m89", o));
    ASSERT_TRUE(apply_option("/m92p", o));
    EXPECT_EQ(o.model, calculator::ti92_plus);
    EXPECT_FALSE(apply_option("/mx", o));
    EXPECT_EQ(o.model, calculator::ti92_plus);
}

TEST(CalculatorForName, TakesTheExtensionInAnyCase)
{
    const struct {
        std::string_view name;
        calculator model;
    } cases[] = {
        {"notes.89t", calculator::ti89},     {"NOTES.89T", calculator::ti89},
        {"a/b.9Xt", calculator::ti92_plus},  {"x.v2T", calculator::voyage_200},
        {"notes.92t", calculator::ti92},     {"notes.txt", calculator::ti92},
        {"notes", calculator::ti92},         {"89t", calculator::ti92},
        {"notes.89t.txt", calculator::ti92}, {".v2t", calculator::voyage_200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(calculator_for_name(c.name), c.model) << c.name;
}

// The variable's name from the output's name, without a mapping.
TEST(VariableStem, FollowsTheLastSeparatorAndStopsAtADot)
{
    struct {
        std::string_view output_name;
        std::string_view expected;  // eight bytes
    } cases[] = {
        {"C:\\TI\\NOTES.TXT", "NOTES\0\0\0"sv},
        {"memo", "memo\0\0\0\0"sv},
        {"a.b.c", "a\0\0\0\0\0\0\0"sv},
        {"verylongname.txt", "verylong"},
        {"dir/sub/file.92t", "file\0\0\0\0"sv},
        {"a/b:c", "b:c\0\0\0\0\0"sv},
        {"x:\\a/b\\c", "c\0\0\0\0\0\0\0"sv},
        {"a\\b:c", "c\0\0\0\0\0\0\0"sv},
        {"dir/", "\0\0\0\0\0\0\0\0"sv},
        {".hidden", "\0\0\0\0\0\0\0\0"sv},
        {"", "\0\0\0\0\0\0\0\0"sv},
    };
    for (const auto &c : cases) {
        const auto field = name_from_text(variable_stem(c.output_name), {});
        EXPECT_EQ(std::string(field.begin(), field.end()), c.expected) << c.output_name;
    }
}
