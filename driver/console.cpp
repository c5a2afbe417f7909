#include "console.h"

#include <cerrno>
#include <cstdarg>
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

constexpr const char *USAGE =
    "\n"
    "VARLEX converts ASCII text files from and to TI-92 Graph Link Text Variables.\n"
    "\n"
    "Its syntax is:\n"
    "\n"
    "VARLEX <input-file> <output-file> [/c] [/u] [/w[NNN]] [/mMODEL] [/nNAME]\n"
    "       [/fFOLDER] [/l] [/q]\n"
    "  <input-file>  - ASCII text or Graph Link Text Var; conversion mode will be\n"
    "                  set to 92T-->TXT or TXT-->92T, depending on its contents\n"
    "                  (auto detection); - reads standard input\n"
    "  <output-file> - Graph Link Var or ASCII Text (depends on conversion mode);\n"
    "                  - writes standard output\n"
    "  /c            - enable ASCII <---> TI-92 character set conversion\n"
    "  /u            - UTF-8 text, with the whole TI-92 character set (overrides /c)\n"
    "  /w            - enable word wrapping; line length will be 37 characters in\n"
    "                  TXT-->92T mode, or 78 characters in 92T-->TXT mode\n"
    "  /wNNN         - enable word wrapping, and set line length to NNN characters\n"
    "                  (1 to 1000)\n"
    "  /mMODEL       - calculator model: 92, 89, 92p or v200 (default: by extension)\n"
    "  /nNAME        - variable name, 1 to 8 characters (default: the output's name)\n"
    "  /fFOLDER      - folder of the variable, 1 to 8 characters (default: main)\n"
    "  /l            - line marks: each line begins with its mark (blank, C, P or\n"
    "                  form feed)\n"
    "  /q            - quiet: only warnings and errors\n"
    "\n";

constexpr const char *RULE = "\t----------------------------------------------------------------\n";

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
__attribute__((format(printf, 1, 0))) void vreport(const char *format, std::va_list args)
{
    note(std::fflush(stdout));
    if (line_open && format[0] != '\n' && shares_terminal_with_errors()) {
        note(std::fputs("\n", stderr));
        line_open = false;
    }
    note(std::vfprintf(stderr, format, args));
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
    if (quiet)
        return;
    note(std::fputs(RULE, console));
    note(std::fputs("\t       VARLEX " VARLEX_VERSION
                    " - TI-92 Graph Link Text Variable converter\n",
                    console));
    note(std::fputs(RULE, console));
    note(std::fputs("\n", console));
}

void print_version()
{
    note(std::fputs("varlex " VARLEX_VERSION "\n", stdout));
}

void print_usage()
{
    note(std::fputs(USAGE, console));
}

void progress(const char *format, ...)
{
    if (quiet)
        return;
    std::va_list args;
    va_start(args, format);
    const int written = std::vfprintf(console, format, args);
    va_end(args);
    note(written);
    const std::size_t length = std::strlen(format);
    if (length > 0)
        line_open = format[length - 1] != '\n';
}

void check_console()
{
    note(std::fflush(stdout));
    note(std::fflush(stderr));
    if (console_error != 0)
        fatal("\nCan't write to the console : %s\n\n", std::strerror(console_error));
}

void warn(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
}

void fatal(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
    std::exit(EXIT_FAILURE);
}

void read_failed()
{
    fatal("\nCan't read input file : %s\n\n", std::strerror(errno));
}

void write_failed(const char *name)
{
    const int error = errno;
    fatal("\nCan't write output file `%s' : %s\n\n", shown(name).c_str(), std::strerror(error));
}

void no_memory_to_load()
{
    fatal("\nNot enough DPMI memory, to load input file.\n\n");
}

void no_memory_to_store()
{
    fatal("\nNot enough DPMI memory, to store output file.\n\n");
}
