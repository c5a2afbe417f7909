// varlex: converts DOS text files to and from TI-92 Graph Link text variables.
//
// The direction follows from the input: a file that begins with the Graph
// Link signature is written out as text, anything else becomes a variable.
// This file does the files, the console and the exit status; the conversions
// themselves work on bytes in memory.

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/layout.h"

#ifndef VARLEX_VERSION
#define VARLEX_VERSION "1.0"
#endif

namespace {

// Everything one run works on.
struct run_state {
    conversion_settings settings;
    std::unique_ptr<std::uint8_t[]> input_data;  // input_length bytes, then room to grow
    std::size_t input_length = 0;
    // A large Graph Link file that can be read again is not held whole:
    // input_data keeps its first bytes, enough for the checks, and its text
    // is read again in parts once the output exists.
    bool read_again = false;
    std::uint64_t file_length = 0;
    std::uint16_t last_two = 0;  // the file's last two bytes, low byte first
    const char *input_name = nullptr;
    const char *output_name = nullptr;
    std::FILE *input = nullptr;
    std::FILE *output = nullptr;
};

// How much of the variable's text is decoded before it is written out.
constexpr std::size_t DECODE_CHUNK = 256 * 1024;
// The first read of the input; larger inputs are then sized from the file,
// or read again in parts of READ_PART.
constexpr std::size_t FIRST_READ = 128 * 1024;
constexpr std::size_t READ_PART = 1024 * 1024;
static_assert(FIRST_READ >= CHECKED_PREFIX);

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
    "  /w            - enable word wrapping; line length will be 37 characters in\n"
    "                  TXT-->92T mode, or 78 characters in 92T-->TXT mode\n"
    "  /wNNN         - enable word wrapping, and set line length to NNN characters\n"
    "\n";

constexpr const char *RULE = "\t----------------------------------------------------------------\n";

void print_banner()
{
    std::fputs(RULE, stdout);
    std::fputs("\t       VARLEX " VARLEX_VERSION " - TI-92 Graph Link Text Variable converter\n",
               stdout);
    std::fputs(RULE, stdout);
    std::fputs("\n", stdout);
}

void print_usage()
{
    std::fputs(USAGE, stdout);
}

// Writes a message to standard error. Standard output is flushed first so
// that both read in the order written when they share a terminal or file.
__attribute__((format(printf, 1, 0))) void vreport(const char *format, std::va_list args)
{
    std::fflush(stdout);
    std::vfprintf(stderr, format, args);
}

__attribute__((format(printf, 1, 2))) void warn(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
}

// Reports a fatal error and ends the run with status 1.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fatal(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    vreport(format, args);
    va_end(args);
    std::exit(EXIT_FAILURE);
}

// The errors that several steps of a run can meet.
[[noreturn]] void read_failed()
{
    fatal("\nCan't read input file : %s\n\n", std::strerror(errno));
}

[[noreturn]] void write_failed()
{
    fatal("\nCan't write output file : %s\n\n", std::strerror(errno));
}

[[noreturn]] void no_memory_to_load()
{
    fatal("\nNot enough DPMI memory, to load input file.\n\n");
}

[[noreturn]] void no_memory_to_store()
{
    fatal("\nNot enough DPMI memory, to store output file.\n\n");
}

void warn_invalid(std::string_view reason)
{
    warn("Warning: Invalid TI-92 Graph Link Text File (%.*s)\n", static_cast<int>(reason.size()),
         reason.data());
}

// The input file's length, or 0 when the stream has none (a pipe).
std::size_t input_file_length(std::FILE *input)
{
    const long here = std::ftell(input);
    if (here < 0 || std::fseek(input, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(input);
    if (std::fseek(input, here, SEEK_SET) != 0)
        read_failed();
    return end > here ? static_cast<std::size_t>(end) : 0;
}

// The loaded bytes of the input.
byte_span input_bytes(const run_state &run)
{
    return {run.input_data.get(), run.input_length};
}

// True when the input can be read a second time after the output is
// created: a Graph Link file with a length, which is not the output itself.
bool can_read_again(run_state &run)
{
    if (!is_graph_link_file(input_bytes(run)) || input_file_length(run.input) == 0)
        return false;
    std::error_code error;
    return !std::filesystem::equivalent(run.input_name, run.output_name, error);
}

// Reads the rest of the input to its end, keeping only its length and its
// last two bytes, so that a read error is still reported before the output
// is created.
void skim_input(run_state &run)
{
    auto part = std::make_unique_for_overwrite<std::uint8_t[]>(READ_PART);
    std::uint8_t last[2] = {run.input_data[run.input_length - 2],
                            run.input_data[run.input_length - 1]};
    run.file_length = run.input_length;
    for (;;) {
        const std::size_t got = std::fread(part.get(), 1, READ_PART, run.input);
        if (std::ferror(run.input))
            read_failed();
        if (got >= 2) {
            last[0] = part[got - 2];
            last[1] = part[got - 1];
        } else if (got == 1) {
            last[0] = last[1];
            last[1] = part[0];
        }
        run.file_length += got;
        if (std::feof(run.input))
            break;
    }
    run.last_two = static_cast<std::uint16_t>(last[0] | last[1] << 8);
    run.read_again = true;
}

// Loads the input. A small file takes one read; a larger one is sized from
// the file, and reading always goes on to the end of the stream, so pipes
// and files whose length is unknown load as well. A large Graph Link file
// that can be read again is only read through (skim_input).
void load_input(run_state &run)
{
    std::size_t capacity = FIRST_READ;
    try {
        run.input_data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        for (;;) {
            run.input_length += std::fread(run.input_data.get() + run.input_length, 1,
                                           capacity - run.input_length, run.input);
            if (std::ferror(run.input))
                read_failed();
            if (std::feof(run.input))
                break;
            if (run.input_length == capacity) {
                if (capacity == FIRST_READ && can_read_again(run)) {
                    skim_input(run);
                    return;
                }
                const std::size_t length =
                    capacity == FIRST_READ ? input_file_length(run.input) : 0;
                if (capacity > SIZE_MAX / 2 || length == SIZE_MAX)
                    throw std::bad_alloc();
                capacity = std::max(length + 1, 2 * capacity);
                auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
                std::memcpy(grown.get(), run.input_data.get(), run.input_length);
                run.input_data = std::move(grown);
            }
        }
    } catch (const std::bad_alloc &) {
        no_memory_to_load();
    }
}

void write_output(run_state &run, const void *bytes, std::size_t size)
{
    if (std::fwrite(bytes, 1, size, run.output) != size)
        write_failed();
}

// Pushes what is buffered to the output file, so that a full disk is
// reported before the conversion says it is done.
void flush_output(run_state &run)
{
    if (std::fflush(run.output) != 0)
        write_failed();
}

local_time read_clock()
{
    const std::time_t now = std::time(nullptr);
    const std::tm *t = std::localtime(&now);
    if (t == nullptr)
        return {1, 1, 1970, 0, 0};
    return {t->tm_mon + 1, t->tm_mday, t->tm_year + 1900, t->tm_hour, t->tm_min};
}

// Decodes the whole text as far as stop, writing it out in parts.
void decode_to_output(run_state &run, byte_span text, decode_walk &walk, std::size_t stop,
                      std::vector<char> &out)
{
    while (walk.position < stop) {
        const std::size_t written = decode_variable(
            text, run.settings, walk, std::min(stop, walk.position + DECODE_CHUNK), out);
        write_output(run, out.data(), written);
    }
}

// Reads the text of a file that was only read through again, part by part,
// and decodes it as far as each part allows: a window keeps the bytes that
// the next steps look ahead at, and grows when a run of blanks fills it.
void decode_read_again(run_state &run, std::vector<char> &out)
{
    if (std::fseek(run.input, TEXT_OFFSET, SEEK_SET) != 0)
        read_failed();
    const auto allocate = [](std::size_t n) {
        try {
            return std::make_unique_for_overwrite<std::uint8_t[]>(n);
        } catch (const std::bad_alloc &) {
            no_memory_to_load();
        }
    };
    std::size_t capacity = READ_PART;
    auto window = allocate(capacity);
    std::size_t size = 0;
    bool ended = false;
    decode_walk walk;
    while (!ended) {
        const std::size_t got = std::fread(window.get() + size, 1, capacity - size, run.input);
        if (std::ferror(run.input))
            read_failed();
        const std::size_t zero = find_text_end({window.get() + size, got});
        ended = zero < got || std::feof(run.input);
        size += zero;

        const byte_span text(window.get(), size);
        const std::size_t stop = ended ? size : safe_decode_stop(text, run.settings);
        if (stop <= walk.position && size == capacity) {
            auto grown = allocate(2 * capacity);
            std::memcpy(grown.get(), window.get(), size);
            window = std::move(grown);
            capacity *= 2;
            continue;
        }
        decode_to_output(run, text, walk, stop, out);
        std::memmove(window.get(), window.get() + walk.position, size - walk.position);
        size -= walk.position;
        walk.position = 0;
    }
}

// 92T-->TXT: the checks' warnings, then the text, written in parts.
void convert_to_text(run_state &run)
{
    std::fputs("Converting: 92T --> TXT ...", stdout);
    const byte_span data = input_bytes(run);
    const auto reasons = run.read_again
                             ? validate_variable_file(data, run.file_length, run.last_two)
                             : validate_variable_file(data);
    for (std::string_view reason : reasons)
        warn_invalid(reason);

    const byte_span text = variable_text(data);
    std::vector<char> out;
    try {
        out.resize(
            decode_room(run.read_again ? DECODE_CHUNK : std::min(text.size(), DECODE_CHUNK)));
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    if (run.read_again) {
        decode_read_again(run, out);
    } else {
        decode_walk walk;
        decode_to_output(run, text, walk, text.size(), out);
    }
    flush_output(run);
    std::fputs(" done.\n", stdout);
}

// TXT-->92T: the whole file is built in memory, then written at once.
void convert_to_variable(run_state &run)
{
    std::fputs("Converting: TXT --> 92T ...", stdout);
    encode_result result;
    try {
        result = encode_text(input_bytes(run), run.settings, run.output_name, read_clock());
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    if (result.too_long)
        fatal("\nText too long for a TI-92 Text Variable (at most 65530 bytes).\n\n");
    if (result.zero_byte)
        warn("Warning: zero byte at offset %zu ends the text\n", *result.zero_byte);

    write_output(run, result.file.data(), result.file.size());
    flush_output(run);
    std::fputs("done.\n", stdout);
    std::printf("TI-92 Text Variable is %zu bytes.\n", result.block_length);
}

}  // namespace

int main(int argc, char *argv[])
{
    run_state run;
    print_banner();
    if (argc < 3) {
        print_usage();
        return EXIT_FAILURE;
    }
    run.input_name = argv[1];
    run.output_name = argv[2];

    run.input = std::fopen(run.input_name, "rb");
    if (run.input == nullptr)
        fatal("\nCan't open input file `%s' : %s\n\n", run.input_name, std::strerror(errno));

    for (int i = 3; i < argc; i++) {
        if (!apply_option(argv[i], run.settings)) {
            warn("\nInvalid argument: `%s'\n\n", argv[i]);
            print_usage();
            return EXIT_FAILURE;
        }
    }

    load_input(run);

    run.output = std::fopen(run.output_name, "w+b");
    if (run.output == nullptr)
        fatal("\nCan't create output file `%s' : %s\n\n", run.output_name, std::strerror(errno));
    // The conversions hand over large parts; each goes out in one write.
    std::setvbuf(run.output, nullptr, _IONBF, 0);

    if (is_graph_link_file(input_bytes(run)))
        convert_to_text(run);
    else
        convert_to_variable(run);

    std::fclose(run.input);
    if (std::fclose(run.output) != 0)
        write_failed();
    return EXIT_SUCCESS;
}
