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
#include <windows.h>

#include "console.h"
#include "output.h"
#include "wide.h"

namespace {

int output_fd = -1;  // the output being written, or -1

// A temporary file and the file it replaces once the run is complete.
struct replacement {
    std::wstring temporary;
    std::wstring target;
};
// A deque, so that no name moves while the signal handler may read it.
std::deque<replacement> replacements;
volatile std::sig_atomic_t to_remove_count = 0;
// Set just before the first replace call: a signal from then on is
// ignored, so that a run it ends always left the old files.
volatile std::sig_atomic_t committing = 0;

// An open file cannot be removed on Windows: it is closed first.
void remove_temporaries()
{
    if (output_fd >= 0 && to_remove_count > 0)
        _close(output_fd);
    for (std::sig_atomic_t i = 0; i < to_remove_count; i++)
        _wunlink(replacements[static_cast<std::size_t>(i)].temporary.c_str());
    to_remove_count = 0;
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
int create_temporary(const std::wstring &target)
{
    if (replacements.size() == MAX_OUTPUTS) {
        errno = EMFILE;
        return -1;
    }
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
            replacements.push_back({name, target});
            to_remove_count = to_remove_count + 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

}  // namespace

bool is_standard_output(const char *name)
{
    return names_open_file(name, GetStdHandle(STD_OUTPUT_HANDLE));
}

void create_output(const char *name, bool name_is_input, bool name_is_standard_output)
{
    static bool first = true;
    if (first) {
        first = false;
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
        std::atexit(remove_temporaries);
    }
    const std::wstring target = to_wide(name);
    if (name_is_standard_output) {
        output_fd = _dup(1);
        if (output_fd >= 0)
            _setmode(output_fd, _O_BINARY);
    } else if (is_device_name(target)) {
        output_fd = open_device(target);
    } else {
        output_fd = create_temporary(target);
        const int error = errno;
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const bool writable =
            attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
        // Only a folder that refuses new files leads to writing in place;
        // any other failure leaves the old output as it was.
        if (output_fd < 0 && error == EACCES && writable && !name_is_input)
            output_fd = _wopen(target.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
        else
            errno = error;
    }
    if (output_fd < 0)
        fatal("\nCan't create output file `%s' : %s\n\n", name, std::strerror(errno));
}

void write_output(const void *bytes, std::size_t size)
{
    const auto *next = static_cast<const char *>(bytes);
    while (size > 0) {
        const unsigned chunk = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
        const int n = _write(output_fd, next, chunk);
        if (n <= 0)
            write_failed();
        next += n;
        size -= static_cast<std::size_t>(n);
    }
}

void close_output()
{
    const int closed = _close(output_fd);
    output_fd = -1;
    if (closed != 0)
        write_failed();
}

namespace {

// The replace call refuses a read-only file: the attribute is taken off for
// it, and the new file gets it again (put back on the old one if the call
// fails).
void replace(const replacement &r)
{
    const DWORD attributes = GetFileAttributesW(r.target.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only)
        SetFileAttributesW(r.target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(r.temporary.c_str(), r.target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        errno = errno_of_last_error();
        if (read_only)
            SetFileAttributesW(r.target.c_str(), attributes);
        write_failed();
    }
    if (read_only)
        SetFileAttributesW(r.target.c_str(),
                           GetFileAttributesW(r.target.c_str()) | FILE_ATTRIBUTE_READONLY);
}

}  // namespace

// Each new file replaces its old one in one call, so that an interrupted
// run leaves the old file or the new one, never a part of either. After a
// failure the files already in place stay; the rest are removed.
void finish_output()
{
    if (output_fd >= 0)
        close_output();
    committing = 1;
    for (const replacement &r : replacements)
        replace(r);
    to_remove_count = 0;
}
