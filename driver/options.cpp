#include "options.h"

#include <algorithm>
#include <cstdint>

#include "graphlink/names.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal number the way atoi does: leading white space, a sign,
// digits up to the first other character, 0 when there are none. A value
// beyond the line-length range is returned as MAX_LINE_LENGTH + 1, so no
// number, however long, can overflow.
std::int32_t read_length(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
        value = std::min(value * 10 + (text[i] - '0'), MAX_LINE_LENGTH + 1);
    return negative ? -value : value;
}

}  // namespace

bool apply_option(std::string_view argument, run_options &options)
{
    conversion_settings &settings = options.settings;
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
        return false;
    const std::string_view rest = argument.substr(2);
    switch (argument[1]) {
    case 'c':
        if (!rest.empty())
            return false;
        settings.mapping = holding_mapping(settings.mapping, text_mapping::code_page_437);
        return true;
    case 'u':
        if (!rest.empty())
            return false;
        settings.mapping = holding_mapping(settings.mapping, text_mapping::utf8);
        return true;
    case 'l':
        if (!rest.empty())
            return false;
        settings.line_marks = true;
        return true;
    case 'w':
        if (rest.empty()) {
            settings.line_length = -1;
            return true;
        }
        if (const std::int32_t length = read_length(rest);
            length >= 1 && length <= MAX_LINE_LENGTH) {
            settings.line_length = length;
            return true;
        }
        return false;
    case 'm':
        for (std::size_t i = 0; i < MODEL_SPELLINGS.size(); i++) {
            if (rest == MODEL_SPELLINGS[i].option) {
                options.model = static_cast<calculator>(i);
                return true;
            }
        }
        return false;
    case 'n':
        options.name_option = argument;
        return true;
    case 'f':
        options.folder_option = argument;
        return true;
    default:
        return false;
    }
}

std::optional<std::string_view> invalid_name_option(const run_options &options)
{
    for (std::string_view argument : {options.name_option, options.folder_option}) {
        if (argument.empty())
            continue;
        const std::size_t size = calculator_name(argument.substr(2), options.settings).size();
        if (size < 1 || size > VARIABLE_NAME_SIZE)
            return argument;
    }
    return std::nullopt;
}

// A sound argument comes to eight calculator bytes at most, which no cut
// shortens.
name_field option_name(std::string_view argument, const conversion_settings &settings)
{
    return name_from_text(argument.substr(2), settings);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

calculator calculator_for_name(std::string_view output_name)
{
    for (std::size_t i = 0; i < MODEL_SPELLINGS.size(); i++)
        if (ends_with_ignoring_case(output_name, MODEL_SPELLINGS[i].extension))
            return static_cast<calculator>(i);
    return calculator::ti92;
}

std::optional<calculator> group_calculator_for_name(std::string_view output_name)
{
    for (std::size_t i = 0; i < MODEL_SPELLINGS.size(); i++)
        if (ends_with_ignoring_case(output_name, MODEL_SPELLINGS[i].group_extension))
            return static_cast<calculator>(i);
    return std::nullopt;
}

std::string_view variable_stem(std::string_view output_name)
{
    std::size_t start = 0;
    if (const std::size_t colon = output_name.find(':'); colon != std::string_view::npos)
        start = colon + 1;
    if (const std::size_t slash = output_name.rfind('/'); slash != std::string_view::npos)
        start = slash + 1;
    if (const std::size_t backslash = output_name.rfind('\\');
        backslash != std::string_view::npos && backslash >= start)
        start = backslash + 1;
    const std::string_view name = output_name.substr(start);
    return name.substr(0, name.find('.'));
}
