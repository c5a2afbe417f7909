// The command-line options, and what the output's name says where no option
// does: the model and the variable's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "graphlink/layout.h"
#include "graphlink/settings.h"

struct run_options {
    conversion_settings settings;
    std::optional<calculator> model;  // /m; otherwise the output name's extension
    std::string_view name_option;     // /nNAME as typed, or empty
    std::string_view folder_option;   // /fFOLDER as typed, or empty
    bool quiet = false;               // /q: no banner, progress or size line
};

// Applies one option argument (/c, /u, /l, /q, /w, /wNNN, /mMODEL, /nNAME,
// /fFOLDER, each also with -) to the options. Returns the reason, leaving
// them as they were, when it is no sound option; null otherwise.
const char *apply_option(std::string_view argument, run_options &options);

// True when the argument is a sound option, which a file name in its place
// most likely is by mistake.
bool is_option(std::string_view argument);

// An argument that is not sound, and why.
struct invalid_argument {
    std::string_view argument;
    const char *reason;
};

// The /n or /f argument whose name, mapped as the text is, is not 1 to 8
// calculator characters; none when both are sound or absent.
std::optional<invalid_argument> invalid_name_option(const run_options &options);

// The field that a sound /n or /f argument gives.
name_field option_name(std::string_view argument, const conversion_settings &settings);

// True when the text ends in `end`, letters in either case.
bool ends_with_ignoring_case(std::string_view text, std::string_view end);

// The /m values of the models, as a list in words: "92, 89, 92p or v200".
std::string model_options();

// The calculator that an output file name's extension names, in any letter
// case; the TI-92 for any other name.
calculator calculator_for_name(std::string_view output_name);

// The calculator whose group files an output name's extension names, in
// any letter case.
std::optional<calculator> group_calculator_for_name(std::string_view output_name);

// The part of an output name that names the variable: behind the last "/"
// or "\" (or the first ":"), up to the first ".".
std::string_view variable_stem(std::string_view output_name);
