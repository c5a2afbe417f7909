// The outputs of a run. A regular file is written to a new temporary file
// beside it, which replaces it only once every output of the run is written
// and closed; until then the old files stay as they were, and a failure, a
// fatal error or a signal removes the temporary files, the names reserved
// and the folders that the run made. Other outputs (a device, a FIFO, a
// pipe, standard output) are written directly. In a sticky, world-writable
// folder, a file, link or folder that belongs neither to the user nor to
// the folder's owner is refused.
#pragma once

#include <cstddef>
#include <string>

// The most outputs that one run writes: a group's variables, and one more.
inline constexpr std::size_t MAX_OUTPUTS = 4097;

// True when the named file is the one standard output writes to.
bool is_standard_output(const char *name);

// Creates the run's one output, as is_standard_output told of the name.
// When no file can be made beside an existing output that is writable (and
// is not the input), the output is written in place. A failure is reported
// and ends the run.
void create_output(const char *name, bool name_is_input, bool name_is_standard_output);

// Creates the next output of a run that writes several (a group's variables
// into a folder), as create_output does, but an output written directly
// (in place, or no regular file) gets its bytes only once every other
// output is ready. Returns the number of an earlier output of the run (0
// for the first) that is the same file, else -1; the run is then to stop.
int create_member_output(const char *name);

// Makes a folder for the run's outputs where none is; a folder that a run
// which fails made is removed again. A failure is reported and ends the run.
void make_output_folder(const std::string &name);

// Writes bytes to the output; a failure is reported and ends the run.
void write_output(const void *bytes, std::size_t size);

// Closes the output; it is put in place with the others when the run
// finishes. The next create_output begins another output.
void close_output();

// Closes the output that is open, if any, and puts every output in place
// of its old file. Where that fails part-way, the error says which outputs
// were replaced and which were left as they were.
void finish_output();
