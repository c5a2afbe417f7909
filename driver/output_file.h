// The outputs of a run as the outputs (output.cpp) and each platform's part
// of them (output_posix.cpp, output_windows.cpp) share them: what an output
// is, and what a platform does with one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// An output of the run, and how it is put in place.
struct output_file {
    std::string name;       // as the run names it in messages
    std::string target;     // the file it replaces, where that is not the name (a link's end)
    std::string temporary;  // the new file beside the target; empty when written directly
    bool reserved = false;  // the target is an empty file that this run made to hold its name
    // The target's identity, (device, inode) or (volume, file index), for a
    // run of several outputs.
    std::uint64_t identity[2] = {};
    int direct_fd = -1;   // a member written directly, once every other output is ready
    std::string held;     // its bytes until then
    bool placed = false;  // put in place
};

// The run's outputs: a deque, so that no name moves while a signal handler
// may read it.
extern std::deque<output_file> outputs;

// The file that the output replaces: the file its link ends at, or the name.
inline const std::string &target_of(const output_file &output)
{
    return output.target.empty() ? output.name : output.target;
}

// The file being written, or -1.
int open_output_fd();

// What each platform does. Once, before the first output or folder:
void prepare_outputs();
// Opens the output as create_output and create_member_output say (member),
// or reports why it cannot and ends the run; returns the fd to write, or -1
// for a member whose bytes are held.
int open_output_file(output_file &output, bool name_is_input, bool member);
// A copy of standard output to write, for the output that is standard
// output.
int open_standard_output(const char *name);
// Writes all the bytes, or closes; false with errno set on a failure.
bool write_all(int fd, const char *bytes, std::size_t size);
bool close_file(int fd);
// Around putting the outputs in place, each with put_file_in_place (false
// with errno set on a failure): what could end the run waits from the
// first, and what a failure removes is kept from the last.
void begin_putting_in_place();
bool put_file_in_place(output_file &output);
void end_putting_in_place();
