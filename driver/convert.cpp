#include "convert.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "console.h"
#include "files.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/listing.h"
#include "graphlink/names.h"
#include "output.h"
#include "session/file_names.h"
#include "session/group.h"
#include "session/messages.h"
#include "session/whole.h"

namespace {

local_time read_clock()
{
    const std::time_t now = std::time(nullptr);
    const std::tm *t = std::localtime(&now);
    if (t == nullptr)
        return {1, 1, 1970, 0, 0};
    return {t->tm_mon + 1, t->tm_mday, t->tm_year + 1900, t->tm_hour, t->tm_min};
}

void write_text(std::span<const char> text)
{
    write_output(text.data(), text.size());
}

// With /x, the listing layout's lines before a variable's text, which name
// it and the input, and after it.
void start_listing(const conversion_settings &settings, const variable_entry &variable,
                   const input_stream &input)
{
    if (settings.on('x'))
        write_text(listing_start_for(variable.name, base_name_of(input)));
}

void end_listing(const conversion_settings &settings)
{
    if (settings.on('x'))
        write_text(listing_footer());
}

// Reads the next part into buffer, after the bytes of head that the first
// read took, which go first and only once, then at most `most` bytes of
// the input.
byte_span read_part(input_stream &input, std::span<std::uint8_t> buffer, byte_span &head,
                    std::uint64_t most = UINT64_MAX)
{
    std::copy(head.begin(), head.end(), buffer.begin());
    std::size_t got = head.size();
    head = {};
    const std::size_t room = buffer.size() - got;
    got += read_input(
        input, buffer.subspan(got, static_cast<std::size_t>(std::min<std::uint64_t>(room, most))));
    return buffer.first(got);
}

// Ends the reading and puts the output in place, once the console has taken
// every text so far: a console that fails leaves the old output, and the
// texts after this call are written only for an output in place.
void commit_output(input_stream &input)
{
    close_input(input);
    check_console();
    finish_output();
}

// Decodes a Graph Link file of the variable to the output as it goes by:
// head (the bytes that came first), then at most `most` bytes of the input,
// which are added to `taken`. The checks' warnings follow, each with where
// added to its reason: empty, or the variable a group's block holds. A
// program stored tokenized whose tokens do not read ends the run.
// The run's one decode stream, which every variable of a group goes
// through in turn.
decode_stream &run_stream(const conversion_settings &settings)
{
    static decode_stream stream;
    try {
        restart_decoding(stream, settings);
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    return stream;
}

void decode_input(input_stream &input, byte_span head, std::uint64_t most, std::uint64_t &taken,
                  const conversion_settings &settings, const calculator_model &model,
                  const variable_entry &variable, const std::string &where)
{
    decode_stream &stream = run_stream(settings);
    std::uint64_t read = 0;
    do {
        const std::size_t from_head = head.size();
        const byte_span part = read_part(input, decode_buffer(stream), head, most - read);
        read += part.size() - from_head;
        write_text(decode_part(stream, part));
    } while (!input.ended && read < most);
    taken += read;
    for (std::span<const char> rest; !(rest = finish_decoding(stream)).empty();)
        write_text(rest);
    if (stream.unreadable != nullptr)
        fatal(unreadable_error(*stream.kind, variable, stream.unreadable, stream.unreadable_at));
    warn(decoding_warnings(stream, model, where));
}

}  // namespace

namespace {

// Encodes the input, head first, into the stream for the labelled variable
// and gives the encoding's warnings; a text too long ends the run. where is
// added to each message: empty, or the input's name for a folder's file.
encode_result encode_input(input_stream &input, byte_span head, const conversion_settings &settings,
                           const variable_label &label, encode_stream &stream,
                           const std::string &where, bool report = true)
{
    const calculator_model &calc = model_of(label.model);
    try {
        stream = start_encoding(settings, label.kind);
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    while (encode_part(stream, read_part(input, encode_buffer(stream), head)) && !input.ended) {
    }
    const encode_result result = finish_encoding(stream, label, read_clock());
    if (result.status != encode_status::made)
        fatal(encoding_error(result.status, calc, kind_of(label.kind), where));
    if (report)
        warn(encoding_warnings(result, result.label, where));
    return result;
}

}  // namespace

// TXT-->92T: the file is written whole once it is built.
void convert_to_variable(input_stream &input, byte_span head, const conversion_settings &settings,
                         const variable_label &label, bool unnamed)
{
    const calculator_model &calc = model_of(label.model);
    const kind_model &kind = kind_of(label.kind);
    progress(converting_text("TXT", file_kind(calc, kind.letter)));
    encode_stream stream;
    // The warnings of an unnamed variable wait for its name.
    const encode_result result = encode_input(input, head, settings, label, stream, "", !unnamed);
    if (unnamed && !result.named_by_header)
        fatal(NAME_STANDARD_STREAMS_ERROR);
    if (unnamed)
        warn(encoding_warnings(result, result.label, ""));
    write_output(result.file.data(), result.file.size());
    commit_output(input);
    progress(ENCODING_DONE);
    progress(variable_size_text(calc, kind, result.block_length));
}

namespace {

// The folder's name without the separators it ends in (a lone "/" kept).
std::string without_last_separators(std::string name)
{
    while (name.size() > 1 && is_separator(name.back()))
        name.pop_back();
    return name;
}

// True when the variable's kind may be stored tokenized, which only its
// block's end tells.
bool may_be_tokenized(const variable_entry &variable)
{
    return kind_read_as(variable.type).stored_tokenized != nullptr;
}

// Reads and drops the input's bytes up to the file offset `to`; false when
// the input ends before it.
bool skip_to(input_stream &input, std::uint64_t &offset, std::uint64_t to,
             std::span<std::uint8_t> scratch)
{
    while (offset < to && !input.ended) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - offset, scratch.size()));
        offset += read_input(input, {scratch.data(), want});
    }
    return offset >= to;
}

// The first bytes of a variable's block: its four zeros and its size field.
constexpr std::size_t BLOCK_START = BLOCK_ZEROS + SIZE_FIELD_SIZE;

// The file a group's block would be on its own, as far as it is read yet:
// the header of a single-variable file, then the block's first bytes.
std::vector<std::uint8_t> single_file_start(const variable_entry &variable, calculator model,
                                            byte_span start)
{
    const auto frame = single_file_header(variable, model);
    std::vector<std::uint8_t> file(frame.size() + start.size());
    std::copy(start.begin(), start.end(), std::copy(frame.begin(), frame.end(), file.begin()));
    return file;
}

// Decodes the rest of a variable's block, read from the input behind its
// first bytes, as the single-variable file it would be, and warns of each
// check it fails.
void unpack_variable(input_stream &input, std::uint64_t &offset, const variable_entry &variable,
                     byte_span start, const conversion_settings &settings, calculator model)
{
    const std::vector<std::uint8_t> head = single_file_start(variable, model, start);
    decode_input(input, head, variable.block_size - start.size(), offset, settings, model_of(model),
                 variable, in_variable(variable));
}

// A program's or function's text, decoded from its block in memory (as far
// as its size field reaches, whatever follows it) with the warnings of its
// checks; a program stored tokenized whose tokens do not read ends the run.
whole_text decode_held(input_stream &input, std::uint64_t &offset, const variable_entry &variable,
                       byte_span start, const conversion_settings &settings, calculator model)
{
    // The block as read: its file's length is what it holds.
    variable_entry held = variable;
    held.block_size = static_cast<std::uint32_t>(held_block_size(start, variable.block_size));
    std::vector<std::uint8_t> file = single_file_start(held, model, start);
    const std::size_t had = file.size();
    file.resize(had + held.block_size - start.size());
    const std::size_t got = read_input(input, std::span(file).subspan(had));
    offset += got;
    file.resize(had + got);
    whole_text text;
    try {
        text =
            decode_whole_text(run_stream(settings), file, settings, model, in_variable(variable));
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    if (text.unreadable != nullptr)
        fatal(unreadable_error(kind_read_as(variable.type), variable, text.unreadable,
                               text.unreadable_at));
    return text;
}

// The run's folder for a calculator folder below the output folder, made
// where it is missing, each opened once.
std::size_t member_folder(std::size_t output_folder, const name_field &folder,
                          std::vector<std::pair<name_field, std::size_t>> &folders)
{
    for (const auto &[name, index] : folders)
        if (name == folder)
            return index;
    folders.emplace_back(folder, open_output_subfolder(output_folder, file_name_of(folder)));
    return folders.back().second;
}

// The name of a variable's file in its folder: NAME and its kind's suffix.
std::string member_name(const variable_entry &variable)
{
    return file_name_of(variable.name) + std::string(kind_read_as(variable.type).suffix);
}

}  // namespace

bool names_folder(const char *name)
{
    const std::string_view text = name;
    return (!text.empty() && is_separator(text.back())) || is_folder(name);
}

// 92T-->TXT: the text is written as the file goes by; the checks' warnings
// follow once the whole file has been read.
void convert_to_text(input_stream &input, byte_span head, const conversion_settings &settings,
                     const calculator_model &model, const variable_entry &variable,
                     const char *output_name, bool to_standard_output, bool output_is_input)
{
    const std::string kind = file_kind(model, kind_read_as(variable.type).letter);
    if (!to_standard_output && names_folder(output_name)) {
        // Into a folder, as a group's variable: FOLDER/NAME and its kind's suffix.
        progress(converting_text(kind, "TXT"));
        std::vector<std::pair<name_field, std::size_t>> folders;
        const std::size_t folder =
            member_folder(open_output_folder(output_name), variable.folder, folders);
        const std::string name = member_name(variable);
        create_output_in(folder, name,
                         is_input_file(input, output_file_name(folder, name).c_str()));
    } else {
        create_output(output_name, output_is_input, to_standard_output);
        progress(converting_text(kind, "TXT"));
    }
    std::uint64_t taken = 0;
    start_listing(settings, variable, input);
    decode_input(input, head, UINT64_MAX, taken, settings, model, variable, "");
    end_listing(settings);
    commit_output(input);
    progress(DECODING_DONE);
}

namespace {

// Copies the input to the output as it goes by, head first; a single
// variable's file through the checks, whose warnings follow (a group's
// header has been checked whole).
void copy_input(input_stream &input, byte_span head, const calculator_model &model, bool group)
{
    file_check check;
    std::vector<std::uint8_t> part(STREAM_PART);
    do {
        const byte_span read = read_part(input, part, head);
        check_part(check, read);
        write_output(read.data(), read.size());
    } while (!input.ended);
    if (!group)
        warn(check_warnings(check, model, ""));
}

// The variable's text as calculator bytes: no mapping, no wrap, no marks
// (each one not plain counted), a program's read back from its tokens; its
// checks' warnings follow. Tokens that do not read end the run.
std::string text_of_variable(input_stream &input, byte_span head, const calculator_model &model,
                             const variable_entry &variable)
{
    decode_stream &stream = run_stream({});
    std::string text;
    do {
        const byte_span part = read_part(input, decode_buffer(stream), head);
        const std::span<const char> written = decode_part(stream, part);
        text.append(written.data(), written.size());
    } while (!input.ended);
    for (std::span<const char> rest; !(rest = finish_decoding(stream)).empty();)
        text.append(rest.data(), rest.size());
    if (stream.unreadable != nullptr)
        fatal(unreadable_error(*stream.kind, variable, stream.unreadable, stream.unreadable_at));
    warn(decoding_warnings(stream, model, ""));
    return text;
}

}  // namespace

void convert_variable(input_stream &input, std::vector<std::uint8_t> head,
                      const graph_link_header &header, const run_options &options,
                      const variable_target &target, const char *output_name,
                      bool to_standard_output, bool output_is_input)
{
    const calculator_model &from = model_of(header.model);
    const calculator_model &to = model_of(target.model.value_or(header.model));
    if (header.group && target.group == false)
        fatal(group_into_single_error(output_name));
    if (header.group && (options.name || options.folder || options.kind))
        fatal(GROUP_KEEPS_VARIABLES_ERROR);
    if (!header.group && target.group == true)
        fatal(single_into_group_error(output_name));
    const variable_entry &variable = header.variables.front();
    const kind_model &kind = kind_read_as(variable.type);
    const kind_model &into = kind_of(target.kind.value_or(kind.id));
    const char letter = header.group ? GROUP_LETTER : kind.letter;
    const char into_letter = header.group ? GROUP_LETTER : into.letter;
    progress(converting_text(file_kind(from, letter), file_kind(to, into_letter)));
    create_output(output_name, output_is_input, to_standard_output);

    if (header.group || into.id == kind.id) {
        // The same bytes but the signature, and the name and folder that
        // /n and /f give.
        const auto put = [&](std::size_t at, std::span<const std::uint8_t> field) {
            for (std::size_t i = 0; i < field.size() && at + i < head.size(); i++)
                head[at + i] = field[i];
        };
        put(SIGNATURE_OFFSET, to.written_signature);
        if (options.folder)
            put(FOLDER_OFFSET, *options.folder);
        if (options.name)
            put(ENTRIES_OFFSET + ENTRY_NAME_AT, *options.name);
        copy_input(input, head, from, header.group);
    } else {
        // Another kind: the text read, and written as that kind's.
        const std::string text = text_of_variable(input, head, from, variable);
        variable_label label;
        label.model = to.id;
        label.kind = into.id;
        label.folder = options.folder.value_or(variable.folder);
        label.name = options.name.value_or(variable.name);
        label.name_fixed = true;
        encode_stream stream;
        try {
            stream = start_encoding({}, into.id, true);
        } catch (const std::bad_alloc &) {
            no_memory_to_store();
        }
        const encode_result result =
            encode_whole(stream, {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()},
                         label, read_clock());
        if (result.status != encode_status::made)
            fatal(encoding_error(result.status, to, into, ""));
        warn(encoding_warnings(result, result.label, ""));
        write_output(result.file.data(), result.file.size());
    }
    commit_output(input);
    progress(DECODING_DONE);
}

namespace {

// Reads the variables, in the order their blocks stand in a group of the
// model (`offset` bytes of the input read so far), each into the
// output that create(i) makes for variable i, then the rest of the input;
// returns the offset reached.
template <typename Create>
std::uint64_t read_variables(input_stream &input, std::uint64_t offset, calculator model,
                             const std::vector<variable_entry> &variables,
                             const conversion_settings &settings, Create &&create)
{
    // Left uninitialized: most groups' blocks follow each other, and pages
    // that nothing reads into take no memory.
    const std::unique_ptr<std::uint8_t[]> skipped(new std::uint8_t[STREAM_PART]);
    const std::span<std::uint8_t> scratch(skipped.get(), STREAM_PART);
    for (std::size_t i = 0; i < variables.size(); i++) {
        const variable_entry &variable = variables[i];
        // A block that the input ends before, or at, is past the file's
        // end, from a pipe as from a file.
        std::uint8_t start[BLOCK_START];
        const std::size_t start_size =
            skip_to(input, offset, variable.block_offset, scratch)
                ? read_input(input,
                             {start, std::min<std::size_t>(BLOCK_START, variable.block_size)})
                : 0;
        if (start_size == 0)
            fatal(past_the_end_error(variable));
        offset += start_size;
        const byte_span block_start(start, start_size);
        // A program's block is read before its output is made, for its
        // tokens may not read.
        std::optional<whole_text> held;
        if (may_be_tokenized(variable))
            held = decode_held(input, offset, variable, block_start, settings, model);
        create(i);
        start_listing(settings, variable, input);
        if (held) {
            write_output(held->text.data(), held->text.size());
            warn(held->warnings);
        } else {
            unpack_variable(input, offset, variable, block_start, settings, model);
        }
        end_listing(settings);
        close_output();
    }
    skip_to(input, offset, UINT64_MAX, scratch);
    return offset;
}

}  // namespace

void unpack_group(input_stream &input, std::uint64_t offset, graph_link_header header,
                  const run_options &options, const char *output_name, bool to_standard_output)
{
    const calculator_model &calc = model_of(header.model);
    progress(converting_text(file_kind(calc, GROUP_LETTER), "TXT"));
    const bool to_folder = names_folder(output_name);
    const group_choice choice =
        choose_variables(std::move(header.variables), options.name, options.folder, to_folder);
    warn(choice.warnings);
    if (!choice.error.empty())
        fatal(choice.error);
    const std::vector<variable_entry> &texts = choice.variables;

    if (!to_folder) {
        offset =
            read_variables(input, offset, header.model, texts, options.settings, [&](std::size_t) {
                create_output(output_name, is_input_file(input, output_name), to_standard_output);
            });
    } else {
        const std::size_t output_folder = open_output_folder(output_name);
        if (const auto same = same_file_names(texts))
            fatal(same_file_error(
                full_name(texts[same->first]), full_name(texts[same->second]),
                output_file_name(output_folder, member_file_name(texts[same->second]))));
        std::vector<std::pair<name_field, std::size_t>> folders;
        offset = read_variables(
            input, offset, header.model, texts, options.settings, [&](std::size_t i) {
                const std::size_t folder = member_folder(output_folder, texts[i].folder, folders);
                const std::string name = member_name(texts[i]);
                // The outputs are made in the order of the variables.
                if (const int same = create_member_output(folder, name); same >= 0)
                    fatal(same_file_error(full_name(texts[static_cast<std::size_t>(same)]),
                                          full_name(texts[i]), output_file_name(folder, name)));
            });
    }
    if (offset != header.file_length)
        warn(invalid_file_warning(calc, kind_of(variable_kind::text), BAD_FILE_LENGTH, ""));
    commit_output(input);
    progress(DECODING_DONE);
}

namespace {

// A folder being packed: read through its handle, and its name for
// messages.
struct packed_folder {
    input_folder folder;
    std::string shown;
};

// A text file of the folder to pack, in one of the packed folders; its
// identity, once first read, tells whether it is the same file when it is
// read again.
struct packed_text {
    std::size_t folder = 0;
    std::string name;
    file_identity identity;
};

// What a folder to pack holds: the folders read, its texts and the members
// they become, the subfolders of its first level, and the entries left out
// with why.
struct folder_contents {
    std::vector<packed_folder> folders;
    std::vector<packed_text> texts;
    std::vector<packed_member> members;
    std::vector<std::string> subfolders;
    std::vector<std::pair<std::string, std::string>> left_out;
};

std::string path_of(const folder_contents &contents, std::size_t folder, const std::string &name)
{
    return contents.folders[folder].shown + "/" + name;
}

std::string path_of(const folder_contents &contents, const packed_member &member)
{
    const packed_text &text = contents.texts[member.source];
    return path_of(contents, text.folder, text.name);
}

// Why an entry of the folder to pack is left out.
const char *why_left_out(entry_kind kind)
{
    switch (kind) {
    case entry_kind::folder:
        return DEEPER_FOLDER_REASON;
    case entry_kind::folder_link:
        return FOLDER_LINK_REASON;
    case entry_kind::fifo:
        return FIFO_REASON;
    case entry_kind::device:
        return DEVICE_REASON;
    case entry_kind::socket:
        return SOCKET_REASON;
    case entry_kind::dangling_link:
        return DANGLING_LINK_REASON;
    case entry_kind::link_loop:
        return LINK_LOOP_REASON;
    case entry_kind::planted_link:
        return PLANTED_LINK_REASON;
    case entry_kind::planted_file:
        return PLANTED_FILE_REASON;
    case entry_kind::planted_folder:
        return PLANTED_FOLDER_REASON;
    default:
        return UNREADABLE_REASON;
    }
}

// Adds the folder's .txt files, in byte order of their names, as variables
// of the calculator folder; a subfolder is kept where the folder is the
// first level, left out below it, as is anything but a file.
void add_entries(std::size_t folder, const name_field &calculator_folder, bool first_level,
                 const conversion_settings &settings, calculator model, folder_contents &contents)
{
    std::vector<folder_entry> entries =
        list_folder(contents.folders[folder].folder, contents.folders[folder].shown);
    std::sort(entries.begin(), entries.end(),
              [](const folder_entry &a, const folder_entry &b) { return a.name < b.name; });
    for (const folder_entry &entry : entries) {
        const std::string path = path_of(contents, folder, entry.name);
        if (entry.kind == entry_kind::folder && first_level) {
            contents.subfolders.push_back(entry.name);
        } else if (entry.kind != entry_kind::file) {
            contents.left_out.emplace_back(path, why_left_out(entry.kind));
        } else if (kind_of_file_name(entry.name) != nullptr) {
            std::optional<packed_member> member =
                member_of_file(entry.name, std::nullopt, calculator_folder, model, settings);
            if (!member)
                fatal(zero_byte_name_error(path));
            member->source = contents.texts.size();
            contents.members.push_back(*member);
            contents.texts.push_back({folder, entry.name, {}});
        }
    }
}

// The folder's texts for a group: its own in folder main (or /f's), then
// those of each subfolder in byte order, in a calculator folder of the
// subfolder's name (the first folder's too, where they are alike). Two
// subfolders of one calculator folder, or two files of one variable, end
// the run before anything is written.
folder_contents texts_of_folder(const char *folder_name, const run_options &options,
                                calculator model)
{
    const conversion_settings &settings = options.settings;
    const std::string folder = without_last_separators(folder_name);
    const name_field first_folder = options.folder.value_or(MAIN_FOLDER);
    folder_contents contents;
    contents.folders.push_back({open_input_folder(folder), folder});
    add_entries(0, first_folder, true, settings, model, contents);
    std::vector<std::pair<name_field, std::string>> subfolders;
    // Subfolders come from the first level only, so this list stays as it is.
    for (const std::string &subfolder : contents.subfolders) {
        const std::string path = path_of(contents, 0, subfolder);
        const std::optional<name_field> calculator_folder = name_of_file(subfolder, settings);
        if (!calculator_folder)
            fatal(zero_byte_name_error(path));
        for (const auto &[other, other_path] : subfolders)
            if (other == *calculator_folder)
                fatal(same_folder_error(
                    other_path, path,
                    shown(name_text(other, settings), settings.mapping == text_mapping::utf8)));
        subfolders.emplace_back(*calculator_folder, path);
        const std::optional<input_folder> opened =
            open_input_subfolder(contents.folders[0].folder, subfolder);
        if (!opened)
            fatal(cannot_read_input_error(path.c_str(), std::strerror(errno)));
        contents.folders.push_back({*opened, path});
        add_entries(contents.folders.size() - 1, *calculator_folder, false, settings, model,
                    contents);
    }
    warn(not_packed_warning(contents.left_out));
    if (const auto same = order_members(contents.members))
        fatal(same_variable_error(path_of(contents, contents.members[same->first]),
                                  path_of(contents, contents.members[same->second]),
                                  full_name(contents.members[same->second].label.folder,
                                            contents.members[same->second].label.name)));
    if (contents.members.empty())
        fatal(no_text_file_error(folder_name));
    return contents;
}

// Encodes one file of the folder, with its warnings where report says so;
// the result's file lives in the stream. The file is opened through its
// folder's handle, never where another user planted it, and must be the
// one first read.
encode_result encode_file(folder_contents &contents, const packed_member &member,
                          const conversion_settings &settings, encode_stream &stream, bool report)
{
    packed_text &text = contents.texts[member.source];
    const std::string path = path_of(contents, member);
    entry_kind planted = entry_kind::file;
    input_stream input;
    input.file = open_in_folder(contents.folders[text.folder].folder, text.name, planted);
    if (input.file == nullptr && planted != entry_kind::file)
        fatal(planted_input_error(path, planted == entry_kind::planted_link));
    if (input.file == nullptr)
        fatal(cannot_open_input_error(path, std::strerror(errno), ""));
    const file_identity identity = identity_of(input.file);
    if (text.identity.known() && identity != text.identity)
        fatal(input_changed_error(path));
    text.identity = identity;
    std::setvbuf(input.file, nullptr, _IONBF, 0);
    input.name = path.c_str();
    const encode_result result =
        encode_input(input, {}, settings, member.label, stream, in_file(path), report);
    close_input(input);
    return result;
}

// True when the output is one of the files being packed, or stands in one
// of the folders being packed.
bool is_inside(const output_place &place, const folder_contents &contents)
{
    for (const packed_folder &folder : contents.folders)
        if (place.folder.known() && place.folder == folder.folder.identity)
            return true;
    for (const packed_text &text : contents.texts)
        if (place.file.known() && place.file == text.identity)
            return true;
    return false;
}

}  // namespace

void pack_folder(const char *folder_name, const run_options &options, calculator model,
                 const char *output_name, bool to_standard_output)
{
    const calculator_model &calc = model_of(model);
    progress(converting_text("TXT", file_kind(calc, GROUP_LETTER)));
    folder_contents contents = texts_of_folder(folder_name, options, model);
    std::vector<packed_member> &members = contents.members;

    // Every file is encoded once before the output is made, so that any
    // failure leaves it alone and the header knows each block's size.
    for (packed_member &member : members) {
        encode_stream stream;
        // The block in the group: zeros, data, checksum.
        member.block_size = static_cast<std::uint32_t>(
            encode_file(contents, member, options.settings, stream, true).file.size() -
            SINGLE_BLOCK_OFFSET);
    }
    const packed_header packed = pack_members(members, model, read_clock());
    if (!packed.error.empty())
        fatal(packed.error);

    create_output(output_name, false, to_standard_output);
    if (!to_standard_output && is_inside(last_output_place(), contents))
        fatal(output_inside_input_error(output_name));
    write_output(packed.bytes.data(), packed.bytes.size());
    for (const packed_member &member : members) {
        encode_stream stream;
        const byte_span file = encode_file(contents, member, options.settings, stream, false).file;
        if (file.size() != SINGLE_BLOCK_OFFSET + member.block_size)
            fatal(input_changed_error(path_of(contents, member)));
        write_output(file.data() + SINGLE_BLOCK_OFFSET, member.block_size);
    }
    check_console();
    finish_output();
    progress(ENCODING_DONE);
    const bool only_texts = std::all_of(members.begin(), members.end(), [](const packed_member &m) {
        return m.label.kind == variable_kind::text;
    });
    progress(group_size_text(calc, members.size(), only_texts, packed.header.file_length));
}
