// The command-line options.
#pragma once

#include <optional>
#include <string_view>

#include "graphlink/layout.h"
#include "graphlink/settings.h"

struct run_options {
    conversion_settings settings;
    std::optional<calculator> model;  // /m; otherwise the output name's extension
};

// Applies one option argument (/c, /u, /w, /wNNN, /mMODEL, each also with -) to
// the options. Returns false, leaving them as they were, when it is no option.
bool apply_option(std::string_view argument, run_options &options);
