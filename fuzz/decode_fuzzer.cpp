// 92T-->TXT on any file, a group's entry table and its names' file names
// included: the checks and the walk stay inside the data, and the stream,
// fed in parts of any size, writes what the byte-by-byte rules write,
// counts the marks they drop and a text's look-alikes, and fails the checks
// that the whole file fails. With /l, each line of the text is that of the
// text without /l behind its mark. The model's signature is written over
// the file's first bytes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphlink/decode.h"
#include "graphlink/layout.h"
#include "graphlink/tokens.h"
#include "options.h"
#include "reference_walk.h"
#include "session/file_names.h"
#include "session/group.h"
#include "streams.h"

namespace {

// A name's file name reads back as the name, whatever its bytes.
void check_file_name(const name_field &name, const conversion_settings &settings)
{
    if (name_of_file(file_name_of(name), settings) != name)
        std::abort();
}

// What the file's variable reads as: a text's lines wrapped and marked as
// the settings say, a program's or string's as they are, a program stored
// tokenized as its tokens read (nothing where they do not).
std::string expected_text(const bytes &file, const conversion_settings &settings)
{
    const bool convert = settings.mapping == text_mapping::code_page_437;
    const bool utf8 = settings.mapping == text_mapping::utf8;
    if (reference::kind_of_file(file) == 0)
        return reference::decode(reference::text_of_file(file),
                                 resolve_line_length(settings.line_length, 78), convert, utf8);
    if (reference::tokenized(file)) {
        const std::size_t end = 0x58 + (std::size_t{file[0x56]} << 8 | file[0x57]);
        const detokenized program = detokenize(byte_span(file).subspan(0x58, end - 0x58));
        return reference::decode_lines(program.text, text_table_of(settings.mapping));
    }
    return reference::decode_bare(reference::bare_text_of_file(file),
                                  reference::kind_of_file(file) == 1, convert, utf8);
}

// A group's entry table: a header that the reader takes has every block
// behind its table and inside the file, each variable's block (as far as
// the file holds it) decodes as the single-variable file it would be, every
// name's file name reads back as it, and a header written from the
// variables reads back the same.
void check_entries(const bytes &file, calculator model, const conversion_settings &settings)
{
    const std::size_t entries = stored_entry_count(file);
    const file_reading reading = read_file_header(file, model, file.size());
    if (!reading.error.empty() || !reading.header.group)
        return;
    const graph_link_header &header = reading.header;
    for (const variable_entry &v : header.variables) {
        if (v.block_offset < header_size(entries) || v.block_offset >= file.size())
            std::abort();
        check_file_name(v.name, settings);
        check_file_name(v.folder, settings);
        const auto frame = single_file_header(v, model);
        bytes single(frame.begin(), frame.end());
        const std::size_t size = std::min<std::size_t>(v.block_size, file.size() - v.block_offset);
        single.insert(single.end(), file.begin() + v.block_offset,
                      file.begin() + v.block_offset + size);
        if (decode_file(single, settings, 1000, 1).text != expected_text(single, settings))
            std::abort();
    }

    graph_link_header written = header;
    written.group = true;
    std::uint32_t offset = static_cast<std::uint32_t>(header_size(entry_count(written)));
    for (variable_entry &v : written.variables) {
        v.type = v.type == FOLDER_TYPE ? KINDS[0].type : v.type;
        v.block_offset = offset;
        v.block_size = 1 + v.block_size % 1000;
        offset += v.block_size;
    }
    written.file_length = offset;
    if (written.variables.empty() || entry_count(written) > MAX_ENTRIES)
        return;
    bytes again(offset);
    write_header(written, again);
    const graph_link_header read = read_header(again, model);
    if (read.variables.size() != written.variables.size() || read.file_length != offset)
        std::abort();
    for (std::size_t i = 0; i < read.variables.size(); i++) {
        const variable_entry &a = read.variables[i], &b = written.variables[i];
        if (a.folder != b.folder || a.name != b.name || a.type != b.type ||
            a.attribute != b.attribute || a.block_offset != b.block_offset ||
            a.block_size != b.block_size)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < FUZZ_OPTION_BYTES)
        return 0;
    const conversion_settings settings = fuzz_settings(data);
    const calculator model = fuzz_model(data);
    bytes file(data + FUZZ_OPTION_BYTES, data + size);
    const signature_bytes &signature = model_of(model).signature;
    std::copy_n(signature.begin(), std::min(signature.size(), file.size()), file.begin());
    if (file.size() >= signature.size() && graph_link_calculator(file) != model)
        std::abort();

    conversion_settings without_marks = settings;
    without_marks.set('l', false);
    const bytes text = reference::text_of_file(file);
    const bool has_marks = reference::kind_of_file(file) == 0;
    const decoded plain = decode_file(file, without_marks, fuzz_part_size(data), size);
    if (plain.text != expected_text(file, without_marks) ||
        plain.reasons != validate_variable_file(file) ||
        plain.dropped_marks != (has_marks ? reference::marks_not_plain(file, text) : 0))
        std::abort();
    // A text's look-alikes are counted once each, wherever the walk takes
    // back what it wrote.
    if (has_marks && !settings.on('x') &&
        plain.look_alikes != reference::look_alikes(text, text_table_of(settings.mapping)))
        std::abort();
    check_entries(file, model, without_marks);
    if (file.size() >= FOLDER_OFFSET + VARIABLE_NAME_SIZE) {
        name_field name{};
        std::copy_n(file.begin() + FOLDER_OFFSET, VARIABLE_NAME_SIZE, name.begin());
        std::fill(std::find(name.begin(), name.end(), 0), name.end(), 0);
        check_file_name(name, settings);
    }
    if (!settings.on('l') || !has_marks)
        return 0;

    const decoded marked = decode_file(file, settings, fuzz_part_size(data), size + 1);
    std::string unmarked;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(marked.text.find("\r\n", at), marked.text.size());
        if (end > at)
            unmarked.append(marked.text, at + 1, end - at - 1);
        if (end == marked.text.size())
            break;
        unmarked += "\r\n";
        at = end + 2;
    }
    if (unmarked != plain.text)
        std::abort();
    return 0;
}
