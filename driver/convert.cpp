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
// program stored tokenized ends the run.
void decode_input(input_stream &input, byte_span head, std::uint64_t most, std::uint64_t &taken,
                  const conversion_settings &settings, const calculator_model &model,
                  const variable_entry &variable, const std::string &where)
{
    decode_stream stream;
    try {
        stream = start_decoding(settings);
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    std::uint64_t read = 0;
    do {
        const std::size_t from_head = head.size();
        const byte_span part = read_part(input, decode_buffer(stream), head, most - read);
        read += part.size() - from_head;
        write_text(decode_part(stream, part));
    } while (!input.ended && read < most);
    taken += read;
    const std::span<const char> rest = finish_decoding(stream);
    if (stream.tokenized)
        fatal(tokenized_error(*stream.kind, variable, settings));
    write_text(rest);
    warn(decoding_warnings(stream, model, where));
}

}  // namespace

// 92T-->TXT: the text is written as the file goes by; the checks' warnings
// follow once the whole file has been read.
void convert_to_text(input_stream &input, byte_span head, const conversion_settings &settings,
                     const calculator_model &model, const variable_entry &variable)
{
    progress(converting_text(file_kind(model, kind_read_as(variable.type).letter), "TXT"));
    std::uint64_t taken = 0;
    decode_input(input, head, UINT64_MAX, taken, settings, model, variable, "");
    commit_output(input);
    progress(DECODING_DONE);
}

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
    if (result.too_long)
        fatal(too_long_error(calc, kind_of(label.kind), where));
    if (result.other_kind)
        fatal(other_kind_error(kind_of(label.kind), where));
    if (report)
        warn(encoding_warnings(result, result.label, settings, where));
    return result;
}

}  // namespace

// TXT-->92T: the file is written whole once it is built.
void convert_to_variable(input_stream &input, byte_span head, const conversion_settings &settings,
                         const variable_label &label)
{
    const calculator_model &calc = model_of(label.model);
    const kind_model &kind = kind_of(label.kind);
    progress(converting_text("TXT", file_kind(calc, kind.letter)));
    encode_stream stream;
    const encode_result result = encode_input(input, head, settings, label, stream, "");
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

// The variables that the run converts, in the order their blocks stand in
// the file; ends the run where none or several would go to one file. The
// skipped variables are warned of here, unless the file holds programs:
// those chosen and stored tokenized are skipped too, once their blocks tell.
std::vector<variable_entry> chosen_texts(const graph_link_header &header,
                                         const run_options &options, bool to_folder)
{
    const conversion_settings &settings = options.settings;
    std::vector<variable_entry> texts = text_variables(header);
    if (!header.group)
        return texts;
    if (std::none_of(header.variables.begin(), header.variables.end(), may_be_tokenized))
        warn(skipped_warning(header.variables, {}, settings));
    if (texts.empty())
        fatal(NO_TEXT_ERROR);

    const auto selected = [&](const variable_entry &v) {
        return (!options.name || v.name == *options.name) &&
               (!options.folder || v.folder == *options.folder);
    };
    std::erase_if(texts, [&](const variable_entry &v) { return !selected(v); });
    if (texts.empty())
        fatal(NO_TEXT_OF_THAT_NAME_ERROR);
    if (texts.size() > 1 && !to_folder)
        fatal(several_texts_error(texts, settings));
    std::sort(texts.begin(), texts.end(), [](const variable_entry &a, const variable_entry &b) {
        return a.block_offset < b.block_offset;
    });
    return texts;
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

// Decodes one variable's block, read from the input, as the single-variable
// file it would be, and warns of each check it fails.
void unpack_variable(input_stream &input, std::uint64_t &offset, const variable_entry &variable,
                     const conversion_settings &settings, calculator model)
{
    const auto frame = single_file_header(variable, model);
    decode_input(input, frame, variable.block_size, offset, settings, model_of(model), variable,
                 in_variable(variable, settings));
}

// The most bytes of a program's block that are read whole before its
// output is made: any program's, whose data the size field bounds.
constexpr std::uint64_t HELD_BLOCK_SIZE = 4 + 2 + 0xFFFF + 2;

// A variable's text, decoded from its whole block in memory, with the
// warnings of its checks; tokenized where it is a program the calculator
// has run.
whole_text decode_held(input_stream &input, std::uint64_t &offset, const variable_entry &variable,
                       const conversion_settings &settings, calculator model)
{
    const auto frame = single_file_header(variable, model);
    std::vector<std::uint8_t> file(frame.begin(), frame.end());
    file.resize(frame.size() + variable.block_size);
    const std::size_t got = read_input(input, std::span(file).subspan(frame.size()));
    offset += got;
    file.resize(frame.size() + got);
    try {
        return decode_whole_text(file, settings, model, in_variable(variable, settings));
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
}

// The file a variable goes to below the output folder (its name and a
// separator): FOLDER/NAME and its kind's suffix, by the file-name rule, its
// folder made where it is missing.
std::string member_file(const std::string &output_folder, const variable_entry &variable,
                        const conversion_settings &settings, std::vector<name_field> &folders_made)
{
    const std::string folder = output_folder + file_name_of(variable.folder, settings);
    if (std::find(folders_made.begin(), folders_made.end(), variable.folder) ==
        folders_made.end()) {
        make_output_folder(folder);
        folders_made.push_back(variable.folder);
    }
    return folder + "/" + file_name_of(variable.name, settings) +
           std::string(kind_read_as(variable.type).suffix);
}

}  // namespace

bool names_folder(const char *name)
{
    const std::string_view text = name;
    return (!text.empty() && is_separator(text.back())) || is_folder(name);
}

std::string file_in_folder(const char *folder, const std::string &file_name)
{
    std::string name = without_last_separators(folder);
    make_output_folder(name);
    if (name == "/")
        name.clear();
    return name + "/" + file_name;
}

void unpack_group(input_stream &input, byte_span head, const graph_link_header &header,
                  const run_options &options, const char *output_name, bool to_standard_output)
{
    const calculator_model &calc = model_of(header.model);
    const conversion_settings &settings = options.settings;
    const char letter =
        header.group ? GROUP_LETTER : kind_read_as(header.variables.front().type).letter;
    progress(converting_text(file_kind(calc, letter), "TXT"));
    const bool to_folder = names_folder(output_name);
    const std::vector<variable_entry> texts = chosen_texts(header, options, to_folder);

    const std::string output_folder = to_folder ? file_in_folder(output_name, "") : "";
    std::vector<name_field> folders_made;
    if (!header.group) {
        // A single-variable file, into a folder: the whole file, as it is
        // read into a file.
        const std::string file = member_file(output_folder, texts.front(), settings, folders_made);
        create_output(file.c_str(), is_input_file(input, file.c_str()), false);
        std::uint64_t taken = 0;
        decode_input(input, head, UINT64_MAX, taken, settings, calc, texts.front(), "");
        commit_output(input);
        progress(DECODING_DONE);
        return;
    }
    // Left uninitialized: most groups' blocks follow each other, and pages
    // that nothing reads into take no memory.
    const std::unique_ptr<std::uint8_t[]> skipped(new std::uint8_t[STREAM_PART]);
    const std::span<std::uint8_t> scratch(skipped.get(), STREAM_PART);
    std::uint64_t offset = head.size();
    std::vector<std::size_t> written;  // of texts, in the order of their outputs
    std::vector<variable_entry> tokenized;
    for (std::size_t i = 0; i < texts.size(); i++) {
        const variable_entry &variable = texts[i];
        if (!skip_to(input, offset, variable.block_offset, scratch))
            fatal(past_the_end_error(variable, settings));
        // A program's block is read before its output is made, for it may
        // hold no text.
        std::optional<whole_text> held;
        if (may_be_tokenized(variable) && variable.block_size <= HELD_BLOCK_SIZE) {
            held = decode_held(input, offset, variable, settings, header.model);
            if (held->tokenized && !to_folder)
                fatal(tokenized_error(kind_read_as(variable.type), variable, settings));
            if (held->tokenized) {
                tokenized.push_back(variable);
                continue;
            }
        }
        if (!to_folder) {
            create_output(output_name, is_input_file(input, output_name), to_standard_output);
        } else {
            const std::string file = member_file(output_folder, variable, settings, folders_made);
            if (const int same = create_member_output(file.c_str()); same >= 0)
                fatal(same_file_error(
                    full_name(texts[written[static_cast<std::size_t>(same)]], settings),
                    full_name(variable, settings), file));
        }
        written.push_back(i);
        if (held) {
            write_output(held->text.data(), held->text.size());
            warn(held->warnings);
        } else {
            unpack_variable(input, offset, variable, settings, header.model);
        }
        close_output();
    }
    if (std::any_of(header.variables.begin(), header.variables.end(), may_be_tokenized))
        warn(skipped_warning(header.variables, tokenized, settings));
    if (written.empty())
        fatal(NO_TEXT_ERROR);
    skip_to(input, offset, UINT64_MAX, scratch);
    if (offset != header.file_length)
        warn(invalid_file_warning(calc, kind_of(variable_kind::text), BAD_FILE_LENGTH, ""));
    commit_output(input);
    progress(DECODING_DONE);
}

namespace {

// A text file of the folder to pack, and the variable it becomes.
struct packed_text {
    std::string path;
    variable_label label;
};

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
    default:
        return UNREADABLE_REASON;
    }
}

// The entries of a folder, in byte order of their names.
std::vector<folder_entry> sorted_entries(const std::string &folder)
{
    std::vector<folder_entry> entries = list_folder(folder);
    std::sort(entries.begin(), entries.end(),
              [](const folder_entry &a, const folder_entry &b) { return a.name < b.name; });
    return entries;
}

// What a folder to pack holds: its texts, the subfolders of its first
// level, and the entries left out with why.
struct folder_contents {
    std::vector<packed_text> texts;
    std::vector<std::string> subfolders;
    std::vector<std::pair<std::string, std::string>> left_out;
};

// Adds the folder's .txt files, in byte order of their names, as variables
// of the calculator folder; a subfolder is kept where the folder is the
// first level, left out below it, as is anything but a file.
void add_entries(const std::string &folder, const name_field &calculator_folder, bool first_level,
                 const run_options &options, calculator model, folder_contents &contents)
{
    for (const folder_entry &entry : sorted_entries(folder)) {
        const std::string path = folder + "/" + entry.name;
        if (entry.kind == entry_kind::folder && first_level) {
            contents.subfolders.push_back(entry.name);
        } else if (entry.kind != entry_kind::file) {
            contents.left_out.emplace_back(path, why_left_out(entry.kind));
        } else if (const kind_model *const kind = kind_of_file_name(entry.name)) {
            packed_text text;
            text.path = path;
            text.label.model = model;
            text.label.kind = kind->id;
            text.label.folder = calculator_folder;
            text.label.name = name_of_file(packed_stem(entry.name), options.settings);
            text.label.name_fixed = true;  // a file's name names its variable
            contents.texts.push_back(text);
        }
    }
}

// The folder's texts for a group: its own in folder main (or /f's), then
// those of each subfolder in byte order, in a calculator folder of the
// subfolder's name (the first folder's too, where they are alike). Two
// subfolders of one calculator folder, or two files of one variable, end
// the run before anything is written.
std::vector<packed_text> texts_of_folder(const char *folder_name, const run_options &options,
                                         calculator model)
{
    const conversion_settings &settings = options.settings;
    const std::string folder = without_last_separators(folder_name);
    const name_field first_folder = options.folder.value_or(MAIN_FOLDER);
    folder_contents contents;
    add_entries(folder, first_folder, true, options, model, contents);
    std::vector<std::pair<name_field, std::string>> subfolders;
    // Subfolders come from the first level only, so this list stays as it is.
    for (const std::string &subfolder : contents.subfolders) {
        const std::string path = folder + "/" + subfolder;
        const name_field calculator_folder = name_of_file(subfolder, settings);
        for (const auto &[other, other_path] : subfolders)
            if (other == calculator_folder)
                fatal(same_folder_error(other_path, path, shown(name_text(other, settings))));
        subfolders.emplace_back(calculator_folder, path);
        add_entries(path, calculator_folder, false, options, model, contents);
    }
    warn(not_packed_warning(contents.left_out));
    std::vector<packed_text> &texts = contents.texts;
    std::vector<variable_entry> variables(texts.size());
    for (std::size_t i = 0; i < texts.size(); i++) {
        variables[i].folder = texts[i].label.folder;
        variables[i].name = texts[i].label.name;
    }
    if (const auto same = same_variables(variables))
        fatal(same_variable_error(texts[same->first].path, texts[same->second].path,
                                  full_name(variables[same->second], settings)));
    // Each folder's variables stand together, folders in order of first use.
    std::vector<name_field> folders;
    for (const packed_text &text : texts)
        if (std::find(folders.begin(), folders.end(), text.label.folder) == folders.end())
            folders.push_back(text.label.folder);
    std::stable_sort(texts.begin(), texts.end(), [&](const packed_text &a, const packed_text &b) {
        return std::find(folders.begin(), folders.end(), a.label.folder) <
               std::find(folders.begin(), folders.end(), b.label.folder);
    });
    if (texts.empty())
        fatal(no_text_file_error(folder_name));
    return texts;
}

// Encodes one file of the folder, with its warnings where report says so;
// the result's file lives in the stream.
encode_result encode_file(const packed_text &text, const conversion_settings &settings,
                          encode_stream &stream, bool report)
{
    input_stream input = open_input(text.path.c_str());
    input.name = text.path.c_str();
    const encode_result result =
        encode_input(input, {}, settings, text.label, stream, in_file(text.path), report);
    close_input(input);
    return result;
}

}  // namespace

void pack_folder(const char *folder_name, const run_options &options, calculator model,
                 const char *output_name, bool to_standard_output)
{
    const calculator_model &calc = model_of(model);
    progress(converting_text("TXT", file_kind(calc, GROUP_LETTER)));
    const std::vector<packed_text> texts = texts_of_folder(folder_name, options, model);

    // Every file is encoded once before the output is made, so that any
    // failure leaves it alone and the header knows each block's size.
    graph_link_header header = start_group(model, read_clock());
    for (const packed_text &text : texts) {
        encode_stream stream;
        variable_entry variable;
        variable.folder = text.label.folder;
        variable.name = text.label.name;
        variable.type = kind_of(text.label.kind).type;
        // The block in the group: zeros, data, checksum.
        variable.block_size = static_cast<std::uint32_t>(
            encode_file(text, options.settings, stream, true).file.size() - SINGLE_BLOCK_OFFSET);
        header.variables.push_back(variable);
    }
    const packed_header packed = pack_header(std::move(header));
    if (!packed.error.empty())
        fatal(packed.error);

    create_output(output_name, false, to_standard_output);
    write_output(packed.bytes.data(), packed.bytes.size());
    for (std::size_t i = 0; i < texts.size(); i++) {
        encode_stream stream;
        const byte_span file = encode_file(texts[i], options.settings, stream, false).file;
        const std::size_t block_size = packed.header.variables[i].block_size;
        if (file.size() != SINGLE_BLOCK_OFFSET + block_size)
            fatal(input_changed_error(texts[i].path));
        write_output(file.data() + SINGLE_BLOCK_OFFSET, block_size);
    }
    check_console();
    finish_output();
    progress(ENCODING_DONE);
    const bool only_texts = std::all_of(texts.begin(), texts.end(), [](const packed_text &text) {
        return text.label.kind == variable_kind::text;
    });
    progress(group_size_text(calc, texts.size(), only_texts, packed.header.file_length));
}
