#include "options.h"

#include <algorithm>
#include <cstdint>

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
        settings.convert_charset = true;
        return true;
    case 'u':
        if (!rest.empty())
            return false;
        settings.utf8 = true;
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
        for (std::size_t i = 0; i < CALCULATORS.size(); i++) {
            if (rest == CALCULATORS[i].option) {
                options.model = static_cast<calculator>(i);
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}
