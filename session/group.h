// A Graph Link file's header as both front ends read it: its variables, or
// the error that refuses the whole file before any output is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphlink/encode.h"
#include "graphlink/layout.h"
#include "graphlink/settings.h"

struct file_reading {
    graph_link_header header;  // a single-variable file's one variable included
    std::string error;         // empty when the file may be converted
};

// The header of a file of the model from its first bytes: at least through
// its table of entries, or all of the file where it ends sooner. file_size
// is the whole file's, where it is known; a reader that does not know it
// checks each block's start with past_the_end_error as the file goes by.
//
// A file of more entries than may be read, a calculator backup, a lone
// folder entry, a file whose entry count is not 1 and that ends inside its
// table, and entries that point inside the table, past the file's end, or
// into each other's blocks are refused. A file of one entry (or none) is
// the single variable it holds, whatever its table says, and is refused
// where its type is another of the family's, which has no text form.
file_reading read_file_header(byte_span head, calculator model,
                              std::optional<std::uint64_t> file_size);

// The bytes of a block to read, from its first bytes (its four zeros and
// its size field, as far as they go) and its size in the file: a program's
// or function's, up to the end of its data and checksum, which its size
// field gives, whatever follows it in the file.
std::uint64_t held_block_size(byte_span start, std::uint64_t block_size);

// The variables of a group that a run converts, from its table's entries
// (taken, for a group's table may be long: a caller that keeps it passes a
// copy), in the order their blocks stand in the file, with the warning of
// those it skips (of types that have no text form); or the error that ends
// the run: none to convert, none of the name and folder asked for (none
// asked: any), or several where they would go to one file.
struct group_choice {
    std::vector<variable_entry> variables;
    std::string warnings;
    std::string error;
};
group_choice choose_variables(std::vector<variable_entry> entries,
                              const std::optional<name_field> &name,
                              const std::optional<name_field> &folder, bool to_folder);

// A text file to pack into a group: the variable it becomes, its block's
// size once it is encoded, and where the front end keeps the file.
struct packed_member {
    variable_label label;
    std::uint32_t block_size = 0;
    std::size_t source = 0;
};

// The member a file named file_name (its folders aside) becomes: a variable
// of the kind its suffix names, in the calculator folder, named `name`
// where one is given, else by its name without the suffix; none where that
// would hold a zero byte.
std::optional<packed_member> member_of_file(std::string_view file_name,
                                            const std::optional<name_field> &name,
                                            const name_field &folder, calculator model,
                                            const conversion_settings &settings);

// Puts the members in the group's order: each calculator folder's
// together, folders in the order of their first member, each folder's as
// they came. The first that is an earlier one's variable, with that earlier
// one, as their places in the order; none where all differ.
std::optional<std::pair<std::size_t, std::size_t>>
order_members(std::vector<packed_member> &members);

// A group's header, written for its variables (each with its block's
// size, in the order the blocks follow), or the error that refuses it.
struct packed_header {
    graph_link_header header;  // with each block's offset and the file's length
    std::vector<std::uint8_t> bytes;
    std::string error;
};
packed_header pack_header(graph_link_header group);

// The header of a group of the members, in their order, each with its
// block's size; or the error that refuses it.
packed_header pack_members(const std::vector<packed_member> &members, calculator model,
                           const local_time &now);

// The file a group's variable is written to below a folder, by the file
// name rule: FOLDER/NAME and its kind's suffix.
std::string member_file_name(const variable_entry &variable);

// The first variable whose file name below a folder is an earlier one's,
// with that earlier one, as their places in the list; none where all differ.
std::optional<std::pair<std::size_t, std::size_t>>
same_file_names(const std::vector<variable_entry> &variables);
