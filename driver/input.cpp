#include "input.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "wide.h"
#else
#include <sys/stat.h>
#endif

#include "console.h"

input_stream open_input(const char *name)
{
    input_stream input;
#ifdef _WIN32
    input.file = _wfopen(to_wide(name).c_str(), L"rb");
#else
    input.file = std::fopen(name, "rb");
#endif
    if (input.file == nullptr)
        fatal("\nCan't open input file `%s' : %s\n\n", name, std::strerror(errno));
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
    if (std::ferror(input.file))
        read_failed();
    input.ended = got < buffer.size();
    return got;
}

#ifdef _WIN32
bool is_input_file(const input_stream &input, const char *name)
{
    return names_open_file(name, reinterpret_cast<void *>(_get_osfhandle(_fileno(input.file))));
}
#else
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
