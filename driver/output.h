// The output file. A regular file is written to a new temporary file beside
// it, which replaces it only once the whole output is written and closed;
// until then the old file stays as it was, and a failure, a fatal error or
// SIGINT, SIGTERM or SIGHUP removes the temporary file. Other outputs (a
// device, a FIFO, a pipe, standard output) are written directly.
#pragma once

#include <cstddef>

// The most outputs that one run writes: a group's variables, and one more.
inline constexpr std::size_t MAX_OUTPUTS = 4097;

// True when the named file is the one standard output writes to.
bool is_standard_output(const char *name);

// Creates the output, as is_standard_output told of the name. When no file
// can be made beside an existing output that is writable (and is not the
// input), the output is written in place. A failure is reported and ends
// the run.
void create_output(const char *name, bool name_is_input, bool name_is_standard_output);

// Writes bytes to the output; a failure is reported and ends the run.
void write_output(const void *bytes, std::size_t size);

// Closes the output; it is put in place with the others when the run
// finishes. The next create_output begins another output.
void close_output();

// Closes the output that is open, if any, and puts every output in place
// of its old file.
void finish_output();
