/*
 * Checks the header of a group file, picks the variables to convert from it, and in the other
 * direction orders text members and lays out a new group's header. Reading starts at
 * read_file_header, whose entries choose_variables then narrows down. Packing runs from
 * member_of_file through order_members to pack_members, which hands its list to pack_header; each
 * member's block size must be filled in before that. Refusals come back as text in the result's
 * error field, so a caller looks there before it uses the rest. No state is kept between calls.
 */
#include "group.h"

#include <algorithm>
#include <tuple>

#include "file_names.h"
#include "messages.h"

namespace {

// The checks of a group's entries, in table order: each block begins behind
// the table and before the file's end; then no block runs into the next.
std::string entries_error(const graph_link_header &header, std::size_t table_end,
                          std::optional<std::uint64_t> file_size)
{
    for (const variable_entry &variable : header.variables) {
        // The table's end is itself a valid start: with a table that ends at byte 100, offset 99
        // is refused and 100 passes.
        if (variable.block_offset < table_end)
            return OVERLAPS_HEADER_ERROR;
        // An offset equal to the size is refused too, since not one byte of the block would be
        // there. Only the start is tested; without a file_size the test is left to the caller.
        if (file_size && variable.block_offset >= *file_size)
            return past_the_end_error(variable);
    }
    // Blocks in order of their offsets (and of the table where two share
    // one): a block shares bytes with the next where the next begins
    // before it ends, or where both begin at one byte.
    std::vector<const variable_entry *> by_offset;
    by_offset.reserve(header.variables.size());
    for (const variable_entry &variable : header.variables)
        by_offset.push_back(&variable);
    // Comparing neighbours is enough after this sort: if a block runs into a later one, it also
    // runs into the one right behind it, which begins no later.
    std::stable_sort(by_offset.begin(), by_offset.end(),
                     [](const variable_entry *a, const variable_entry *b) {
                         return a->block_offset < b->block_offset;
                     });
    for (std::size_t i = 1; i < by_offset.size(); i++) {
        const variable_entry &before = *by_offset[i - 1];
        // The end is summed in 64 bits, for a 32-bit sum could wrap round to a small number. A
        // block at 200 of size 50 lets the next begin at 250; an empty one counts as one byte, so
        // two at 200 compare 200 < 201 and are refused.
        if (by_offset[i]->block_offset <
            std::uint64_t{before.block_offset} + std::max<std::uint32_t>(before.block_size, 1))
            return OVERLAP_ERROR;
    }
    return "";
}

}  // namespace

// The refusals run from what the first bytes tell to what the parsed table tells, and the first
// that applies ends the reading.
file_reading read_file_header(byte_span head, calculator model,
                              std::optional<std::uint64_t> file_size)
{
    file_reading reading;
    const std::size_t entries = stored_entry_count(head);
    // The count comes from the file, so it is bounded before it sizes the table or the copy below.
    if (entries > MAX_ENTRIES) {
        reading.error = too_many_entries_error(entries);
        return reading;
    }
    if (is_backup(head)) {
        reading.error = BACKUP_ERROR;
        return reading;
    }
    const std::size_t table_end = header_size(entries);
    if (entries > 1 && head.size() < table_end) {
        reading.error = ends_inside_table_error(entries);
        return reading;
    }
    // A single-variable file's fields are read where they stand, as far as
    // the file holds them (a count cut short included).
    std::vector<std::uint8_t> whole(head.begin(), head.end());
    // Zeros fill a short file up to a table of one entry, so that read_header has all the bytes it
    // parses. With two or more entries head already reaches the table's end, and nothing is added.
    whole.resize(std::max(whole.size(), header_size(std::max<std::size_t>(entries, 1))));
    // Stored counts of 0 and 1, or half a count, thus reach read_header as the same two bytes.
    if (entries <= 1)
        std::fill_n(whole.begin() + VARIABLE_COUNT_OFFSET, 2, 0);
    reading.header = read_header(whole, model);
    if (!reading.header.group) {
        const variable_entry &variable = reading.header.variables.front();
        // Null for a type without a kind, hence the test before it is used. The last branch also
        // asks that head reach the type byte, for a zero from the padding is no type the file
        // gave.
        const kind_model *const kind = kind_of_type(variable.type);
        if (variable.type == FOLDER_TYPE)
            reading.error = NO_TEXT_ERROR;
        else if (kind != nullptr && !kind->unreadable.empty())
            reading.error = unreadable_kind_error(variable, *kind);
        else if (const std::string_view type = other_type_name(variable.type);
                 !type.empty() && head.size() > ENTRIES_OFFSET + ENTRY_TYPE_AT)
            reading.error = no_text_form_error(variable, type);
        // A lone variable ends here, with or without an error: the block checks below, and
        // file_size with them, are for groups.
        return reading;
    }
    reading.error = entries_error(reading.header, table_end, file_size);
    return reading;
}

std::uint64_t held_block_size(byte_span start, std::uint64_t block_size)
{
    constexpr std::size_t SIZE_FIELD_AT = BLOCK_OFFSET - SINGLE_BLOCK_OFFSET;
    // Without both bytes of the size field there is no data size to add up, so no more is claimed
    // than start holds.
    if (start.size() < SIZE_FIELD_AT + SIZE_FIELD_SIZE)
        return std::min<std::uint64_t>(block_size, start.size());
    // High byte first: the bytes 01 2C give 0x012C, a data size of 300. The table's size still
    // caps the result below.
    const std::size_t data_size = start[SIZE_FIELD_AT] << 8 | start[SIZE_FIELD_AT + 1];
    return std::min<std::uint64_t>(block_size,
                                   SIZE_FIELD_AT + SIZE_FIELD_SIZE + data_size + CHECKSUM_SIZE);
}

group_choice choose_variables(std::vector<variable_entry> entries,
                              const std::optional<name_field> &name,
                              const std::optional<name_field> &folder, bool to_folder)
{
    group_choice choice;
    // Written first, while entries still holds the variables that the next steps move and erase.
    choice.warnings = skipped_warning(entries);
    std::vector<variable_entry> &texts = choice.variables;
    texts = std::move(entries);
    std::erase_if(texts, [](const variable_entry &v) { return readable_kind(v.type) == nullptr; });
    if (texts.empty()) {
        choice.error = NO_TEXT_ERROR;
        return choice;
    }
    const auto selected = [&](const variable_entry &v) {
        return (!name || v.name == *name) && (!folder || v.folder == *folder);
    };
    // Tested before the erasing below, so that the error can list what the file does hold.
    if (std::none_of(texts.begin(), texts.end(), selected)) {
        choice.error = no_such_variable_error(name, folder, texts);
        return choice;
    }
    std::erase_if(texts, [&](const variable_entry &v) { return !selected(v); });
    if (texts.size() > 1 && !to_folder) {
        choice.error = several_texts_error(texts);
        return choice;
    }
    // Ties need no rule for a group that read_file_header accepted, since it refuses two blocks at
    // one offset.
    std::sort(texts.begin(), texts.end(), [](const variable_entry &a, const variable_entry &b) {
        return a.block_offset < b.block_offset;
    });
    return choice;
}

std::optional<packed_member> member_of_file(std::string_view file_name,
                                            const std::optional<name_field> &name,
                                            const name_field &folder, calculator model,
                                            const conversion_settings &settings)
{
    // A given name wins, and the file's own name is then not looked at.
    const std::optional<name_field> own =
        name ? name : name_of_file(packed_stem(file_name), settings);
    if (!own)
        return std::nullopt;
    // A suffix that names no kind makes the member a text. The block size and source stay 0 for
    // the caller to fill in.
    const kind_model *const kind = kind_of_file_name(file_name);
    packed_member member;
    member.label.model = model;
    member.label.kind = kind != nullptr ? kind->id : variable_kind::text;
    member.label.folder = folder;
    member.label.name = *own;
    member.label.name_fixed = true;  // a file's name names its variable
    return member;
}

std::optional<std::pair<std::size_t, std::size_t>>
order_members(std::vector<packed_member> &members)
{
    // Folder by folder, in the order of their first member.
    std::vector<packed_member> ordered;
    ordered.reserve(members.size());
    std::vector<bool> placed(members.size());
    for (std::size_t first = 0; first < members.size(); first++) {
        if (placed[first])
            continue;
        // The scan can start at first, because everything before it is placed. Members of folders
        // B, A, B come out as B, B, A.
        for (std::size_t i = first; i < members.size(); i++)
            if (!placed[i] && members[i].label.folder == members[first].label.folder) {
                ordered.push_back(members[i]);
                placed[i] = true;
            }
    }
    // Replaced before the search, because the returned places count in the new order.
    members = std::move(ordered);
    // The outer loop grows the later place, so the pair found has the first repeated variable and
    // its earliest twin.
    for (std::size_t later = 0; later < members.size(); later++)
        for (std::size_t earlier = 0; earlier < later; earlier++)
            if (members[earlier].label.folder == members[later].label.folder &&
                members[earlier].label.name == members[later].label.name)
                return std::pair(earlier, later);
    return std::nullopt;
}

packed_header pack_members(const std::vector<packed_member> &members, calculator model,
                           const local_time &now)
{
    graph_link_header group = start_group(model, now);
    for (const packed_member &member : members) {
        variable_entry variable;
        variable.folder = member.label.folder;
        variable.name = member.label.name;
        variable.type = kind_of(member.label.kind).type;
        variable.block_size = member.block_size;
        group.variables.push_back(variable);
    }
    return pack_header(std::move(group));
}

packed_header pack_header(graph_link_header group)
{
    packed_header packed;
    if (entry_count(group) > MAX_ENTRIES) {
        packed.error = group_too_big_error();
        return packed;
    }
    // Offsets have to be set before write_header puts them into the bytes, and the group is moved
    // away only after that.
    place_blocks(group);
    packed.bytes.resize(header_size(entry_count(group)));
    write_header(group, packed.bytes);
    packed.header = std::move(group);
    return packed;
}

std::optional<std::pair<std::size_t, std::size_t>>
same_file_names(const std::vector<variable_entry> &variables)
{
    std::vector<std::string> names;
    names.reserve(variables.size());
    for (const variable_entry &variable : variables)
        names.push_back(member_file_name(variable));
    // By name, then place: a name's first two places are the pair.
    std::vector<std::uint32_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<std::uint32_t>(i);
    // The place breaks ties, so equal names stand in list order: names x, y, x sort to places 0,
    // 2, 1.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(names[a], a) < std::tie(names[b], b);
    });
    std::optional<std::pair<std::size_t, std::size_t>> first;
    // Of all equal neighbours the pair with the smallest second place is kept; x at 1, 4 and 6
    // gives the pair 1 and 4.
    for (std::size_t i = 1; i < order.size(); i++)
        if (names[order[i - 1]] == names[order[i]] && (!first || order[i] < first->second))
            first = std::pair(order[i - 1], order[i]);
    return first;
}

std::string member_file_name(const variable_entry &variable)
{
    return file_name_of(variable.folder) + "/" + file_name_of(variable.name) +
           std::string(kind_read_as(variable.type).suffix);
}
