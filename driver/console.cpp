#include "console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE *console = stdout;

constexpr const char *USAGE =
    "\n"
    "VARLEX converts ASCII text files from and to TI-92 Graph Link Text Variables.\n"
    "\n"
    "Its syntax is:\n"
    "\n"
    "VARLEX <input-file> <output-file> [/c] [/w[NNN]]\n"
    "  <input-file>  - ASCII text or Graph Link Text Var; conversion mode will be\n"
    "                  set to 92T-->TXT or TXT-->92T, depending on its contents\n"
    "                  (auto detection)\n"
    "  <output-file> - Graph Link Var or ASCII Text (depends on conversion mode)\n"
    "  /c            - enable ASCII <---> TI-92 character set conversion\n"
    "  /u            - UTF-8 text, with the whole TI-92 character set (overrides /c)\n"
    "  /w            - enable word wrapping; line length will be 37 characters in\n"
    "                  TXT-->92T mode, or 78 characters in 92T-->TXT mode\n"
    "  /wNNN         - enable word wrapping, and set line length to NNN characters\n"
    "  /mMODEL       - calculator model: 92, 89, 92p or v200 (default: by extension)\n"
    "\n";

constexpr const char *RULE = "\t----------------------------------------------------------------\n";

// Standard output is flushed first so that both streams read in the order
// written when they share a terminal or file.
__attribute__((format(printf, 1, 0))) void vreport(const char *format, std::va_list args)
{
    std::fflush(stdout);
    std::vfprintf(stderr, format, args);
}

}  // namespace

void console_to_standard_error()
{
    console = stderr;
}

void print_banner()
{
    std::fputs(RULE, console);
    std::fputs("\t       VARLEX " VARLEX_VERSION " - TI-92 Graph Link Text Variable converter\n",
               console);
    std::fputs(RULE, console);
    std::fputs("\n", console);
}

void print_version()
{
    std::fputs("varlex " VARLEX_VERSION "\n", stdout);
}

void print_usage()
{
    std::fputs(USAGE, console);
}

void progress(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(console, format, args);
    va_end(args);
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

void write_failed()
{
    fatal("\nCan't write output file : %s\n\n", std::strerror(errno));
}

void no_memory_to_load()
{
    fatal("\nNot enough DPMI memory, to load input file.\n\n");
}

void no_memory_to_store()
{
    fatal("\nNot enough DPMI memory, to store output file.\n\n");
}
