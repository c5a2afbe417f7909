// The warnings and errors of a conversion, as texts: the command line
// writes them to standard error, the web page beside the file. Each is a
// line (or, for an error, the text between the blank lines); `where` ends
// each reason: empty, or the file or variable it is about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphlink/decode.h"
#include "graphlink/encode.h"

// The length of a text for printf's %.*s.
inline int printed(std::string_view text)
{
    return static_cast<int>(text.size());
}

// The warnings of a text made into the labelled variable, in the order
// they are given, each line ended by "\n".
std::string encoding_warnings(const encode_result &result, const variable_label &label,
                              const conversion_settings &settings, const std::string &where);

// The error of a text too long for the model's variable.
std::string too_long_error(const calculator_model &model, const std::string &where);

// The warnings of a variable read into text, once its file has ended.
std::string decoding_warnings(const decode_stream &stream, const calculator_model &model,
                              const std::string &where);

// The warning of a file that fails a check, for the reason.
std::string invalid_file_warning(const calculator_model &model, std::string_view reason,
                                 const std::string &where);

// The errors of a Graph Link file's header, and of a group to be written,
// where a run stops.
inline constexpr const char *BACKUP_ERROR =
    "The file is a calculator backup, which holds no variable to convert.";
inline constexpr const char *NO_TEXT_ERROR = "The file holds no text variable.";
inline constexpr const char *OVERLAPS_HEADER_ERROR = "The file's variables overlap its header.";
std::string too_many_entries_error(std::uint64_t entries);
std::string group_too_big_error();

// folder\name, as the run writes calculator text.
std::string full_name(const variable_entry &variable, const conversion_settings &settings);

// The warning for a group's variables that are not text, or empty.
std::string skipped_warning(const std::vector<variable_entry> &variables,
                            const conversion_settings &settings);
