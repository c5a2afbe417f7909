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
#include <vector>

#include "console.h"
#include "input.h"
#include "output.h"
#include "output_file.h"
#include "session/messages.h"

namespace {

// What the signal handler and the exit remove: the temporary files and the
// names reserved, then the folders made, the last first. A slot of an
// output put in place is null.
const char *volatile to_remove[2 * MAX_OUTPUTS];
volatile std::sig_atomic_t to_remove_count = 0;
std::deque<std::string> folders;
const char *volatile folders_made[MAX_OUTPUTS + 1];
volatile std::sig_atomic_t folders_made_count = 0;
// The signals that end the process by default and can be caught.
sigset_t terminating;

// Async-signal-safe, for the handler as for the exit.
void remove_what_was_made()
{
    for (std::sig_atomic_t i = 0; i < to_remove_count; i++)
        if (to_remove[i] != nullptr)
            unlink(to_remove[i]);
    for (std::sig_atomic_t i = folders_made_count; i > 0; i--)
        rmdir(folders_made[i - 1]);
}

void remove_temporaries()
{
    remove_what_was_made();
    to_remove_count = 0;
    folders_made_count = 0;
}

extern "C" void on_signal(int signal_number)
{
    remove_what_was_made();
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

}  // namespace

void prepare_outputs()
{
    static bool first = true;
    if (first) {
        first = false;
        catch_signals();
        std::atexit(remove_temporaries);
    }
}

namespace {

[[noreturn]] void cannot_create(const std::string &name, int error)
{
    fatal(cannot_create_output_error(name, std::strerror(error)));
}

// The name of the file that fd has open, as the system resolved it.
std::string resolved_name(int fd, const char *name)
{
    char path[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    if (n > 0 && path[0] == '/')
        return std::string(path, static_cast<std::size_t>(n));
    char *real = realpath(name, nullptr);
    if (real == nullptr)
        return name;
    const std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string folder_of(const std::string &name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// A file, link or folder in a sticky, world-writable folder that belongs
// neither to the user nor to the folder's owner may have been planted
// there: it is not written, followed or replaced, as a system with all its
// link protections on refuses.
bool is_planted(const std::string &entry, const struct stat &found)
{
    const std::string folder = folder_of(entry);
    struct stat st;
    return stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) &&
           (st.st_mode & S_IWOTH) && found.st_uid != geteuid() && found.st_uid != st.st_uid;
}

// True when a link that the name leads through, as its last part, was
// planted: each link of the chain is looked at in its own folder.
bool leads_through_planted_link(const std::string &name)
{
    std::string path = name;
    struct stat st;
    for (int links = 0; links < 40 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
         links++) {
        if (is_planted(path, st))
            return true;
        char text[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), text, sizeof text);
        if (n <= 0)
            return false;
        const std::string link(text, static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : folder_of(path) + link;
    }
    return false;
}

// Registers a name for removal should the run fail.
void remove_on_failure(const std::string &name)
{
    to_remove[to_remove_count] = name.c_str();
    to_remove_count = to_remove_count + 1;
}

// Takes a name out of what a failure removes. The outputs are put in place
// in the order their names were registered, so the search starts where the
// last one was found.
void keep_after_failure(const std::string &name)
{
    static std::sig_atomic_t found = 0;
    for (std::sig_atomic_t k = 0; k < to_remove_count; k++) {
        const std::sig_atomic_t i = (found + k) % to_remove_count;
        if (to_remove[i] == name.c_str()) {
            to_remove[i] = nullptr;
            found = i;
            return;
        }
    }
}

// A new hidden file beside the target, with the target's permission bits,
// owner and group, or those of a plain new file, that replaces the target
// when the output is finished. Returns -1 with errno set.
int create_temporary(output_file &output, const struct stat *existing)
{
    const std::string &target = target_of(output);
    const std::string folder = folder_of(target);
    const std::string base = target.substr(folder.size());
    std::string name = folder + "." + base.substr(0, 200) + ".XXXXXX";

    // The handler learns the name before a signal can come.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    const int fd = mkstemp(name.data());
    const int saved = errno;
    if (fd >= 0) {
        output.temporary = name;
        remove_on_failure(output.temporary);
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
        unlink(output.temporary.c_str());
        keep_after_failure(output.temporary);
        output.temporary.clear();
        errno = error;
        return -1;
    }
    return fd;
}

// Where no file may be made beside it, an existing writable output that is
// not the input is written in place.
bool may_write_in_place(int error, bool writable, bool name_is_input)
{
    return (error == EACCES || error == EPERM || error == EROFS) && writable && !name_is_input;
}

// A name that names nothing yet, or a link to nothing yet: the new file goes
// where the system would create it. For a link, the system creates the file
// it points to (with its link protections), which tells where that is. A
// member's name is then reserved by that empty file, made here for a plain
// name, so that two members that name one file (on a file system that
// ignores case, say) are told apart; otherwise the empty file is removed
// again, as the rename makes it anew.
int open_new_output(output_file &output, bool member)
{
    const char *const name = output.name.c_str();
    struct stat st;
    const bool link = lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
    if (link || member) {
        const int fd =
            open(name, O_WRONLY | O_CREAT | (link ? 0 : O_EXCL) | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            return open_output_file(output, false, member);  // made meanwhile: no longer new
        if (fd < 0 || fstat(fd, &st) != 0)
            cannot_create(output.name, errno);
        if (link)
            output.target = resolved_name(fd, name);
        output.identity[0] = st.st_dev;
        output.identity[1] = st.st_ino;
        close(fd);
        if (member && st.st_size == 0) {
            output.reserved = true;
            remove_on_failure(target_of(output));
        } else if (st.st_size == 0) {
            unlink(target_of(output).c_str());
        }
    }
    const int temporary = create_temporary(output, nullptr);
    if (temporary < 0)
        cannot_create(output.name, errno);
    return temporary;
}

}  // namespace

// Opens what the output's name names, through its links as the system
// follows them, so that its link protections and limits hold. A pipe,
// terminal or device is written directly; a regular file is replaced
// beside the file the links end at, or, where no file may be made there
// (for permission), written in place when it is writable and not the
// input. A name that names nothing yet, or a link to nothing yet, gets a
// new file where the system would create it; a member's name is then
// reserved by an empty file, so that two members that name one file (on a
// file system that ignores case, say) are told apart. Returns the fd to
// write, or -1 for a member whose bytes are held.
int open_output_file(output_file &output, bool name_is_input, bool member)
{
    const char *const name = output.name.c_str();
    if (leads_through_planted_link(output.name))
        cannot_create(output.name, EACCES);
    int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const int write_error = errno;
    const bool writable = fd >= 0;
    // A file without write permission can still be replaced.
    if (fd < 0 && errno != ENOENT)
        fd = open(name, O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return open_new_output(output, member);
    if (fd < 0)
        cannot_create(output.name, errno);

    struct stat st;
    if (fstat(fd, &st) != 0)
        cannot_create(output.name, errno);
    output.identity[0] = st.st_dev;
    output.identity[1] = st.st_ino;
    struct stat link;
    if (lstat(name, &link) == 0 && S_ISLNK(link.st_mode))
        output.target = resolved_name(fd, name);
    if (!S_ISREG(st.st_mode)) {
        if (!writable)
            cannot_create(output.name, write_error);
        output.direct_fd = member ? fd : -1;
        return member ? -1 : fd;
    }
    if (is_planted(target_of(output), st))
        cannot_create(output.name, EACCES);
    const int temporary = create_temporary(output, &st);
    const int error = errno;
    if (temporary < 0 && may_write_in_place(error, writable, name_is_input)) {
        if (member) {
            output.direct_fd = fd;
            return -1;
        }
        if (ftruncate(fd, 0) == 0)
            return fd;
    }
    close(fd);
    if (temporary < 0)
        cannot_create(output.name, error);
    return temporary;
}

// A temporary file takes its target's name in one step; a member written
// directly gets its bytes now.
bool put_file_in_place(output_file &output)
{
    if (!output.temporary.empty()) {
        if (rename(output.temporary.c_str(), target_of(output).c_str()) != 0)
            return false;
    } else if (output.direct_fd >= 0) {
        const int fd = output.direct_fd;
        output.direct_fd = -1;
        struct stat st;
        const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular && ftruncate(fd, 0) != 0) {
            close(fd);
            return false;
        }
        const bool written = write_all(fd, output.held.data(), output.held.size());
        const int error = errno;
        if (close(fd) != 0 || !written) {
            errno = written ? errno : error;
            return false;
        }
    }
    // The reserved name was registered before the temporary file.
    if (output.reserved)
        keep_after_failure(target_of(output));
    keep_after_failure(output.temporary);
    output.placed = true;
    return true;
}

bool write_all(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool is_standard_output(const char *name)
{
    struct stat named, standard;
    return stat(name, &named) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
           named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

int open_standard_output(const char *name)
{
    if (names_standard_stream(name) && closed_at_start(STDOUT_FILENO))
        cannot_create(name, EBADF);
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0)
        cannot_create(name, errno);
    return fd;
}

void make_output_folder(const std::string &name)
{
    prepare_outputs();
    if (leads_through_planted_link(name))
        cannot_create(name, EACCES);
    if (mkdir(name.c_str(), 0777) == 0) {
        folders.push_back(name);
        folders_made[folders_made_count] = folders.back().c_str();
        folders_made_count = folders_made_count + 1;
        return;
    }
    const int error = errno;
    struct stat found;
    if (error != EEXIST || stat(name.c_str(), &found) != 0)
        cannot_create(name, error);
    if (!S_ISDIR(found.st_mode))
        cannot_create(name, ENOTDIR);
    struct stat entry;
    if (lstat(name.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode) && is_planted(name, entry))
        cannot_create(name, EACCES);
}

bool close_file(int fd)
{
    return close(fd) == 0;
}

// From just before the first step the signals stay blocked, so that a run
// they end always left the old files. The files are not synced first: that
// would cost more than the conversion, and a file system that writes a
// replacing file's data before the rename (ext4 by default, btrfs) keeps
// that promise through a power cut as well.
void begin_putting_in_place()
{
    sigprocmask(SIG_BLOCK, &terminating, nullptr);
}

void end_putting_in_place()
{
    to_remove_count = 0;
    folders_made_count = 0;
}
