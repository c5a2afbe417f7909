// The outputs on Windows: the same promises as elsewhere. Each folder of
// the run is held open without sharing its deletion, so that no folder
// below the output folder can be renamed, removed or replaced while the
// run writes into it; files are reached by name within them, and the
// system's replace call is the last step.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include "console.h"
#include "output.h"
#include "output_file.h"
#include "session/file_names.h"
#include "session/messages.h"
#include "wide.h"

namespace {

volatile std::sig_atomic_t removing = 0;  // what was made is removed on a failure
// Set just before the first replace call: a signal from then on is
// ignored, so that a run it ends always left the old files.
volatile std::sig_atomic_t committing = 0;
// The copies of old bytes that outputs written in place keep meanwhile:
// each is removed once its output is written, and kept where it could not
// be given back.
stable_records<std::string> copies;
stable_records<bool> copies_live;

std::wstring path_of(std::size_t folder, const std::string &name)
{
    return to_wide(output_file_name(folder, name));
}

file_identity identity_of_handle(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (file == INVALID_HANDLE_VALUE || GetFileInformationByHandle(file, &info) == 0)
        return {};
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

file_identity identity_of_path(const std::wstring &path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const file_identity identity = identity_of_handle(file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return identity;
}

// An open file cannot be removed on Windows, nor a folder held open: they
// are closed first. The temporary files and reserved names of the outputs
// not in place go (a reserved name only where it still holds the run's
// empty file), then the folders made, the last first.
void remove_temporaries()
{
    if (!removing)
        return;
    removing = 0;
    if (open_output_fd() >= 0)
        _close(open_output_fd());
    for (output_file &output : outputs) {
        if (output.placed)
            continue;
        if (output.temporary_made.exchange(false))
            _wunlink(path_of(output.target_folder, temporary_name(output)).c_str());
        // Only a file the run made has a folder of the run's: standard
        // output has none.
        if (output.reserved_made.exchange(false)) {
            const std::wstring target = path_of(output.target_folder, target_of(output));
            if (identity_of_path(target) == output.identity)
                _wunlink(target.c_str());
        }
    }
    for (std::size_t i = 0; i < copies.size(); i++)
        if (copies_live[i])
            _wunlink(to_wide(copies[i]).c_str());
    for (output_folder &folder : output_folders)
        if (folder.handle != -1)
            CloseHandle(reinterpret_cast<HANDLE>(folder.handle));
    for (std::size_t i = output_folders.size(); i > 0; i--) {
        output_folder &folder = output_folders[i - 1];
        if (folder.made.exchange(false) &&
            identity_of_path(to_wide(folder_shown(i - 1))) == folder.identity)
            _wrmdir(to_wide(folder_shown(i - 1)).c_str());
    }
}

extern "C" void on_signal(int signal_number)
{
    if (committing) {
        std::signal(signal_number, on_signal);
        return;
    }
    remove_temporaries();
    _exit(128 + signal_number);
}

[[noreturn]] void cannot_create(const output_file &output, int error)
{
    fatal(cannot_create_output_error(output_shown(output), std::strerror(error)));
}

// The names that open a device whatever the folder.
bool is_device(const std::string &name)
{
    return is_device_name(folder_and_name(name).second);
}

// A device, opened for reading too, as the console's buffer wants to be.
// Returns -1 with errno set.
int open_device(const std::wstring &name)
{
    const HANDLE device =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return -1;
    }
    return _open_osfhandle(reinterpret_cast<intptr_t>(device), _O_WRONLY | _O_BINARY);
}

// Six characters for a new file's name, different from run to run.
void new_suffix(char (&suffix)[8])
{
    static unsigned long long seed =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (std::size_t i = 0; i + 1 < sizeof suffix; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
    }
    suffix[sizeof suffix - 1] = '\0';
}

// A new hidden-named file beside the target, created exclusively, that
// replaces the target when the output is finished.
int create_temporary(output_file &output)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        new_suffix(output.temporary);
        const int fd = _wopen(path_of(output.target_folder, temporary_name(output)).c_str(),
                              _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            output.temporary_made = true;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    output.temporary[0] = '\0';
    return -1;
}

void hold(output_file &output)
{
    output.held = static_cast<std::uint32_t>(held_outputs.size());
    held_outputs.emplace_back();
}

// A new file in the temporary folder, that no other run takes: -1 with
// errno set. With `temporary` the system removes it once it is closed.
int new_temporary_file(std::string &name, bool temporary)
{
    wchar_t folder[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0) {
        errno = errno_of_last_error();
        return -1;
    }
    char suffix[8];
    for (int attempt = 0; attempt < 100; attempt++) {
        new_suffix(suffix);
        name = to_utf8(folder) + "varlex-" + suffix;
        const int fd =
            _wopen(to_wide(name).c_str(),
                   _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | (temporary ? _O_TEMPORARY : 0),
                   _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

void prepare_outputs()
{
    static bool first = true;
    if (first) {
        first = false;
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::atexit(remove_temporaries);
    }
    removing = 1;
}

bool open_folder(std::size_t index, bool create)
{
    output_folder &folder = output_folders[index];
    const std::wstring path = to_wide(
        folder.name.empty() && folder.parent == NO_FOLDER ? std::string(".") : folder_shown(index));
    if (create) {
        if (_wmkdir(path.c_str()) == 0)
            folder.made = true;
        else if (errno != EEXIST)
            return false;
    }
    // A folder below the run's is opened as the entry it is, so that no
    // link can be swapped in for it; the folders that outputs are named in
    // are opened as the system finds them.
    const DWORD reparse = folder.parent == NO_FOLDER ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE handle =
        CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | reparse, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        errno = ENOTDIR;
        return false;
    }
    folder.handle = reinterpret_cast<std::intptr_t>(handle);
    folder.identity = identity_of_handle(handle);
    return true;
}

// Opens the output: a device directly, any other name through a new file
// beside it. A member's name that names nothing yet is reserved by an
// empty file, made exclusively, so that two members that name one file
// (the system ignores case) are told apart. Where the folder refuses new
// files, a writable output that is not the input is written in place once
// every other output is ready, as is a member that is a device. Returns
// the fd to write, or -1 for an output whose bytes are held.
int open_output_file(output_file &output, bool name_is_input, bool member)
{
    output.target_folder = output.folder;
    const std::string name = output_file_name(output.folder, output.name);
    const std::wstring target = to_wide(name);
    if (is_device(name)) {
        if (member) {
            hold(output);
            return -1;
        }
        const int fd = open_device(target);
        if (fd < 0)
            cannot_create(output, errno);
        return fd;
    }
    // A folder of that name is met now, not when the outputs are put in
    // place.
    const DWORD found = GetFileAttributesW(target.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0)
        cannot_create(output, EISDIR);
    if (member) {
        const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            output.reserved = true;
            output.reserved_made = true;
            output.identity = identity_of_handle(file);
            CloseHandle(file);
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            cannot_create(output, errno_of_last_error());
        } else {
            output.identity = identity_of_path(target);
        }
    } else {
        output.identity = identity_of_path(target);
    }
    const int fd = create_temporary(output);
    const int error = errno;
    if (fd >= 0)
        return fd;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool writable = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    // Only a folder that refuses new files leads to writing in place; any
    // other failure leaves the old output as it was.
    if (error != EACCES || !writable || name_is_input || output.reserved)
        cannot_create(output, error);
    hold(output);
    output.in_place = true;
    return -1;
}

int open_hold_file()
{
    std::string name;
    return new_temporary_file(name, true);
}

// Writes all the bytes; false with errno set on a failure.
bool write_all(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
        const int n = _write(fd, bytes, chunk);
        if (n <= 0) {
            if (n == 0)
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
    return names_open_file(name, GetStdHandle(STD_OUTPUT_HANDLE));
}

int open_standard_output(const char *name)
{
    const int fd = _dup(1);
    if (fd < 0)
        fatal(cannot_create_output_error(name, std::strerror(errno)));
    _setmode(fd, _O_BINARY);
    return fd;
}

bool close_file(int fd)
{
    return _close(fd) == 0;
}

namespace {

// Copies `size` bytes of `from` at from_at to `to` where it stands; false
// with errno set.
bool copy_bytes(int from, std::uint64_t from_at, std::uint64_t size, int to)
{
    static char buffer[64 * 1024];
    if (_lseeki64(from, static_cast<__int64>(from_at), SEEK_SET) < 0)
        return false;
    for (std::uint64_t done = 0; done < size;) {
        const auto want =
            static_cast<unsigned>(std::min<std::uint64_t>(sizeof buffer, size - done));
        const int got = _read(from, buffer, want);
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!write_all(to, buffer, static_cast<std::size_t>(got)))
            return false;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Writes `size` bytes of `from` at from_at over the file's, from its start,
// and ends the file there.
bool overwrite(int fd, int from, std::uint64_t from_at, std::uint64_t size)
{
    return _lseeki64(fd, 0, SEEK_SET) == 0 && copy_bytes(from, from_at, size, fd) &&
           _chsize_s(fd, static_cast<__int64>(size)) == 0;
}

// Writes the held bytes over the file's old ones, once the file system has
// reserved their room; the old bytes are copied first and written back
// where writing fails, and where even that fails the copy is kept and
// named in `damaged`.
bool rewrite_in_place(int fd, const held_output &bytes, std::string &damaged)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_ALLOCATION_INFO room;
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes.size);
    if (SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room) == 0 &&
        GetLastError() == ERROR_DISK_FULL) {
        errno = ENOSPC;
        return false;
    }
    const __int64 old_size = _filelengthi64(fd);
    std::string name;
    const int copy = new_temporary_file(name, false);
    if (copy < 0)
        return false;
    copies.emplace_back() = name;
    copies_live.emplace_back() = true;
    const auto drop_copy = [&] {
        const int error = errno;
        _close(copy);
        _wunlink(to_wide(name).c_str());
        copies_live.back() = false;
        errno = error;
    };
    if (old_size < 0 || !copy_bytes(fd, 0, static_cast<std::uint64_t>(old_size), copy)) {
        drop_copy();
        return false;
    }
    if (overwrite(fd, held_bytes_fd(), bytes.at, bytes.size)) {
        drop_copy();
        return true;
    }
    const int error = errno;
    if (overwrite(fd, copy, 0, static_cast<std::uint64_t>(old_size))) {
        drop_copy();
    } else {
        _close(copy);
        copies_live.back() = false;
        damaged = name;
    }
    errno = error;
    return false;
}

// A held output gets its bytes, where its name still finds the file that
// was checked.
bool put_held(output_file &output, std::string &damaged)
{
    const held_output &bytes = held_outputs[output.held];
    const std::string name = output_file_name(output.target_folder, target_of(output));
    const int fd = is_device(name) ? open_device(to_wide(name))
                                   : _wopen(to_wide(name).c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0)
        return false;
    if (!is_device(name) &&
        identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != output.identity) {
        _close(fd);
        errno = EACCES;
        return false;
    }
    const bool written = output.in_place ? rewrite_in_place(fd, bytes, damaged)
                                         : copy_bytes(held_bytes_fd(), bytes.at, bytes.size, fd);
    const int error = errno;
    if (_close(fd) != 0 || !written) {
        errno = written ? errno : error;
        return false;
    }
    return true;
}

}  // namespace

// The replace call refuses a read-only file: the attribute is taken off for
// it, and the new file gets it again (put back on the old one if the call
// fails). A held output gets its bytes now.
bool put_file_in_place(output_file &output, std::string &damaged)
{
    if (output.held != NOT_HELD) {
        if (!put_held(output, damaged))
            return false;
        output.reserved_made = false;
        output.placed = true;
        return true;
    }
    if (output.temporary[0] == '\0') {
        output.placed = true;
        return true;
    }
    const std::wstring target = path_of(output.target_folder, target_of(output));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only)
        SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(path_of(output.target_folder, temporary_name(output)).c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING) == 0) {
        errno = errno_of_last_error();
        if (read_only)
            SetFileAttributesW(target.c_str(), attributes);
        return false;
    }
    output.temporary_made = false;
    output.reserved_made = false;
    output.placed = true;
    if (read_only)
        SetFileAttributesW(target.c_str(),
                           GetFileAttributesW(target.c_str()) | FILE_ATTRIBUTE_READONLY);
    return true;
}

// From the first replace call on, a signal waits, so that a run it ends
// always left the old files.
void begin_putting_in_place()
{
    committing = 1;
}

void end_putting_in_place()
{
    removing = 0;
}
