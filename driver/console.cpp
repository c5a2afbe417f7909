#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#endif

#include "session/messages.h"

namespace {

std::FILE *console = stdout;
bool quiet = false;
// True while the last progress text has not ended its line.
bool line_open = false;
// The cause of the first console text that could not be written, or 0.
int console_error = 0;
// The standard descriptors that were closed as the run started.
bool closed[3] = {};

// Remembers the cause of a failed console write (a negative result).
void note(int result)
{
    if (result < 0 && console_error == 0)
        console_error = errno != 0 ? errno : EIO;
}

// True when the console and standard error are one terminal, where a
// message would run on from an unfinished progress line.
bool shares_terminal_with_errors()
{
#ifdef _WIN32
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE shown = console == stderr ? errors : GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    return GetConsoleMode(errors, &mode) != 0 && GetConsoleMode(shown, &mode) != 0;
#else
    struct stat errors, shown;
    return isatty(STDERR_FILENO) && isatty(fileno(console)) && fstat(STDERR_FILENO, &errors) == 0 &&
           fstat(fileno(console), &shown) == 0 && errors.st_rdev == shown.st_rdev;
#endif
}

// Standard output is flushed first so that both streams read in the order
// written when they share a terminal or file.
void report(const std::string &text)
{
    note(std::fflush(stdout));
    if (line_open && !text.empty() && text[0] != '\n' && shares_terminal_with_errors()) {
        note(std::fputs("\n", stderr));
        line_open = false;
    }
    note(std::fputs(text.c_str(), stderr));
}

}  // namespace

void open_standard_streams()
{
#ifndef _WIN32
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        closed[fd] = true;
        if (open("/dev/null", O_RDWR) != fd)
            _exit(EXIT_FAILURE);
    }
#endif
}

bool closed_at_start(int fd)
{
    return fd >= 0 && fd <= 2 && closed[fd];
}

void console_to_standard_error()
{
    console = stderr;
}

void console_quiet()
{
    quiet = true;
}

void print_banner()
{
    if (!quiet)
        note(std::fputs(banner_text(VARLEX_VERSION).c_str(), console));
}

void print_version()
{
    note(std::fputs(version_text(VARLEX_VERSION).c_str(), stdout));
}

void print_usage()
{
    note(std::fputs(usage_text().c_str(), console));
}

void progress(const std::string &text)
{
    if (quiet)
        return;
    note(std::fputs(text.c_str(), console));
    if (!text.empty())
        line_open = text.back() != '\n';
}

void check_console()
{
    note(std::fflush(stdout));
    note(std::fflush(stderr));
    if (console_error != 0)
        fatal(cannot_write_console_error(std::strerror(console_error)));
}

void warn(const std::string &text)
{
    if (!text.empty())
        report(text);
}

void report_error(const std::string &message)
{
    report("\n" + message + "\n\n");
}

void fatal(const std::string &message)
{
    report_error(message);
    std::exit(EXIT_FAILURE);
}

void read_failed()
{
    fatal(cannot_read_input_error(nullptr, std::strerror(errno)));
}

void write_failed(const char *name)
{
    fatal(cannot_write_output_error(name, std::strerror(errno)));
}

void no_memory_to_store()
{
    fatal(NO_MEMORY_ERROR);
}
