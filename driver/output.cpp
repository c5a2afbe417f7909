// The outputs of a run, whatever the platform: which one is being written,
// the bytes held for a member written directly, two members that are one
// file, and the order in which they are put in place.
#include "output.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "console.h"
#include "output_file.h"
#include "session/messages.h"

std::deque<output_file> outputs;

namespace {

int output_fd = -1;        // the file being written, or -1
bool holding = false;      // the output being written keeps its bytes in `held`
const char *writing = "";  // the name of the output being written, for its errors

// Begins the next output of the run.
output_file &next_output(const char *name)
{
    prepare_outputs();
    if (outputs.size() == MAX_OUTPUTS)
        fatal(cannot_create_output_error(name, std::strerror(EMFILE)));
    outputs.push_back({});
    output_file &output = outputs.back();
    output.name = name;
    writing = output.name.c_str();
    return output;
}

}  // namespace

int open_output_fd()
{
    return output_fd;
}

void create_output(const char *name, bool name_is_input, bool name_is_standard_output)
{
    output_file &output = next_output(name);
    holding = false;
    output_fd = name_is_standard_output ? open_standard_output(name)
                                        : open_output_file(output, name_is_input, false);
}

int create_member_output(const char *name)
{
    output_file &output = next_output(name);
    output_fd = open_output_file(output, false, true);
    holding = output_fd < 0;
    for (std::size_t i = 0; i + 1 < outputs.size(); i++)
        if (outputs[i].identity[0] == output.identity[0] &&
            outputs[i].identity[1] == output.identity[1] && output.identity[1] != 0)
            return static_cast<int>(i);
    return -1;
}

void write_output(const void *bytes, std::size_t size)
{
    if (holding) {
        outputs.back().held.append(static_cast<const char *>(bytes), size);
        return;
    }
    if (!write_all(output_fd, static_cast<const char *>(bytes), size))
        write_failed(writing);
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
        write_failed(writing);
}

// The new files replace their old ones first, each in one step, so that a
// signal or SIGKILL leaves the old file or the new one, never a part of
// either; the members written directly follow, once every file is in place.
void finish_output()
{
    if (output_fd >= 0 || holding)
        close_output();
    begin_putting_in_place();
    std::vector<output_file *> in_order;
    for (output_file &output : outputs)
        if (!output.temporary.empty())
            in_order.push_back(&output);
    for (output_file &output : outputs)
        if (output.temporary.empty())
            in_order.push_back(&output);
    for (std::size_t i = 0; i < in_order.size(); i++) {
        if (put_file_in_place(*in_order[i]))
            continue;
        const int error = errno;
        std::vector<std::string> names;
        for (const output_file *output : in_order)
            names.push_back(output->name);
        fatal(put_in_place_error(names, i, std::strerror(error)));
    }
    end_putting_in_place();
}
