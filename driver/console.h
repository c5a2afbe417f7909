// The console: the banner, the usage text, progress, warnings and fatal
// errors. Errors and warnings go to standard error; the rest goes to
// standard output, or to standard error when the output is standard output.
#pragma once

#include <string>

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the
// null device, so that no file the run opens takes its place.
void open_standard_streams();

// True when the standard descriptor was closed as the run started (it is
// the null device now): - does not name it.
bool closed_at_start(int fd);

// Sends what would go to standard output to standard error from now on.
void console_to_standard_error();

// Leaves out the banner, the progress texts and the size line from now on;
// warnings, errors and the usage text still appear.
void console_quiet();

void print_banner();
// "varlex VERSION", to standard output.
void print_version();
void print_usage();

// Writes a progress text (or the size line) to the console.
void progress(const std::string &text);

// Flushes the console. A text that could not be written, now or before,
// is reported on standard error (where that still works) and ends the run
// with status 1.
void check_console();

// Writes warnings (each a line) to standard error, after what the console
// already shows; on a terminal that shows an unfinished progress line, on
// a line of their own.
void warn(const std::string &text);

// Reports an error message, framed by a line end before it and an empty
// line behind, as warn writes.
void report_error(const std::string &message);

// Reports an error message and ends the run with status 1.
[[noreturn]] void fatal(const std::string &message);

// The errors that several steps of a run can meet; errno tells the cause.
[[noreturn]] void read_failed();
[[noreturn]] void write_failed(const char *name);
[[noreturn]] void no_memory_to_store();
