// The command-line options.
#pragma once

#include <string_view>

#include "graphlink/settings.h"

// Applies one option argument (/c, -c, /w, -w, /wNNN, -wNNN) to the settings.
// Returns false, leaving the settings as they were, when it is no option.
bool apply_option(std::string_view argument, conversion_settings &settings);
