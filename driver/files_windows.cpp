#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console.h"
#include "files.h"
#include "session/messages.h"
#include "wide.h"

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool is_folder(const char *name)
{
    const DWORD attributes = GetFileAttributesW(to_wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<folder_entry> list_folder(const std::string &name)
{
    std::vector<folder_entry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(to_wide(name + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        fatal(cannot_read_input_error(name.c_str(), std::strerror(errno)));
    }
    do {
        const std::string entry = to_utf8(found.cFileName);
        if (entry == "." || entry == "..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back({entry, !folder ? entry_kind::file
                                  : link  ? entry_kind::folder_link
                                          : entry_kind::folder});
    } while (FindNextFileW(find, &found) != 0);
    FindClose(find);
    return entries;
}

std::FILE *open_for_reading(const char *name)
{
    return _wfopen(to_wide(name).c_str(), L"rb");
}

void read_standard_input_in_binary()
{
    _setmode(_fileno(stdin), _O_BINARY);
}

bool is_same_file(const char *name, std::FILE *file)
{
    return names_open_file(name, reinterpret_cast<void *>(_get_osfhandle(_fileno(file))));
}

std::optional<std::uint64_t> regular_file_size(std::FILE *file)
{
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Windows gives a program no closed standard descriptor to fill.
void open_closed_standard_streams(bool (&)[3]) {}

bool shares_terminal_with_errors(std::FILE *console)
{
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE shown = console == stderr ? errors : GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    return GetConsoleMode(errors, &mode) != 0 && GetConsoleMode(shown, &mode) != 0;
}
