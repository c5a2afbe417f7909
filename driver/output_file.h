// The outputs of a run as the outputs (output.cpp) and each platform's part
// of them (output_posix.cpp, output_windows.cpp) share them: the folders the
// outputs stand in, each reached through a handle of the folder above it,
// what an output is, and what a platform does with them. A record holds no
// path, only a name in one of the run's folders, so that a group's many
// outputs take little memory whatever the output folder's name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files.h"
#include "output.h"
#include "records.h"

// A folder of the run's outputs, open for the whole run, so that no name
// below it can be led elsewhere once it has been checked.
struct output_folder {
    // The run's folder it stands in; none for a folder named whole (the
    // part of an output's name before its file name, or the end of a link).
    std::size_t parent = NO_FOLDER;
    // Its name in the parent, or as named: "" is the current folder.
    std::string name;
    std::intptr_t handle = -1;
    file_identity identity;
    bool link_target = false;  // a folder that a link of an output leads to
    // This run made it: removed again on a failure, where it is empty,
    // through its parent's handle.
    std::atomic<bool> made{false};
    std::intptr_t parent_handle = -1;
    output_folder *next_made = nullptr;  // the folder made before it
};

// The bytes of an output that is held (written in place, or no regular
// file): they wait in the run's hold file, at `at`, until every other
// output is in place.
struct held_output {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    int object = -1;  // its open object, where no name reaches it (a pipe)
};

inline constexpr std::uint32_t NOT_HELD = static_cast<std::uint32_t>(-1);

// An output of the run, and how it is put in place: 64 bytes, eight to a
// chunk of the records.
struct output_file {
    std::uint32_t folder = 0;  // the run's folder its name stands in
    // The file it replaces: its own name, or where its link leads.
    std::uint32_t target_folder = 0;
    const char *name = "";         // its name in its folder, kept by kept_name
    const char *target = nullptr;  // the target's name, where a link leads to another
    file_identity identity;        // the target's, or the empty file that reserves its name
    // The new file beside the target, named "." + its name + "." + this
    // suffix; empty when held or written directly.
    char temporary[8] = {};
    std::uint32_t held = NOT_HELD;  // its bytes' record in held_outputs
    int target_handle = -1;         // its target's folder, once it holds something to remove
    bool reserved = false;  // the target is an empty file that this run made to hold its name
    bool in_place = false;  // held for a regular file, whose old bytes the run keeps meanwhile
    bool placed = false;    // put in place
    // What a failure or a signal removes of it: the temporary file, the
    // empty file that reserves its name.
    std::atomic<bool> temporary_made{false};
    std::atomic<bool> reserved_made{false};
    output_file *next_made = nullptr;  // the output registered before it
};

// The run's folders and outputs, none of which moves while a signal
// handler may read it.
extern stable_records<output_folder> output_folders;
extern stable_records<output_file> outputs;
extern stable_records<held_output> held_outputs;

// A name kept for the whole run where it stays, with its terminating zero:
// the outputs' records point at their names.
const char *kept_name(std::string_view name);

// The name of the file an output replaces in its target's folder.
inline const char *target_of(const output_file &output)
{
    return output.target != nullptr ? output.target : output.name;
}

// The name of an output's temporary file.
std::string temporary_name(const output_file &output);

// The name of a folder or an output as messages show it.
std::string folder_shown(std::size_t folder);
std::string output_shown(const output_file &output);

// The file being written, or -1.
int open_output_fd();

// What each platform does. Once, before the first output or folder:
void prepare_outputs();
// Opens the run's folder of that number, its parent (where it has one)
// already open: made where missing when `create` says so. A folder or a
// link to one that another user planted in a shared folder is refused.
// False with errno set on a failure.
bool open_folder(std::size_t folder, bool create);
// Opens the output as create_output and create_member_output say (member),
// or reports why it cannot and ends the run; returns the fd to write, or -1
// for an output whose bytes are held.
int open_output_file(output_file &output, bool name_is_input, bool member);
// Makes the run's hold file, a temporary file that no name reaches; -1
// with errno set.
int open_hold_file();
// The hold file, once made, for put_file_in_place to read held bytes from.
int held_bytes_fd();
// A copy of standard output to write, for the output that is standard
// output.
int open_standard_output(const char *name);
// Writes all the bytes, or closes; false with errno set on a failure.
bool write_all(int fd, const char *bytes, std::size_t size);
bool close_file(int fd);
// Around putting the outputs in place, each with put_file_in_place (false
// with errno set on a failure): what could end the run waits from the
// first, and what a failure removes is kept from the last. A held output
// that could be neither written nor given back its old bytes names the
// run's copy of them in `damaged`.
void begin_putting_in_place();
bool put_file_in_place(output_file &output, std::string &damaged);
void end_putting_in_place();
