// File names on Windows: the system takes them in UTF-16, the program keeps
// them in UTF-8, as the command line gave them.
#pragma once

#include <string>
#include <string_view>

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// errno for the last failed Windows call.
int errno_of_last_error();

// True when the named file is the one the handle has open (same volume and
// index).
bool names_open_file(const char *name, void *handle);
