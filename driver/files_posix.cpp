#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "files.h"
#include "session/messages.h"

bool is_separator(char c)
{
    return c == '/';
}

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
        return errno == ELOOP                        ? entry_kind::link_loop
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

std::FILE *open_for_reading(const char *name)
{
    return std::fopen(name, "rb");
}

void read_standard_input_in_binary() {}

bool is_same_file(const char *name, std::FILE *file)
{
    struct stat named, opened;
    return stat(name, &named) == 0 && fstat(fileno(file), &opened) == 0 &&
           S_ISREG(opened.st_mode) && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

std::optional<std::uint64_t> regular_file_size(std::FILE *file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

void open_closed_standard_streams(bool (&closed)[3])
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        closed[fd] = true;
        if (open("/dev/null", O_RDWR) != fd)
            _exit(EXIT_FAILURE);
    }
}

bool shares_terminal_with_errors(std::FILE *console)
{
    struct stat errors, shown;
    return isatty(STDERR_FILENO) && isatty(fileno(console)) && fstat(STDERR_FILENO, &errors) == 0 &&
           fstat(fileno(console), &shown) == 0 && errors.st_rdev == shown.st_rdev;
}
