#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <unistd.h>

#include "console.h"
#include "output.h"

namespace {

int output_fd = -1;  // the output being written, or -1

// A temporary file and the file it replaces once the run is complete.
struct replacement {
    std::string temporary;
    std::string target;
};
// A deque, so that no name moves while the signal handler may read it.
std::deque<replacement> replacements;
// What the signal handler removes: the temporary files' names.
const char *volatile to_remove[MAX_OUTPUTS];
volatile std::sig_atomic_t to_remove_count = 0;
// The signals that end the process by default and can be caught.
sigset_t terminating;

void remove_temporaries()
{
    for (std::sig_atomic_t i = 0; i < to_remove_count; i++)
        unlink(to_remove[i]);
    to_remove_count = 0;
}

extern "C" void on_signal(int signal_number)
{
    for (std::sig_atomic_t i = 0; i < to_remove_count; i++)
        unlink(to_remove[i]);
    _exit(128 + signal_number);
}

// Every signal whose default ends the process removes the temporary file
// and ends the run with 128 + its number; one that the run was started to
// ignore stays ignored, so that a write then fails with EPIPE or EFBIG.
void catch_signals()
{
    sigemptyset(&terminating);
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO})
        sigaddset(&terminating, signal_number);
#ifdef __linux__
    sigaddset(&terminating, SIGPWR);
    sigaddset(&terminating, SIGSTKFLT);
#endif
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++)
        sigaddset(&terminating, signal_number);
    for (int signal_number = 1; signal_number < NSIG; signal_number++) {
        struct sigaction old;
        if (sigismember(&terminating, signal_number) != 1 ||
            sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

[[noreturn]] void cannot_create(const char *name, int error)
{
    fatal("\nCan't create output file `%s' : %s\n\n", name, std::strerror(error));
}

// The name of the file that fd has open, as the system resolved it.
std::string resolved_name(int fd, const char *name)
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    if (n > 0 && path[0] == '/') {
        path.resize(static_cast<std::size_t>(n));
        return path;
    }
    char *real = realpath(name, nullptr);
    if (real == nullptr)
        return name;
    path = real;
    std::free(real);
    return path;
}

std::string folder_of(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// A file in a sticky, world-writable folder that belongs neither to the
// user nor to the folder's owner may have been planted there: it is not
// replaced, as the system refuses to open such a file for writing.
bool is_planted(const std::string &target, const struct stat &file)
{
    const std::string folder = folder_of(target);
    struct stat st;
    return stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) &&
           (st.st_mode & S_IWOTH) && file.st_uid != geteuid() && file.st_uid != st.st_uid;
}

// A new hidden file beside the target, with the target's permission bits,
// owner and group, or those of a plain new file, that replaces the target
// when the output is finished. Returns -1 with errno set.
int create_temporary(const std::string &target, const struct stat *existing)
{
    const std::string folder = folder_of(target);
    const std::string base = target.substr(folder.size());
    std::string name = folder + "." + base.substr(0, 200) + ".XXXXXX";

    // The handler learns the name before a signal can come.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = replacements.size() < MAX_OUTPUTS ? mkstemp(name.data()) : -1;
    const int saved = replacements.size() < MAX_OUTPUTS ? errno : EMFILE;
    if (fd >= 0) {
        replacements.push_back({name, target});
        to_remove[to_remove_count] = replacements.back().temporary.c_str();
        to_remove_count = to_remove_count + 1;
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
        unlink(name.c_str());
        to_remove_count = to_remove_count - 1;
        replacements.pop_back();
        errno = error;
        return -1;
    }
    return fd;
}

// A name that names nothing yet, or a link to nothing yet: the new file
// goes where the system would create it. For a link, the system creates
// the file it points to (with its link protections), which tells where
// that is; the empty file is removed again, as the rename makes it anew.
void create_new(const char *name)
{
    struct stat st;
    std::string target = name;
    if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        const int fd = open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 || fstat(fd, &st) != 0)
            cannot_create(name, errno);
        target = resolved_name(fd, name);
        if (st.st_size == 0)
            unlink(target.c_str());
        close(fd);
    }
    output_fd = create_temporary(target, nullptr);
    if (output_fd < 0)
        cannot_create(name, errno);
}

// Opens what the name names, through its links as the system follows
// them, so that its link protections and limits hold. A pipe, terminal or
// device is written directly; a regular file is replaced beside the file
// the links end at, or, where no file may be made there (for permission),
// written in place when it is writable and not the input.
void open_output(const char *name, bool name_is_input)
{
    int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const int write_error = errno;
    const bool writable = fd >= 0;
    // A file without write permission can still be replaced.
    if (fd < 0 && errno != ENOENT)
        fd = open(name, O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return create_new(name);
    if (fd < 0)
        cannot_create(name, errno);

    struct stat st;
    if (fstat(fd, &st) != 0)
        cannot_create(name, errno);
    if (!S_ISREG(st.st_mode)) {
        if (!writable)
            cannot_create(name, write_error);
        output_fd = fd;
        return;
    }
    struct stat link;
    const std::string target =
        lstat(name, &link) == 0 && S_ISLNK(link.st_mode) ? resolved_name(fd, name) : name;
    if (is_planted(target, st))
        cannot_create(name, EACCES);
    output_fd = create_temporary(target, &st);
    const int error = errno;
    const bool refused = error == EACCES || error == EPERM || error == EROFS;
    if (output_fd < 0 && refused && writable && !name_is_input && ftruncate(fd, 0) == 0) {
        output_fd = fd;
        return;
    }
    close(fd);
    if (output_fd < 0)
        cannot_create(name, error);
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
    static bool first = true;
    if (first) {
        first = false;
        catch_signals();
        std::atexit(remove_temporaries);
    }
    if (!name_is_standard_output)
        return open_output(name, name_is_input);
    output_fd = dup(STDOUT_FILENO);
    if (output_fd < 0)
        cannot_create(name, errno);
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

void close_output()
{
    const int fd = output_fd;
    output_fd = -1;
    if (close(fd) != 0)
        write_failed();
}

// Each new file takes its old one's name in one step, so that a signal or
// SIGKILL leaves the old file or the new one, never a part of either. From
// just before the first step the signals stay blocked, so that a run they
// end always left the old files. The files are not synced first: that would
// cost more than the conversion, and a file system that writes a replacing
// file's data before the rename (ext4 by default, btrfs) keeps that promise
// through a power cut as well.
void finish_output()
{
    if (output_fd >= 0)
        close_output();
    sigprocmask(SIG_BLOCK, &terminating, nullptr);
    // After a failure the files already in place stay; the rest are removed.
    for (const replacement &r : replacements)
        if (rename(r.temporary.c_str(), r.target.c_str()) != 0)
            write_failed();
    to_remove_count = 0;
}
