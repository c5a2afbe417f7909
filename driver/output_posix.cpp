#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <unistd.h>

#include "console.h"
#include "output.h"

namespace {

int output_fd = -1;
std::string target;     // the file that the temporary file replaces
std::string temporary;  // empty when writing directly
// What the signal handler removes: temporary's name, or null.
const char *volatile temporary_to_remove = nullptr;

void remove_temporary()
{
    if (temporary_to_remove != nullptr)
        unlink(temporary_to_remove);
    temporary_to_remove = nullptr;
}

extern "C" void on_signal(int signal_number)
{
    if (temporary_to_remove != nullptr)
        unlink(temporary_to_remove);
    _exit(128 + signal_number);
}

// A signal that the run was started to ignore stays ignored.
void catch_signals()
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

// The file a chain of symbolic links ends at, so that the link stays and
// its target is replaced. A name that is no link is its own target.
std::string follow_links(std::string name)
{
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(name.c_str(), link.data(), link.size());
        if (n < 0)
            break;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = name.rfind('/');
        name = link.front() == '/' || slash == std::string::npos ? link
                                                                 : name.substr(0, slash + 1) + link;
    }
    return name;
}

// A new hidden file beside the target, with the target's permission bits,
// owner and group, or those of a plain new file. Returns -1 with errno set.
int create_temporary(const struct stat *existing)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = target.substr(folder.size());
    std::string name = folder + "." + base.substr(0, 200) + ".XXXXXX";

    // The handler learns the name before a signal can come.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = mkstemp(name.data());
    const int saved = errno;
    if (fd >= 0) {
        temporary = name;
        temporary_to_remove = temporary.c_str();
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
        errno = saved;
        return -1;
    }

    mode_t mode;
    if (existing != nullptr) {
        mode = existing->st_mode & 07777;
        // Owner and group stay the process's own where it may not set them.
        if (fchown(fd, existing->st_uid, existing->st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        remove_temporary();
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool is_standard_output(const char *name)
{
    struct stat named, standard;
    return stat(name, &named) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
           named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

void create_output(const char *name, bool name_is_input, bool name_is_standard_output)
{
    catch_signals();
    std::atexit(remove_temporary);
    if (name_is_standard_output) {
        output_fd = dup(STDOUT_FILENO);
    } else {
        target = follow_links(name);
        struct stat st;
        const bool exists = stat(target.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            output_fd = open(target.c_str(), O_WRONLY | O_TRUNC);
        } else {
            output_fd = create_temporary(exists ? &st : nullptr);
            const int error = errno;
            if (output_fd < 0 && exists && !name_is_input && access(target.c_str(), W_OK) == 0)
                output_fd = open(target.c_str(), O_WRONLY | O_TRUNC);
            else
                errno = error;
        }
    }
    if (output_fd < 0)
        fatal("\nCan't create output file `%s' : %s\n\n", name, std::strerror(errno));
}

void write_output(const void *bytes, std::size_t size)
{
    const auto *next = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t n = write(output_fd, next, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            write_failed();
        next += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The new file takes the old one's name in one step, so that a signal or
// SIGKILL leaves the old file or the new one, never a part of either. It is
// not synced first: that would cost more than the conversion, and a file
// system that writes a replacing file's data before the rename (ext4 by
// default, btrfs) keeps that promise through a power cut as well.
void finish_output()
{
    if (close(output_fd) != 0)
        write_failed();
    if (!temporary.empty()) {
        if (rename(temporary.c_str(), target.c_str()) != 0)
            write_failed();
        temporary_to_remove = nullptr;
    }
}
