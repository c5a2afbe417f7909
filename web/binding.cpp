// The page's window on the core: plain C functions over bytes in the
// module's memory. Each conversion takes the command line's options as
// arguments (/u, /w42, /m89, /tprogram, /nNAME, /fFOLDER, ...), parsed by
// the same rules, and answers with a result of its own: the output's bytes,
// and what the page shows of it as JSON, until the page frees it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/layout.h"
#include "graphlink/listing.h"
#include "graphlink/names.h"
#include "session/file_names.h"
#include "session/group.h"
#include "session/messages.h"
#include "session/options.h"
#include "session/whole.h"

// What a conversion gave: its output and, as JSON, its kind ("variable"
// made from a text, "text" read from a variable, a "group" listed, or an
// "error"), the download's name, the warnings, the error and a group's
// entries.
struct vx_result {
    std::vector<std::uint8_t> bytes;
    encode_stream stream;  // where a variable made from a text lives
    byte_span output;      // in bytes or in the stream
    std::string json;
};

namespace {

// A text as a JSON string.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[byte >> 4];
            out += "0123456789abcdef"[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The lines of a text of messages as a JSON list.
std::string line_list(std::string_view text)
{
    std::string list = "[";
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0)
            list += (list.size() > 1 ? "," : "") + quoted(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return list + "]";
}

// A run's options, as the page gives them, and the time of new variables'
// comments. Names, typed or a file's, are the page's UTF-8, read as their
// characters as the command line reads its arguments.
struct page_run {
    run_options options;
    local_time now;
};

// The options of the page's arguments, and the clock (month, day, year,
// hour, minute).
page_run run_of(int argc, char **argv, const int *clock)
{
    page_run run;
    run.now = {clock[0], clock[1], clock[2], clock[3], clock[4]};
    run.options = parse_options(std::span(argv, static_cast<std::size_t>(argc)));
    return run;
}

vx_result *error_result(const std::string &error, const std::string &warnings = "",
                        bool from_text = false)
{
    auto *result = new vx_result;
    result->json = "{\"kind\":\"error\",\"error\":" + quoted(error) +
                   ",\"warnings\":" + line_list(warnings) +
                   ",\"fromText\":" + (from_text ? "true" : "false") + "}";
    return result;
}

// An output, and the kind of the variable it was made from or into.
vx_result *output_result(const char *kind, std::vector<std::uint8_t> output,
                         const std::string &file_name, const std::string &warnings,
                         const kind_model &variable_kind, const name_field &variable_name)
{
    auto *result = new vx_result;
    result->bytes = std::move(output);
    result->output = result->bytes;
    result->json = std::string("{\"kind\":\"") + kind + "\",\"fileName\":" + quoted(file_name) +
                   ",\"warnings\":" + line_list(warnings) +
                   ",\"variableKind\":" + quoted(variable_kind.option) +
                   ",\"variableName\":" + quoted(name_characters(variable_name)) + "}";
    return result;
}

// A variable's text, read from the named file (with /x in the listing
// layout), or the error of one whose tokens do not read.
vx_result *text_result(const page_run &run, byte_span file, calculator of,
                       const variable_entry &variable, std::string_view file_name,
                       const std::string &where, std::string warnings)
{
    const conversion_settings &settings = run.options.settings;
    const whole_text decoded = decode_whole_text(file, settings, of, where);
    warnings += decoded.warnings;
    const kind_model &shown = kind_read_as(variable.type);
    if (decoded.unreadable != nullptr)
        return error_result(
            unreadable_error(shown, variable, decoded.unreadable, decoded.unreadable_at), warnings);
    std::string text = decoded.text;
    if (settings.on('x'))
        text = listing_start_for(variable.name, file_name) + text + listing_footer();
    return output_result("text", std::vector<std::uint8_t>(text.begin(), text.end()),
                         file_name_of(variable.name) + std::string(shown.suffix), warnings, shown,
                         variable.name);
}

// A text made into the labelled variable; the result's file lives in the
// stream. The error where it cannot be.
std::string encode_text(const page_run &run, byte_span text, const variable_label &label,
                        encode_stream &stream, encode_result &encoded, const std::string &where,
                        std::string &warnings)
{
    stream = start_encoding(run.options.settings, label.kind);
    encoded = encode_whole(stream, text, label, run.now);
    if (encoded.status != encode_status::made)
        return encoding_error(encoded.status, model_of(label.model), kind_of(label.kind), where);
    warnings += encoding_warnings(encoded, encoded.label, where);
    return "";
}

// The label of a text's variable, named as the command line names it after
// its output's stem, here the file's, or as its listing names it.
variable_label label_of_file(const page_run &run, std::string_view file_name, byte_span text)
{
    const run_options &options = run.options;
    const calculator model = options.model.value_or(calculator::ti92);
    // A plain .txt names no kind where a listing tells one.
    const kind_model *const suffix_kind = kind_of_file_name(file_name);
    const listing_start listing =
        read_listing_start(text.first(std::min(text.size(), LISTING_START_SIZE)));
    const variable_kind kind =
        kind_of_new(options,
                    suffix_kind != nullptr && suffix_kind->id != variable_kind::text
                        ? std::optional(suffix_kind->id)
                        : std::nullopt,
                    listing);
    return label_of(model, kind, options, file_name, listing);
}

// The JSON of a group's entries.
std::string entries_of(const graph_link_header &header)
{
    std::string list = "[";
    for (const variable_entry &v : header.variables) {
        const kind_model *const kind = readable_kind(v.type);
        list += (list.size() > 1 ? "," : "");
        list += "{\"folder\":" + quoted(name_characters(v.folder)) +
                ",\"name\":" + quoted(name_characters(v.name)) + ",\"fileName\":" +
                quoted(file_name_of(v.folder) + "/" + file_name_of(v.name) +
                       (kind != nullptr ? std::string(kind->suffix) : "")) +
                ",\"kind\":" + (kind != nullptr ? quoted(kind->option) : "null") +
                ",\"type\":" + std::to_string(v.type) +
                ",\"size\":" + std::to_string(v.block_size - std::min<std::uint32_t>(v.block_size, BLOCK_FRAME_SIZE)) +
                "}";
    }
    return list + "]";
}

// The file that a group's variable would be on its own: a program's or
// function's block as far as its size field reaches, as the command line
// reads it.
std::vector<std::uint8_t> single_file(byte_span file, const variable_entry &v, calculator of)
{
    const std::size_t start = std::min<std::size_t>(v.block_offset, file.size());
    std::uint64_t size = v.block_size;
    if (kind_read_as(v.type).stored_tokenized != nullptr)
        size = held_block_size(file.subspan(start, std::min<std::size_t>(6, file.size() - start)),
                               size);
    variable_entry held = v;
    held.block_size = static_cast<std::uint32_t>(size);
    const auto frame = single_file_header(held, of);
    std::vector<std::uint8_t> single(frame.begin(), frame.end());
    size = std::min<std::uint64_t>(size, file.size() - start);
    single.insert(single.end(), file.begin() + start, file.begin() + start + size);
    return single;
}

}  // namespace

extern "C" {

// What the page lists, as JSON, from the tables the command line has too:
// the models (each label and /m value), the kinds (each /t value, name and
// suffix), the encodings (each option letter, "none" for none, and label:
// the mappings, then the switches that take none), the other switches
// (letter and label), the line lengths, the largest file it reads, and the
// errors it shows itself.
const char *vx_info()
{
    static std::string info;
    if (!info.empty())
        return info.c_str();
    const auto list = [](std::string &to, bool first, const std::string &item) {
        to += (first ? "" : ",") + item;
    };
    std::string models, kinds, encodings, switches;
    for (const calculator_model &calc : CALCULATORS)
        list(models, models.empty(),
             "{\"label\":" +
                 quoted(std::string(calc.models) + " (" + extension_of(calc, 't') + ")") +
                 ",\"option\":" + quoted(calc.option) + "}");
    for (const kind_model &kind : KINDS)
        list(kinds, kinds.empty(),
             "{\"option\":" + quoted(kind.option) + ",\"name\":" + quoted(kind.name) +
                 ",\"suffix\":" + quoted(kind.suffix) + "}");
    const auto choice = [](char letter, std::string_view label) {
        return "{\"letter\":" + quoted(letter == 0 ? "none" : std::string(1, letter)) +
               ",\"label\":" + quoted(label) + "}";
    };
    // UTF-8 first, the page's own choice.
    for (auto mapping = MAPPINGS.rbegin(); mapping != MAPPINGS.rend(); ++mapping)
        list(encodings, encodings.empty(), choice(mapping->letter, mapping->page_label));
    for (const option_row &row : option_rows()) {
        const std::string label = std::string(row.page_label) + " (/" + row.letter + ")";
        if (row.control == page_control::encoding)
            list(encodings, false, choice(row.letter, label));
        else if (row.control == page_control::check)
            list(switches, switches.empty(), choice(row.letter, row.page_label));
    }
    info = "{\"models\":[" + models + "],\"kinds\":[" + kinds + "],\"encodings\":[" + encodings +
           "],\"switches\":[" + switches +
           "],\"lineLength\":{\"max\":" + std::to_string(MAX_LINE_LENGTH) +
           "},\"fileLimit\":" + std::to_string(MAX_PAGE_FILE_SIZE) +
           ",\"fileLimitError\":" + quoted(FILE_TOO_LARGE_ERROR) +
           ",\"readError\":" + quoted(cannot_read_input_error(nullptr, "")) + "}";
    return info.c_str();
}

// Converts a file named file_name in the direction its first bytes tell: a
// text becomes a variable, a variable its text, a group its list.
vx_result *vx_convert(const std::uint8_t *data, std::size_t size, const char *file_name, int argc,
                      char **argv, const int *clock)
{
    const page_run run = run_of(argc, argv, clock);
    if (run.options.invalid)
        return error_result(run.options.invalid->reason);
    const byte_span file(data, size);
    const auto of = graph_link_calculator(file.first(std::min(size, SIGNATURE_SIZE)));
    if (!of) {
        const variable_label label = label_of_file(run, file_name, file);
        encode_stream stream;
        encode_result encoded;
        std::string warnings;
        if (const std::string error = encode_text(run, file, label, stream, encoded, "", warnings);
            !error.empty())
            return error_result(error, warnings, true);
        vx_result *const result =
            output_result("variable", {},
                          file_name_of(encoded.label.name) +
                              extension_of(model_of(label.model), kind_of(label.kind).letter),
                          warnings, kind_of(label.kind), encoded.label.name);
        result->stream = std::move(stream);  // the file stays where the stream built it
        result->output = encoded.file;
        return result;
    }
    const file_reading reading = read_file_header(file, *of, file.size());
    if (!reading.error.empty())
        return error_result(reading.error);
    const graph_link_header &header = reading.header;
    if (!header.group)
        return text_result(run, file, *of, header.variables.front(), file_name, "", "");
    // The page lists every variable, as the command line unpacks them into
    // a folder: a group that would write two of them to one file is refused.
    const group_choice choice =
        choose_variables(header.variables, std::nullopt, std::nullopt, true);
    std::string warnings = choice.warnings;
    if (!choice.error.empty())
        return error_result(choice.error, warnings);
    const std::vector<variable_entry> &texts = choice.variables;
    if (const auto same = same_file_names(texts))
        return error_result(same_file_error(full_name(texts[same->first]),
                                            full_name(texts[same->second]),
                                            member_file_name(texts[same->second])));
    if (size != header.file_length)
        warnings +=
            invalid_file_warning(model_of(*of), kind_of(variable_kind::text), BAD_FILE_LENGTH, "");
    auto *result = new vx_result;
    result->json = "{\"kind\":\"group\",\"stem\":" + quoted(variable_stem(file_name)) +
                   ",\"warnings\":" + line_list(warnings) + ",\"entries\":" + entries_of(header) +
                   "}";
    return result;
}

// Reads the variable `index` (one with a text form) of the group named
// file_name into text, as the single file it would be.
vx_result *vx_unpack(const std::uint8_t *data, std::size_t size, const char *file_name, int index,
                     int argc, char **argv, const int *clock)
{
    const page_run run = run_of(argc, argv, clock);
    const byte_span file(data, size);
    const auto of = graph_link_calculator(file.first(std::min(size, SIGNATURE_SIZE)));
    const file_reading reading = of ? read_file_header(file, *of, file.size()) : file_reading{};
    const std::vector<variable_entry> &variables = reading.header.variables;
    if (!of || !reading.error.empty() || !reading.header.group || index < 0 ||
        static_cast<std::size_t>(index) >= variables.size() ||
        readable_kind(variables[static_cast<std::size_t>(index)].type) == nullptr)
        return error_result(NO_TEXT_ERROR);
    const variable_entry &v = variables[static_cast<std::size_t>(index)];
    return text_result(run, single_file(file, v, *of), *of, v, file_name, in_variable(v), "");
}

// Packs count texts (each file's bytes, name, and the name typed for its
// variable, empty for none) into a group, in byte order of their files'
// names, as the command line packs a folder.
vx_result *vx_pack(std::size_t count, const std::uint8_t *const *datas, const std::size_t *sizes,
                   const char *const *file_names, const char *const *typed_names, int argc,
                   char **argv, const int *clock)
{
    const page_run run = run_of(argc, argv, clock);
    const conversion_settings &settings = run.options.settings;
    if (run.options.invalid)
        return error_result(run.options.invalid->reason);
    // In byte order of the files' names, as a folder's files are packed,
    // in the files' order where two names are alike.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; i++)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int order_of_names = std::string_view(file_names[a]).compare(file_names[b]);
        return order_of_names < 0 || (order_of_names == 0 && a < b);
    });
    const calculator model = run.options.model.value_or(calculator::ti92);
    std::vector<packed_member> members;
    for (const std::size_t i : order) {
        std::optional<name_field> typed;
        if (typed_names[i][0] != '\0') {
            if (const char *reason = name_reason(typed_names[i], settings, false))
                return error_result(reason, "", true);
            typed = name_from_platform_text(typed_names[i], settings);
        }
        std::optional<packed_member> member = member_of_file(
            file_names[i], typed, run.options.folder.value_or(MAIN_FOLDER), model, settings);
        if (!member)
            return error_result(zero_byte_name_error(file_names[i]), "", true);
        member->source = i;
        members.push_back(*member);
    }
    if (const auto same = order_members(members))
        return error_result(same_variable_error(
            file_names[members[same->first].source], file_names[members[same->second].source],
            full_name(members[same->second].label.folder, members[same->second].label.name)));
    std::vector<std::uint8_t> blocks;
    std::string warnings;
    for (packed_member &member : members) {
        encode_stream stream;
        encode_result encoded;
        const std::size_t i = member.source;
        if (const std::string error = encode_text(run, {datas[i], sizes[i]}, member.label, stream,
                                                  encoded, in_file(file_names[i]), warnings);
            !error.empty())
            return error_result(error, warnings, true);
        // The block in the group: zeros, data, checksum.
        member.block_size = static_cast<std::uint32_t>(encoded.file.size() - SINGLE_BLOCK_OFFSET);
        blocks.insert(blocks.end(), encoded.file.begin() + SINGLE_BLOCK_OFFSET, encoded.file.end());
    }
    const packed_header header = pack_members(members, model, run.now);
    if (!header.error.empty())
        return error_result(header.error, warnings);
    std::vector<std::uint8_t> output = header.bytes;
    output.insert(output.end(), blocks.begin(), blocks.end());
    const name_field &folder =
        header.header.variables.empty() ? MAIN_FOLDER : header.header.variables.front().folder;
    return output_result("variable", std::move(output),
                         file_name_of(folder) + extension_of(model_of(model), GROUP_LETTER),
                         warnings, kind_of(variable_kind::text), folder);
}

// The calculator's text of a variable file, or of the group's variable
// `index` (index >= 0), through the UTF-8 table, each line's mark first
// where its kind has marks, never wrapped.
vx_result *vx_preview(const std::uint8_t *data, std::size_t size, int index)
{
    conversion_settings settings;
    settings.mapping = text_mapping::utf8;
    settings.set('l', true);
    byte_span file(data, size);
    const calculator of = graph_link_calculator(file.first(std::min(size, SIGNATURE_SIZE)))
                              .value_or(calculator::ti92);
    std::vector<std::uint8_t> single;
    if (index >= 0) {
        const file_reading reading = read_file_header(file, of, file.size());
        const std::vector<variable_entry> &variables = reading.header.variables;
        if (!reading.error.empty() || static_cast<std::size_t>(index) >= variables.size())
            return new vx_result;
        single = single_file(file, variables[static_cast<std::size_t>(index)], of);
        file = single;
    }
    const std::string text = decode_whole_text(file, settings, of, "").text;
    auto *result = new vx_result;
    result->bytes.assign(text.begin(), text.end());
    result->output = result->bytes;
    result->json = "{}";
    return result;
}

const char *vx_result_json(const vx_result *result)
{
    return result->json.c_str();
}

const std::uint8_t *vx_result_output(const vx_result *result)
{
    return result->output.data();
}

std::size_t vx_result_output_size(const vx_result *result)
{
    return result->output.size();
}

void vx_result_free(vx_result *result)
{
    delete result;
}

}  // extern "C"
