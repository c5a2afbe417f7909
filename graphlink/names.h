// Variable and folder names: text mapped to calculator bytes as the run maps
// its text, and back again for messages and file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"
#include "settings.h"

// The calculator bytes of a name: UTF-8 with /u, code page 437 with /c, the
// bytes as they are otherwise; each byte is one calculator character.
std::vector<std::uint8_t> calculator_name(std::string_view text,
                                          const conversion_settings &settings);

// True when the text is well-formed UTF-8 with a character of two bytes or
// more.
bool holds_utf8(std::string_view text);

// The first VARIABLE_NAME_SIZE characters of a name taken from a file name,
// zero-filled. Without /u a name that is UTF-8 is cut before a character,
// never inside one.
name_field name_from_text(std::string_view text, const conversion_settings &settings);

// A name field (up to its first zero) as the run writes calculator bytes
// back: UTF-8 with /u, code page 437 text with /c, the bytes otherwise.
std::string name_text(const name_field &name, const conversion_settings &settings);

// A letter of the calculator: a to z in either case, and the letters whose
// Unicode name begins LATIN or GREEK (À to ÿ but × and ÷, the Greek letters
// but π, which the calculator reserves).
bool is_calculator_letter(std::uint8_t byte);

// True when the calculator takes the name (zero-filled): a letter, then
// letters, digits and underscores.
bool is_calculator_name(const name_field &name);
