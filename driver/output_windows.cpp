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
#include "session/messages.h"
#include "wide.h"

namespace {

// An output of the run, and how it is put in place.
struct output_file {
    std::string name;        // as the run names it in messages
    std::wstring target;     // the file it replaces
    std::wstring temporary;  // the new file beside the target; empty when written directly
    bool reserved = false;   // the target is an empty file that this run made to hold its name
    // The target's identity (volume and file index), for a run of several
    // outputs.
    unsigned long long volume = 0, index = 0;
    int direct_fd = -1;  // a member written directly, once every other output is ready
    std::string held;    // its bytes until then
    bool placed = false;
};

// A deque, so that no name moves while the signal handler may read it.
std::deque<output_file> outputs;
std::deque<std::wstring> folders_made;
int output_fd = -1;                       // the file being written, or -1
bool holding = false;                     // the output being written keeps its bytes in `held`
const char *writing = "";                 // the name of the output being written, for its errors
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
    if (output_fd >= 0)
        _close(output_fd);
    for (output_file &output : outputs) {
        if (output.placed)
            continue;
        if (output.direct_fd >= 0)
            _close(output.direct_fd);
        if (!output.temporary.empty())
            _wunlink(output.temporary.c_str());
        if (output.reserved)
            _wunlink(output.target.c_str());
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

// Once, before the first output or folder is made.
void prepare()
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
    output.volume = info.dwVolumeSerialNumber;
    output.index = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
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
    const std::wstring &target = output.target;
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
            output.temporary = name;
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
int open_output(output_file &output, bool name_is_input, bool member)
{
    output.target = to_wide(output.name);
    if (is_device_name(output.target)) {
        const int fd = open_device(output.target);
        if (fd < 0)
            cannot_create(output.name, errno);
        output.direct_fd = member ? fd : -1;
        return member ? -1 : fd;
    }
    // A folder of that name is met now, not when the outputs are put in
    // place.
    const DWORD found = GetFileAttributesW(output.target.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0)
        cannot_create(output.name, EISDIR);
    if (member) {
        const HANDLE file = CreateFileW(output.target.c_str(), GENERIC_WRITE,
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
                : CreateFileW(output.target.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        identify(existing, output);
        if (existing != INVALID_HANDLE_VALUE)
            CloseHandle(existing);
    }
    int fd = create_temporary(output);
    const int error = errno;
    const DWORD attributes = GetFileAttributesW(output.target.c_str());
    const bool writable = attributes != INVALID_FILE_ATTRIBUTES &&
                          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
    // Only a folder that refuses new files leads to writing in place; any
    // other failure leaves the old output as it was.
    if (fd < 0 && error == EACCES && writable && !name_is_input && !output.reserved) {
        fd = _wopen(output.target.c_str(),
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

}  // namespace

bool is_standard_output(const char *name)
{
    return names_open_file(name, GetStdHandle(STD_OUTPUT_HANDLE));
}

void create_output(const char *name, bool name_is_input, bool name_is_standard_output)
{
    prepare();
    outputs.push_back({});
    output_file &output = outputs.back();
    output.name = name;
    writing = output.name.c_str();
    holding = false;
    if (!name_is_standard_output) {
        output_fd = open_output(output, name_is_input, false);
        return;
    }
    output_fd = _dup(1);
    if (output_fd < 0)
        cannot_create(name, errno);
    _setmode(output_fd, _O_BINARY);
}

int create_member_output(const char *name)
{
    prepare();
    if (outputs.size() == MAX_OUTPUTS)
        cannot_create(name, EMFILE);
    outputs.push_back({});
    output_file &output = outputs.back();
    output.name = name;
    writing = output.name.c_str();
    output_fd = open_output(output, false, true);
    holding = output_fd < 0;
    for (std::size_t i = 0; i + 1 < outputs.size(); i++)
        if (outputs[i].volume == output.volume && outputs[i].index == output.index &&
            output.index != 0)
            return static_cast<int>(i);
    return -1;
}

void make_output_folder(const std::string &name)
{
    prepare();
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

void write_output(const void *bytes, std::size_t size)
{
    if (holding) {
        outputs.back().held.append(static_cast<const char *>(bytes), size);
        return;
    }
    if (!write_all(output_fd, static_cast<const char *>(bytes), size))
        write_failed(writing);
}

void close_output()
{
    const int fd = output_fd;
    output_fd = -1;
    if (holding) {
        holding = false;
        return;
    }
    if (_close(fd) != 0)
        write_failed(writing);
}

namespace {

// The replace call refuses a read-only file: the attribute is taken off for
// it, and the new file gets it again (put back on the old one if the call
// fails). A member written directly gets its bytes now.
bool put_in_place(output_file &output)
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
    const DWORD attributes = GetFileAttributesW(output.target.c_str());
    const bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (read_only)
        SetFileAttributesW(output.target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(output.temporary.c_str(), output.target.c_str(), MOVEFILE_REPLACE_EXISTING) ==
        0) {
        errno = errno_of_last_error();
        if (read_only)
            SetFileAttributesW(output.target.c_str(), attributes);
        return false;
    }
    output.placed = true;
    if (read_only)
        SetFileAttributesW(output.target.c_str(),
                           GetFileAttributesW(output.target.c_str()) | FILE_ATTRIBUTE_READONLY);
    return true;
}

}  // namespace

// Each new file replaces its old one in one call, so that an interrupted
// run leaves the old file or the new one, never a part of either; the
// members written directly follow, once every file is in place.
void finish_output()
{
    if (output_fd >= 0 || holding)
        close_output();
    committing = 1;
    std::vector<output_file *> in_order;
    for (output_file &output : outputs)
        if (!output.temporary.empty())
            in_order.push_back(&output);
    for (output_file &output : outputs)
        if (output.temporary.empty())
            in_order.push_back(&output);
    for (std::size_t i = 0; i < in_order.size(); i++) {
        if (put_in_place(*in_order[i]))
            continue;
        const int error = errno;
        std::vector<std::string> names;
        for (const output_file *output : in_order)
            names.push_back(output->name);
        fatal(put_in_place_error(names, i, std::strerror(error)));
    }
    removing = 0;
}
