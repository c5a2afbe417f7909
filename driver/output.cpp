// The outputs of a run, whatever the platform: the folders they stand in,
// which one is being written, the bytes held for an output written last,
// two members that are one file, and the order in which they are put in
// place.
#include "output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console.h"
#include "output_file.h"
#include "session/messages.h"

stable_records<output_folder> output_folders;
stable_records<output_file> outputs;
stable_records<held_output> held_outputs;

namespace {

// The chunks that keep the outputs' names: a name is never cut between two,
// and no chunk moves.
constexpr std::size_t NAME_CHUNK = 4096;
stable_records<std::array<char, NAME_CHUNK>, 1> name_chunks;
std::size_t chunk_used = NAME_CHUNK;

int output_fd = -1;  // the file being written, or -1
// The name of a run's one output as typed, which messages show.
std::string single_output;
bool holding = false;  // the output being written keeps its bytes in the hold file
int hold_fd = -1;
std::uint64_t hold_size = 0;  // bytes in the hold file

// Joins a folder's name and a name in it.
std::string joined(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    return is_separator(folder.back()) ? folder + name : folder + "/" + name;
}

// Adds a folder to the run's and opens it; a failure is reported as one of
// the output named `shown`, or of the folder itself where that is empty.
std::size_t add_folder(std::size_t parent, const std::string &name, bool create,
                       const std::string &shown = "")
{
    prepare_outputs();
    output_folders.emplace_back();
    output_folder &folder = output_folders.back();
    folder.parent = parent;
    folder.name = name;
    const std::size_t index = output_folders.size() - 1;
    if (!open_folder(index, create)) {
        const int error = errno;
        fatal(cannot_create_output_error(shown.empty() ? folder_shown(index) : shown,
                                         std::strerror(error)));
    }
    return index;
}

// Begins the next output of the run, named `name` in the folder.
output_file &next_output(std::size_t folder, const std::string &name)
{
    prepare_outputs();
    if (outputs.size() == MAX_OUTPUTS)
        fatal(cannot_create_output_error(output_file_name(folder, name), std::strerror(EMFILE)));
    outputs.emplace_back();
    output_file &output = outputs.back();
    output.folder = static_cast<std::uint32_t>(folder);
    output.name = kept_name(name);
    return output;
}

// Opens the output just begun: its fd, or its bytes held from now on.
void open_next(output_file &output, bool name_is_input, bool member)
{
    output_fd = open_output_file(output, name_is_input, member);
    holding = output.held != NOT_HELD;
    if (holding)
        held_outputs[output.held].at = hold_size;
}

}  // namespace

const char *kept_name(std::string_view name)
{
    // A file name is at most a few hundred bytes; a longer one is cut.
    const std::size_t size = std::min(name.size(), NAME_CHUNK - 1);
    if (chunk_used + size + 1 > NAME_CHUNK) {
        name_chunks.emplace_back();
        chunk_used = 0;
    }
    char *const kept = name_chunks.back().data() + chunk_used;
    std::copy_n(name.data(), size, kept);
    kept[size] = '\0';
    chunk_used += size + 1;
    return kept;
}

std::string folder_shown(std::size_t folder)
{
    const output_folder &f = output_folders[folder];
    return f.parent == NO_FOLDER ? f.name : joined(folder_shown(f.parent), f.name);
}

std::string output_shown(const output_file &output)
{
    return single_output.empty() ? joined(folder_shown(output.folder), output.name) : single_output;
}

std::string temporary_name(const output_file &output)
{
    std::string name = ".";
    name.append(std::string_view(target_of(output)).substr(0, 200));
    name += '.';
    name += output.temporary;
    return name;
}

std::string output_folder_name(std::size_t folder)
{
    return folder_shown(folder);
}

std::string output_file_name(std::size_t folder, const std::string &name)
{
    return joined(folder_shown(folder), name);
}

int open_output_fd()
{
    return output_fd;
}

void create_output(const char *name, bool name_is_input, bool name_is_standard_output)
{
    single_output = name;
    if (name_is_standard_output) {
        next_output(0, name);
        holding = false;
        output_fd = open_standard_output(name);
        return;
    }
    const auto [folder, file_name] = folder_and_name(name);
    const std::size_t where = add_folder(NO_FOLDER, folder, false, name);
    open_next(next_output(where, file_name), name_is_input, false);
}

std::size_t open_output_folder(const std::string &name)
{
    std::string whole = name;
    while (whole.size() > 1 && is_separator(whole.back()))
        whole.pop_back();
    const auto [parent, last] = folder_and_name(whole);
    if (last.empty())
        return add_folder(NO_FOLDER, whole, false);  // a root
    return add_folder(add_folder(NO_FOLDER, parent, false, whole), last, true);
}

std::size_t open_output_subfolder(std::size_t parent, const std::string &name)
{
    return add_folder(parent, name, true);
}

void create_output_in(std::size_t folder, const std::string &name, bool name_is_input)
{
    open_next(next_output(folder, name), name_is_input, false);
}

int create_member_output(std::size_t folder, const std::string &name)
{
    output_file &output = next_output(folder, name);
    open_next(output, false, true);
    for (std::size_t i = 0; i + 1 < outputs.size(); i++)
        if (outputs[i].identity == output.identity && output.identity.known())
            return static_cast<int>(i);
    return -1;
}

output_place last_output_place()
{
    const output_file &output = outputs.back();
    output_place place;
    place.folder = output_folders[output.target_folder].identity;
    if (!output.reserved)
        place.file = output.identity;
    return place;
}

void write_output(const void *bytes, std::size_t size)
{
    if (holding) {
        if (hold_fd < 0)
            hold_fd = open_hold_file();
        if (hold_fd < 0 || !write_all(hold_fd, static_cast<const char *>(bytes), size))
            write_failed(output_shown(outputs.back()).c_str());
        hold_size += size;
        held_outputs[outputs.back().held].size += size;
        return;
    }
    if (!write_all(output_fd, static_cast<const char *>(bytes), size))
        write_failed(output_shown(outputs.back()).c_str());
}

void close_output()
{
    const int fd = output_fd;
    output_fd = -1;
    if (holding) {
        holding = false;
        return;
    }
    if (!close_file(fd))
        write_failed(output_shown(outputs.back()).c_str());
}

// The new files replace their old ones first, each in one step, so that a
// signal or SIGKILL leaves the old file or the new one, never a part of
// either; the held outputs follow, once every file is in place.
void finish_output()
{
    if (output_fd >= 0 || holding)
        close_output();
    begin_putting_in_place();
    std::vector<output_file *> in_order;
    for (output_file &output : outputs)
        if (output.held == NOT_HELD)
            in_order.push_back(&output);
    for (output_file &output : outputs)
        if (output.held != NOT_HELD)
            in_order.push_back(&output);
    for (std::size_t i = 0; i < in_order.size(); i++) {
        std::string damaged;
        if (put_file_in_place(*in_order[i], damaged))
            continue;
        const int error = errno;
        std::vector<std::string> names;
        for (const output_file *output : in_order)
            names.push_back(output_shown(*output));
        fatal(put_in_place_error(names, i, std::strerror(error), damaged));
    }
    end_putting_in_place();
}

int held_bytes_fd()
{
    return hold_fd;
}
