#include "input.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide.h"
#else
#include <sys/stat.h>

#include <dirent.h>
#endif

#include "console.h"

input_stream open_input(const char *name, const char *hint)
{
    input_stream input;
#ifdef _WIN32
    if (names_standard_stream(name)) {
        input.file = stdin;
        _setmode(_fileno(stdin), _O_BINARY);
    } else {
        input.file = _wfopen(to_wide(name).c_str(), L"rb");
    }
#else
    input.file = names_standard_stream(name) ? stdin : std::fopen(name, "rb");
#endif
    if (input.file == nullptr)
        fatal("\nCan't open input file `%s' : %s\n%s%s\n", name, std::strerror(errno), hint,
              *hint != '\0' ? "\n" : "");
    // Parts are read straight into the conversion's buffers.
    std::setvbuf(input.file, nullptr, _IONBF, 0);
    return input;
}

// A directory opens on some systems and fails only here, with its cause.
std::size_t read_input(input_stream &input, std::span<std::uint8_t> buffer)
{
    if (input.ended)
        return 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), input.file);
    if (std::ferror(input.file)) {
        if (input.name != nullptr)
            fatal("\nCan't read input file `%s' : %s\n\n", input.name, std::strerror(errno));
        read_failed();
    }
    input.ended = got < buffer.size();
    return got;
}

#ifdef _WIN32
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
        fatal("\nCan't read input file `%s' : %s\n\n", name.c_str(), std::strerror(errno));
    }
    do {
        const std::string entry = to_utf8(found.cFileName);
        if (entry == "." || entry == "..")
            continue;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back({entry, !folder, folder});
    } while (FindNextFileW(find, &found) != 0);
    FindClose(find);
    return entries;
}

bool is_input_file(const input_stream &input, const char *name)
{
    return names_open_file(name, reinterpret_cast<void *>(_get_osfhandle(_fileno(input.file))));
}
#else
bool is_folder(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<folder_entry> list_folder(const std::string &name)
{
    DIR *const folder = opendir(name.c_str());
    if (folder == nullptr)
        fatal("\nCan't read input file `%s' : %s\n\n", name.c_str(), std::strerror(errno));
    std::vector<folder_entry> entries;
    while (const dirent *found = readdir(folder)) {
        const std::string entry = found->d_name;
        if (entry == "." || entry == "..")
            continue;
        struct stat st;
        const bool known = stat((name + "/" + entry).c_str(), &st) == 0;
        entries.push_back({entry, known && S_ISREG(st.st_mode), known && S_ISDIR(st.st_mode)});
    }
    closedir(folder);
    return entries;
}

bool is_input_file(const input_stream &input, const char *name)
{
    struct stat named, opened;
    return stat(name, &named) == 0 && fstat(fileno(input.file), &opened) == 0 &&
           S_ISREG(opened.st_mode) && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}
#endif

void close_input(input_stream &input)
{
    std::fclose(input.file);
    input.file = nullptr;
}
