// The output on Windows: the same promises as elsewhere, with the system's
// replace call for the last step.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <deque>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include "console.h"
#include "output.h"
#include "output_file.h"
#include "session/messages.h"
#include "wide.h"

namespace {

std::deque<std::wstring> folders_made;
volatile std::sig_atomic_t removing = 0;  // what was made is removed on a failure
// Set just before the first replace call: a signal from then on is
// ignored, so that a run it ends always left the old files.
volatile std::sig_atomic_t committing = 0;

// An open file cannot be removed on Windows: it is closed first. The
// temporary files and reserved names of the outputs not in place go, then
// the folders made, the last first.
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
        if (output.direct_fd >= 0)
            _close(output.direct_fd);
        if (!output.temporary.empty())
            _wunlink(to_wide(output.temporary).c_str());
        if (output.reserved)
            _wunlink(to_wide(target_of(output)).c_str());
    }
    for (auto folder = folders_made.rbegin(); folder != folders_made.rend(); ++folder)
        _wrmdir(folder->c_str());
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

namespace {

[[noreturn]] void cannot_create(const std::string &name, int error)
{
    fatal(cannot_create_output_error(name, std::strerror(error)));
}

// The identity of the file the handle has open; false where it cannot be
// told.
bool identify(HANDLE file, output_file &output)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (file == INVALID_HANDLE_VALUE || GetFileInformationByHandle(file, &info) == 0)
        return false;
    output.identity[0] = info.dwVolumeSerialNumber;
    output.identity[1] = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

// The names that open a device whatever the folder: NUL, CON, PRN, AUX,
// COM1 to COM9 and LPT1 to LPT9, in any case and with any extension, and
// the console's own CONOUT$.
bool is_device_name(const std::wstring &name)
{
    const std::size_t slash = name.find_last_of(L"/\\:");
    std::wstring base = name.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base.resize(std::min(base.size(), base.find(L'.')));
    for (wchar_t &c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    if (base == L"NUL" || base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"CONOUT$")
        return true;
    return base.size() == 4 &&
           (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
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

// A new hidden-named file beside the target, created exclusively, that
// replaces the target when the output is finished.
int create_temporary(output_file &output)
{
    const std::wstring target = to_wide(target_of(output));
    const std::size_t slash = target.find_last_of(L"/\\:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    const std::wstring base = target.substr(folder.size()).substr(0, 200);
    unsigned long long seed =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::wstring name = folder + L"." + base + L".";
        for (int i = 0; i < 6; i++, seed = seed * 6364136223846793005ull + 1442695040888963407ull)
            name += L"abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> 33) % 36];
        const int fd =
            _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            output.temporary = to_utf8(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Opens the output: a device directly, any other name through a new file
// beside it. A member's name that names nothing yet is reserved by an
// empty file, made exclusively, so that two members that name one file
// (the system ignores case) are told apart. Where the folder refuses new
// files, a writable output that is not the input is written in place: at
// once for the run's one output, once every other output is ready for a
// member. Returns the fd to write, or -1 for a member whose bytes are held.
}  // namespace

int open_output_file(output_file &output, bool name_is_input, bool member)
{
    const std::wstring target = to_wide(output.name);
    if (is_device_name(target)) {
        const int fd = open_device(target);
        if (fd < 0)
            cannot_create(output.name, errno);
        output.direct_fd = member ? fd : -1;
        return member ? -1 : fd;
    }
    // A folder of that name is met now, not when the outputs are put in
    // place.
    const DWORD found = GetFileAttributesW(target.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0)
        cannot_create(output.name, EISDIR);
    if (member) {
        const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            output.reserved = true;
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            cannot_create(output.name, errno_of_last_error());
        }
        const HANDLE existing =
            file != INVALID_HANDLE_VALUE
                ? file
                : CreateFileW(target.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        identify(existing, output);
        if (existing != INVALID_HANDLE_VALUE)
            CloseHandle(existing);
    }
    int fd = create_temporary(output);
    const int error = errno;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool writable = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    // Only a folder that refuses new files leads to writing in place; any
    // other failure leaves the old output as it was.
    if (fd < 0 && error == EACCES && writable && !name_is_input && !output.reserved) {
        fd = _wopen(target.c_str(),
                    member ? _O_WRONLY | _O_BINARY : _O_WRONLY | _O_TRUNC | _O_BINARY);
        if (fd >= 0 && member) {
            output.direct_fd = fd;
            return -1;
        }
    } else {
        errno = error;
    }
    if (fd < 0)
        cannot_create(output.name, errno);
    return fd;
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
        cannot_create(name, errno);
    _setmode(fd, _O_BINARY);
    return fd;
}

void make_output_folder(const std::string &name)
{
    prepare_outputs();
    const std::wstring folder = to_wide(name);
    if (_wmkdir(folder.c_str()) == 0) {
        folders_made.push_back(folder);
        return;
    }
    const int error = errno;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (error != EEXIST || attributes == INVALID_FILE_ATTRIBUTES)
        cannot_create(name, error);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        cannot_create(name, ENOTDIR);
}

bool close_file(int fd)
{
    return _close(fd) == 0;
}

// The replace call refuses a read-only file: the attribute is taken off for
// it, and the new file gets it again (put back on the old one if the call
// fails). A member written directly gets its bytes now.
bool put_file_in_place(output_file &output)
{
    if (output.direct_fd >= 0) {
        const int fd = output.direct_fd;
        output.direct_fd = -1;
        const bool written = (_chsize_s(fd, 0) == 0 || errno == EBADF || errno == EINVAL) &&
                             write_all(fd, output.held.data(), output.held.size());
        const int error = errno;
        if (_close(fd) != 0 || !written) {
            errno = written ? errno : error;
            return false;
        }
        output.placed = true;
        return true;
    }
    if (output.temporary.empty())
        return true;
    const std::wstring target = to_wide(target_of(output));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only)
        SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(to_wide(output.temporary).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ==
        0) {
        errno = errno_of_last_error();
        if (read_only)
            SetFileAttributesW(target.c_str(), attributes);
        return false;
    }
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
