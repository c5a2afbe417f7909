// The outputs on a POSIX system: every folder and file reached through the
// handle of the folder it stands in (openat, mkdirat, renameat, unlinkat,
// fstatat), so that no name swapped for a link or another folder after it
// was checked is followed.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console.h"
#include "files_posix.h"
#include "input.h"
#include "output.h"
#include "output_file.h"
#include "session/messages.h"

namespace {

// What a failure or a signal removes: what the run made and still holds,
// each by the handle of its folder, its name and its identity, so that
// nothing another run put in its place is removed. The records that hold
// something to remove form lists, newest first, which the handler walks
// without touching a container: outputs, folders, copies of old bytes.
std::atomic<output_file *> made_outputs{nullptr};
std::atomic<output_folder *> made_folders{nullptr};
struct made_copy {
    std::string name;
    file_identity identity;
    std::atomic<bool> live{true};
    made_copy *next = nullptr;
};
stable_records<made_copy> copies;
std::atomic<made_copy *> made_copies{nullptr};
std::atomic<bool> removing{true};  // until every output is in place
// The signals that end the process by default and can be caught.
sigset_t terminating;

int handle_of(std::size_t folder)
{
    return static_cast<int>(output_folders[folder].handle);
}

// Holds the output's bytes until every other output is in place; `object`
// is what it writes to where no name reaches that.
void hold(output_file &output, int object = -1)
{
    output.held = static_cast<std::uint32_t>(held_outputs.size());
    held_outputs.emplace_back();
    held_outputs.back().object = object;
}

// Adds the output to the list of those holding something to remove;
// signals are blocked.
void register_output(output_file &output)
{
    if (output.target_handle >= 0)
        return;
    output.target_handle = handle_of(output.target_folder);
    output.next_made = made_outputs;
    made_outputs = &output;
}

// Async-signal-safe: removes the named entry of the folder where the name
// still holds the file of that identity.
void remove_entry(int folder, const char *name, file_identity identity, bool is_folder)
{
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && identity_of(st) == identity)
        unlinkat(folder, name, is_folder ? AT_REMOVEDIR : 0);
}

// Async-signal-safe: an output's temporary file and its reserved name.
void remove_output(output_file &output)
{
    const int folder = static_cast<int>(output.target_handle);
    if (output.temporary_made.exchange(false)) {
        // "." + its target's name (200 bytes at most) + "." + the suffix.
        char name[1 + 200 + 1 + sizeof output.temporary];
        const char *const target = target_of(output);
        const std::size_t length = strnlen(target, 200);
        name[0] = '.';
        std::memcpy(name + 1, target, length);
        name[1 + length] = '.';
        std::memcpy(name + 2 + length, output.temporary, sizeof output.temporary);
        // Its random name is the run's own.
        unlinkat(folder, name, 0);
    }
    if (output.reserved_made.exchange(false))
        remove_entry(folder, target_of(output), output.identity, false);
}

// Async-signal-safe, for the handler as for the exit: the files first,
// then the folders, the last made first, each only where it is empty.
void remove_what_was_made()
{
    if (!removing)
        return;
    for (output_file *output = made_outputs; output != nullptr; output = output->next_made)
        remove_output(*output);
    for (made_copy *copy = made_copies; copy != nullptr; copy = copy->next)
        if (copy->live.exchange(false))
            remove_entry(AT_FDCWD, copy->name.c_str(), copy->identity, false);
    for (output_folder *folder = made_folders; folder != nullptr; folder = folder->next_made)
        if (folder->made.exchange(false))
            remove_entry(static_cast<int>(folder->parent_handle), folder->name.c_str(),
                         folder->identity, true);
}

void remove_temporaries()
{
    remove_what_was_made();
    removing = false;
}

extern "C" void on_signal(int signal_number)
{
    remove_what_was_made();
    _exit(128 + signal_number);
}

// The signals that a user, a terminal, a shell or a limit sends a run and
// whose default ends the process remove what the run made and end it with
// 128 + their number; one that the run was started to ignore stays
// ignored, so that a write then fails with EPIPE or EFBIG. Each takes one
// call, which returns the handler it replaces; a second puts back an
// ignored one.
void catch_signals()
{
    static constexpr int CAUGHT[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                     SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ};
    sigemptyset(&terminating);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : CAUGHT) {
        sigaddset(&terminating, signal_number);
        struct sigaction old {};
        if (sigaction(signal_number, &action, &old) == 0 && old.sa_handler == SIG_IGN)
            sigaction(signal_number, &old, nullptr);
    }
}

[[noreturn]] void cannot_create(const std::string &name, int error)
{
    fatal(cannot_create_output_error(name, std::strerror(error)));
}

[[noreturn]] void cannot_create(const output_file &output, int error)
{
    cannot_create(output_shown(output), error);
}

// The folder where the run's temporary files that stand beside no output
// go: $TMPDIR, else /tmp.
const char *temporary_folder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// Six characters for a new file's name, different from run to run.
std::string random_suffix()
{
    static std::uint64_t state = static_cast<std::uint64_t>(getpid()) << 32 ^
                                 static_cast<std::uint64_t>(std::time(nullptr)) ^
                                 reinterpret_cast<std::uintptr_t>(&state);
    std::string suffix;
    for (std::size_t i = 0; i + 1 < sizeof output_file::temporary; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        suffix += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[state % 62];
    }
    return suffix;
}

// A new hidden file beside the target, with the target's permission bits,
// owner and group, or those of a plain new file, that replaces the target
// when the output is finished. Returns -1 with errno set.
int create_temporary(output_file &output, const struct stat *existing)
{
    const int folder = handle_of(output.target_folder);
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; attempt++) {
        std::memcpy(output.temporary, random_suffix().c_str(), sizeof output.temporary);
        const std::string name = temporary_name(output);
        fd = with_signals_blocked([&] {
            const int made_fd = openat(folder, name.c_str(),
                                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (made_fd >= 0) {
                register_output(output);
                output.temporary_made = true;
            }
            return made_fd;
        });
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        output.temporary[0] = '\0';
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
        with_signals_blocked([&] {
            if (output.temporary_made.exchange(false))
                unlinkat(folder, temporary_name(output).c_str(), 0);
            return 0;
        });
        output.temporary[0] = '\0';
        errno = error;
        return -1;
    }
    return fd;
}

// Where no file may be made beside it, an existing output that may be
// read and written and is not the input is written in place.
bool may_write_in_place(int error, bool readable_and_writable, bool name_is_input)
{
    return (error == EACCES || error == EPERM || error == EROFS) && readable_and_writable &&
           !name_is_input;
}

// open_output_file's answer when the name changed under its look: it looks
// again.
constexpr int LOOK_AGAIN = -2;

// A name that names nothing yet: the new file goes there. A member's name
// is reserved by an empty file made here first, so that two members that
// name one file (on a file system that ignores case, say) are told apart.
int open_new_output(output_file &output, bool member)
{
    const int folder = handle_of(output.target_folder);
    if (member) {
        const int fd = with_signals_blocked([&] {
            const int made_fd =
                openat(folder, target_of(output),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            struct stat st;
            if (made_fd >= 0 && fstat(made_fd, &st) == 0) {
                output.identity = identity_of(st);
                register_output(output);
                output.reserved_made = true;
            }
            return made_fd;
        });
        if (fd < 0 && errno == EEXIST)
            return LOOK_AGAIN;
        if (fd < 0)
            cannot_create(output, errno);
        close(fd);
        output.reserved = true;
    }
    const int temporary = create_temporary(output, nullptr);
    if (temporary < 0)
        cannot_create(output, errno);
    return temporary;
}

// An existing output that is no link: a folder is refused, a device, FIFO
// or socket written directly (a member's once every other output is in
// place), a regular file replaced beside it, or, where no file may be made
// there (for permission), written in place when it may be and is not the
// input.
int open_existing(output_file &output, const struct stat &around, const struct stat &st,
                  bool name_is_input, bool member)
{
    const int folder = handle_of(output.target_folder);
    const char *const target = target_of(output);
    if (S_ISDIR(st.st_mode))
        cannot_create(output, EISDIR);
    const bool writable = faccessat(folder, target, W_OK, AT_EACCESS) == 0;
    const int write_error = errno;
    output.identity = identity_of(st);
    if (!S_ISREG(st.st_mode)) {
        if (!writable)
            cannot_create(output, write_error);
        if (member) {
            hold(output);
            return -1;
        }
        // A FIFO waits for its reader.
        const int fd = openat(folder, target, O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        if (fd >= 0 && (fstat(fd, &now) != 0 || identity_of(now) != output.identity)) {
            close(fd);
            cannot_create(output, EACCES);
        }
        if (fd < 0)
            cannot_create(output, errno);
        return fd;
    }
    if (is_planted(around, st))
        cannot_create(output, EACCES);
    const int temporary = create_temporary(output, &st);
    if (temporary >= 0)
        return temporary;
    const int error = errno;
    const bool readable = faccessat(folder, target, R_OK, AT_EACCESS) == 0;
    if (!may_write_in_place(error, writable && readable, name_is_input))
        cannot_create(output, error);
    hold(output);
    output.in_place = true;
    return -1;
}

// True when the folder is /proc's, whose links (/proc/self/fd/1) are no
// names but the system's own ways to an open file.
bool is_system_folder(int folder)
{
#ifdef __linux__
    struct statfs fs;
    constexpr long PROC_SUPER_MAGIC = 0x9fa0;
    return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    (void)folder;
    return false;
#endif
}

// The run's folder for the end of a link: the folder at `path` (from
// `from`), one already opened where it is the same.
std::size_t link_folder(int from, const std::string &path, const output_file &output)
{
    const int fd =
        openat(from, path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        cannot_create(output, errno);
    for (std::size_t i = 0; i < output_folders.size(); i++) {
        if (output_folders[i].link_target && output_folders[i].identity == identity_of(st)) {
            close(fd);
            return i;
        }
    }
    output_folders.emplace_back();
    output_folder &folder = output_folders.back();
    folder.name = path;
    folder.handle = fd;
    folder.identity = identity_of(st);
    folder.link_target = true;
    return output_folders.size() - 1;
}

// Follows the output's target, a link checked not to be planted, one
// step: to the folder and name its text gives. A link of the system's
// (/proc/self/fd/1) is followed by the system to what it has open: where
// that has a name, its folder and name; otherwise (a pipe) the object
// itself, which is written directly. Returns the fd to write for such an
// object, -1 for a held one, LOOK_AGAIN to look at the new target.
int follow_link(output_file &output, bool member)
{
    const int folder = handle_of(output.target_folder);
    std::string text;
    if (is_system_folder(folder)) {
        const int object = openat(folder, target_of(output), O_PATH | O_CLOEXEC);
        if (object < 0)
            cannot_create(output, errno);
        text.resize(PATH_MAX);
        const std::string self = "/proc/self/fd/" + std::to_string(object);
        const ssize_t n = readlink(self.c_str(), text.data(), text.size());
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (text.empty() || text[0] != '/') {
            struct stat st;
            if (fstat(object, &st) != 0)
                cannot_create(output, errno);
            output.identity = identity_of(st);
            if (member) {
                hold(output, object);
                return -1;
            }
            const int fd = open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                cannot_create(output, errno);
            close(object);
            return fd;
        }
        close(object);
    } else {
        text.resize(PATH_MAX);
        const ssize_t n = readlinkat(folder, target_of(output), text.data(), text.size());
        if (n < 0)
            cannot_create(output, errno);
        text.resize(static_cast<std::size_t>(n));
    }
    auto [path, name] = folder_and_name(text);
    if (name.empty() || name == "." || name == "..")
        cannot_create(output, EISDIR);
    output.target_folder = static_cast<std::uint32_t>(link_folder(folder, path, output));
    output.target = kept_name(name);
    return LOOK_AGAIN;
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

bool open_folder(std::size_t index, bool create)
{
    output_folder &folder = output_folders[index];
    if (folder.parent == NO_FOLDER) {
        const int fd =
            open(folder.name.empty() ? "." : folder.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0)
            return false;
        folder.handle = fd;
        folder.identity = identity_of(st);
        return true;
    }
    const int parent = handle_of(folder.parent);
    const char *const name = folder.name.c_str();
    struct stat around;
    if (fstat(parent, &around) != 0)
        return false;
    if (create) {
        const bool made_now = with_signals_blocked([&] {
            if (mkdirat(parent, name, 0777) != 0)
                return false;
            struct stat st;
            if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                folder.identity = identity_of(st);
                folder.parent_handle = parent;
                folder.next_made = made_folders;
                folder.made = true;
                made_folders = &folder;
            }
            return true;
        });
        if (!made_now && errno != EEXIST)
            return false;
    }
    int fd = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool followed = false;
    if (fd < 0 && errno == ENOTDIR) {
        // A link is followed where it was not planted: the user's own.
        struct stat entry;
        if (fstatat(parent, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        if (is_planted(around, entry)) {
            errno = EACCES;
            return false;
        }
        fd = openat(parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        followed = true;
    }
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    if (!followed && is_planted(around, st)) {
        close(fd);
        errno = EACCES;
        return false;
    }
    folder.handle = fd;
    folder.identity = identity_of(st);
    return true;
}

// Opens what the output's name names in its folder, never following a
// link that another user planted in a shared folder: a pipe, terminal or
// device is written directly; a regular file is replaced beside the file
// the links end at, or, where no file may be made there (for permission),
// written in place when it may be and is not the input. A name that names
// nothing yet, or a link to nothing yet, gets a new file where the link
// leads; a member's name is then reserved by an empty file. Returns the fd
// to write, or -1 for an output whose bytes are held.
int open_output_file(output_file &output, bool name_is_input, bool member)
{
    output.target_folder = output.folder;
    output.target = nullptr;
    for (int looks = 0; looks < 100; looks++) {
        const int folder = handle_of(output.target_folder);
        struct stat around, st;
        if (fstat(folder, &around) != 0)
            cannot_create(output, errno);
        int fd;
        if (fstatat(folder, target_of(output), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                cannot_create(output, errno);
            fd = open_new_output(output, member);
        } else if (S_ISLNK(st.st_mode)) {
            if (is_planted(around, st))
                cannot_create(output, EACCES);
            if (looks == 40)
                cannot_create(output, ELOOP);
            fd = follow_link(output, member);
        } else {
            fd = open_existing(output, around, st, name_is_input, member);
        }
        if (fd != LOOK_AGAIN)
            return fd;
    }
    cannot_create(output, EAGAIN);
}

int open_hold_file()
{
    const char *const folder = temporary_folder();
#ifdef O_TMPFILE
    const int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string name = std::string(folder) + "/.varlex-XXXXXX";
    return with_signals_blocked([&] {
        const int made_fd = mkostemp(name.data(), O_CLOEXEC);
        if (made_fd >= 0)
            unlink(name.c_str());
        return made_fd;
    });
}

namespace {

// Writes all the bytes at the offset; false with errno set.
bool write_all_at(int fd, const char *bytes, std::size_t size, std::uint64_t at)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::int64_t WHERE_IT_STANDS = -1;

// Copies `size` bytes of `from` at from_at to `to`, at to_at or where it
// stands; false with errno set.
bool copy_bytes(int from, std::uint64_t from_at, std::uint64_t size, int to, std::int64_t to_at)
{
    static char buffer[64 * 1024];
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, size - done));
        const ssize_t got = pread(from, buffer, want, static_cast<off_t>(from_at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        const auto count = static_cast<std::size_t>(got);
        if (!(to_at == WHERE_IT_STANDS
                  ? write_all(to, buffer, count)
                  : write_all_at(to, buffer, count, static_cast<std::uint64_t>(to_at) + done)))
            return false;
        done += count;
    }
    return true;
}

// The file for the old bytes of an output written in place while it is
// written, registered for removal: one for all of them, made on first use
// and emptied for each, and a new one where an output kept the last.
made_copy *copy_file(int &fd)
{
    static int open_fd = -1;
    if (open_fd >= 0 && copies.back().live) {
        fd = open_fd;
        return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 ? &copies.back() : nullptr;
    }
    copies.emplace_back();
    made_copy &copy = copies.back();
    copy.name = std::string(temporary_folder()) + "/varlex-old-XXXXXX";
    open_fd = with_signals_blocked([&] {
        const int made_fd = mkostemp(copy.name.data(), O_CLOEXEC);
        struct stat st;
        if (made_fd >= 0 && fstat(made_fd, &st) == 0) {
            copy.identity = identity_of(st);
            copy.next = made_copies;
            made_copies = &copy;
        }
        return made_fd;
    });
    fd = open_fd;
    return fd >= 0 ? &copy : nullptr;
}

// Writes the held bytes over the file's old ones, once they are sure to
// fit: the file-size limit allows them and the file system has reserved
// their room. The old bytes are copied first; where writing still fails,
// they are written back, and where even that fails, the copy is kept and
// named in `damaged`.
bool rewrite_in_place(int fd, const struct stat &st, const output_file &output,
                      std::string &damaged)
{
    const auto old_size = static_cast<std::uint64_t>(st.st_size);
    const held_output &bytes = held_outputs[output.held];
    const std::uint64_t new_size = bytes.size;
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        std::max(old_size, new_size) > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
#ifdef __linux__
    if (new_size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(new_size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
#endif
    int copy = -1;
    made_copy *const kept = copy_file(copy);
    if (kept == nullptr || !copy_bytes(fd, 0, old_size, copy, WHERE_IT_STANDS))
        return false;
    if (copy_bytes(held_bytes_fd(), bytes.at, new_size, fd, 0) &&
        ftruncate(fd, static_cast<off_t>(new_size)) == 0)
        return true;
    const int error = errno;
    if (!copy_bytes(copy, 0, old_size, fd, 0) || ftruncate(fd, static_cast<off_t>(old_size)) != 0) {
        // Kept, and named: a later output gets a copy file of its own.
        kept->live = false;
        damaged = kept->name;
    }
    errno = error;
    return false;
}

// A held output gets its bytes: through its folder's handle, only where
// its name still finds the file that was checked.
bool put_held(output_file &output, std::string &damaged)
{
    const held_output &bytes = held_outputs[output.held];
    int fd;
    if (bytes.object >= 0) {
        fd = open(("/proc/self/fd/" + std::to_string(bytes.object)).c_str(),
                  O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        fd = openat(handle_of(output.target_folder), target_of(output),
                    (output.in_place ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || identity_of(st) != output.identity) {
        close(fd);
        errno = EACCES;
        return false;
    }
    const bool written =
        output.in_place ? rewrite_in_place(fd, st, output, damaged)
                        : copy_bytes(held_bytes_fd(), bytes.at, bytes.size, fd, WHERE_IT_STANDS);
    const int error = errno;
    if (close(fd) != 0 || !written) {
        errno = written ? errno : error;
        return false;
    }
    return true;
}

}  // namespace

// A temporary file takes its target's name in one step; a held output gets
// its bytes now.
bool put_file_in_place(output_file &output, std::string &damaged)
{
    if (output.held != NOT_HELD) {
        if (!put_held(output, damaged))
            return false;
    } else if (output.temporary[0] != '\0') {
        const int folder = handle_of(output.target_folder);
        if (renameat(folder, temporary_name(output).c_str(), folder, target_of(output)) != 0)
            return false;
    }
    output.temporary_made = false;
    output.reserved_made = false;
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
    // What stays is in place; the copies of old bytes are no longer needed.
    removing = false;
    for (made_copy *copy = made_copies; copy != nullptr; copy = copy->next)
        if (copy->live.exchange(false))
            remove_entry(AT_FDCWD, copy->name.c_str(), copy->identity, false);
}
