// The platform's files and folders: what the run asks of them, each
// answered in a file of its own for each platform (files_posix.cpp,
// files_windows.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// True when the character separates a folder from a name in a file name:
// "/", and "\" on Windows too.
bool is_separator(char c);

// True when the name is an existing folder.
bool is_folder(const char *name);

// What an entry of a folder is.
enum class entry_kind : std::uint8_t {
    file,           // a regular file, or a link to one
    folder,         // a folder itself
    folder_link,    // a link to a folder
    fifo,           // a FIFO, which is never opened
    device,         // a character or block device
    socket,         // a socket
    dangling_link,  // a link to nothing
    link_loop,      // a link that leads round to itself, or too far
    unreadable,     // something whose kind cannot be told
};

// An entry of a folder: its name (UTF-8 on Windows) and what it is.
struct folder_entry {
    std::string name;
    entry_kind kind = entry_kind::file;
};

// The entries of the folder but . and .., in no order; a folder that cannot
// be read is reported and ends the run.
std::vector<folder_entry> list_folder(const std::string &name);

// Opens the named file for reading in binary, or gives null with errno set.
std::FILE *open_for_reading(const char *name);

// Reads standard input in binary from now on.
void read_standard_input_in_binary();

// True when the named file is the regular file that `file` has open.
bool is_same_file(const char *name, std::FILE *file);

// The size of the file that `file` has open, where it is a regular file.
std::optional<std::uint64_t> regular_file_size(std::FILE *file);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the
// null device, and tells which were.
void open_closed_standard_streams(bool (&closed)[3]);

// True when standard error and the console's stream are one terminal.
bool shares_terminal_with_errors(std::FILE *console);
