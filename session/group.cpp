#include "group.h"

#include <algorithm>

#include "messages.h"

namespace {

// The checks of a group's entries, in table order: each block begins behind
// the table and before the file's end; then no block runs into the next.
std::string entries_error(const graph_link_header &header, std::size_t table_end,
                          std::optional<std::uint64_t> file_size,
                          const conversion_settings &settings)
{
    for (const variable_entry &variable : header.variables) {
        if (variable.block_offset < table_end)
            return OVERLAPS_HEADER_ERROR;
        if (file_size && variable.block_offset >= *file_size)
            return past_the_end_error(variable, settings);
    }
    std::vector<variable_entry> by_offset = header.variables;
    std::sort(by_offset.begin(), by_offset.end(),
              [](const variable_entry &a, const variable_entry &b) {
                  return a.block_offset < b.block_offset;
              });
    for (std::size_t i = 1; i < by_offset.size(); i++)
        if (by_offset[i].block_offset <
            std::uint64_t{by_offset[i - 1].block_offset} + by_offset[i - 1].block_size)
            return OVERLAP_ERROR;
    return "";
}

}  // namespace

file_reading read_file_header(byte_span head, calculator model,
                              std::optional<std::uint64_t> file_size,
                              const conversion_settings &settings)
{
    file_reading reading;
    const std::size_t entries = stored_entry_count(head);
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
    whole.resize(std::max(whole.size(), header_size(std::max<std::size_t>(entries, 1))));
    if (entries <= 1)
        std::fill_n(whole.begin() + VARIABLE_COUNT_OFFSET, 2, 0);
    reading.header = read_header(whole, model);
    if (!reading.header.group) {
        const variable_entry &variable = reading.header.variables.front();
        if (variable.type == FOLDER_TYPE)
            reading.error = NO_TEXT_ERROR;
        else if (const std::string_view type = other_type_name(variable.type);
                 !type.empty() && head.size() > ENTRIES_OFFSET + ENTRY_TYPE_AT)
            reading.error = no_text_form_error(variable, type, settings);
        return reading;
    }
    reading.error = entries_error(reading.header, table_end, file_size, settings);
    return reading;
}

std::vector<variable_entry> text_variables(const graph_link_header &header)
{
    std::vector<variable_entry> texts;
    for (const variable_entry &variable : header.variables)
        if (kind_of_type(variable.type) != nullptr || !header.group)
            texts.push_back(variable);
    return texts;
}

packed_header pack_header(graph_link_header group)
{
    packed_header packed;
    if (entry_count(group) > MAX_ENTRIES) {
        packed.error = group_too_big_error();
        return packed;
    }
    place_blocks(group);
    packed.bytes.resize(header_size(entry_count(group)));
    write_header(group, packed.bytes);
    packed.header = std::move(group);
    return packed;
}

std::optional<std::pair<std::size_t, std::size_t>>
same_variables(const std::vector<variable_entry> &variables)
{
    for (std::size_t later = 0; later < variables.size(); later++)
        for (std::size_t earlier = 0; earlier < later; earlier++)
            if (variables[earlier].folder == variables[later].folder &&
                variables[earlier].name == variables[later].name)
                return std::pair(earlier, later);
    return std::nullopt;
}
