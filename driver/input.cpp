#include "input.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <sys/stat.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "wide.h"
#else
#include <sys/stat.h>

#include <dirent.h>
#endif

#include "console.h"
#include "session/messages.h"

input_stream open_input(const char *name, const char *hint)
{
    input_stream input;
    if (names_standard_stream(name) && closed_at_start(0)) {
        errno = EBADF;  // standard input was closed: - names nothing
    } else if (names_standard_stream(name)) {
        input.file = stdin;
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
#ifdef _WIN32
        input.file = _wfopen(to_wide(name).c_str(), L"rb");
#else
        input.file = std::fopen(name, "rb");
#endif
    }
    if (input.file == nullptr)
        fatal(cannot_open_input_error(name, std::strerror(errno), hint));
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
            fatal(cannot_read_input_error(input.name, std::strerror(errno)));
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

bool is_input_file(const input_stream &input, const char *name)
{
    return names_open_file(name, reinterpret_cast<void *>(_get_osfhandle(_fileno(input.file))));
}

std::optional<std::uint64_t> input_size(const input_stream &input)
{
    struct _stat64 st;
    if (_fstat64(_fileno(input.file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}
#else
bool is_folder(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// What the entry is, its links followed where they lead to a file.
entry_kind kind_of(const std::string &path)
{
    struct stat own, st;
    if (lstat(path.c_str(), &own) != 0)
        return entry_kind::unreadable;
    const bool link = S_ISLNK(own.st_mode);
    if (link && stat(path.c_str(), &st) != 0)
        return errno == ELOOP ? entry_kind::link_loop
               : errno == ENOENT || errno == ENOTDIR ? entry_kind::dangling_link
                                                     : entry_kind::unreadable;
    const mode_t mode = link ? st.st_mode : own.st_mode;
    if (S_ISREG(mode))
        return entry_kind::file;
    if (S_ISDIR(mode))
        return link ? entry_kind::folder_link : entry_kind::folder;
    if (S_ISFIFO(mode))
        return entry_kind::fifo;
    if (S_ISSOCK(mode))
        return entry_kind::socket;
    return S_ISCHR(mode) || S_ISBLK(mode) ? entry_kind::device : entry_kind::unreadable;
}

}  // namespace

std::vector<folder_entry> list_folder(const std::string &name)
{
    DIR *const folder = opendir(name.c_str());
    if (folder == nullptr)
        fatal(cannot_read_input_error(name.c_str(), std::strerror(errno)));
    std::vector<folder_entry> entries;
    while (const dirent *found = readdir(folder)) {
        const std::string entry = found->d_name;
        if (entry == "." || entry == "..")
            continue;
        entries.push_back({entry, kind_of(name + "/" + entry)});
    }
    closedir(folder);
    return entries;
}

std::optional<std::uint64_t> input_size(const input_stream &input)
{
    struct stat st;
    if (fstat(fileno(input.file), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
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
