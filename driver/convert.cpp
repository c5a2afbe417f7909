#include "convert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#ifdef _WIN32
#include <direct.h>

#include "wide.h"
#endif

#include "console.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/names.h"
#include "messages.h"
#include "output.h"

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

// Gives the warnings of a step, if any.
void warn_all(const std::string &warnings)
{
    if (!warnings.empty())
        warn("%s", warnings.c_str());
}

// Decodes a Graph Link file to the output as it goes by: head (the bytes
// that came first), then at most `most` bytes of the input, which are
// added to `taken`. The checks' warnings follow, each with where added to
// its reason: empty, or the variable a group's block holds.
void decode_input(input_stream &input, byte_span head, std::uint64_t most, std::uint64_t &taken,
                  const conversion_settings &settings, const calculator_model &model,
                  const std::string &where)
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
    write_text(finish_decoding(stream));
    warn_all(decoding_warnings(stream, model, where));
}

}  // namespace

// 92T-->TXT: the text is written as the file goes by; the checks' warnings
// follow once the whole file has been read.
void convert_to_text(input_stream &input, byte_span head, const conversion_settings &settings,
                     const calculator_model &model)
{
    progress("Converting: %.*s --> TXT ...", printed(model.file_kind), model.file_kind.data());
    std::uint64_t taken = 0;
    decode_input(input, head, UINT64_MAX, taken, settings, model, "");
    commit_output(input);
    progress(" done.\n");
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
        stream = start_encoding(settings);
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    while (encode_part(stream, read_part(input, encode_buffer(stream), head)) && !input.ended) {
    }
    const encode_result result = finish_encoding(stream, label, read_clock());
    if (result.too_long)
        fatal("\n%s\n\n", too_long_error(calc, where).c_str());
    if (report)
        warn_all(encoding_warnings(result, label, settings, where));
    return result;
}

}  // namespace

// TXT-->92T: the file is written whole once it is built.
void convert_to_variable(input_stream &input, byte_span head, const conversion_settings &settings,
                         const variable_label &label)
{
    const calculator_model &calc = model_of(label.model);
    progress("Converting: TXT --> %.*s ...", printed(calc.file_kind), calc.file_kind.data());
    encode_stream stream;
    const encode_result result = encode_input(input, head, settings, label, stream, "");
    write_output(result.file.data(), result.file.size());
    commit_output(input);
    progress("done.\n");
    progress("%.*s Text Variable is %llu bytes.\n", printed(calc.name), calc.name.data(),
             static_cast<unsigned long long>(result.block_length));
}

namespace {

// A name as a file name: the bytes that a file name cannot hold (controls,
// / \ : * ? " < > |) become _, and so does a name of dots only, which would
// step out of the output's folder.
std::string file_name_of(const name_field &name, const conversion_settings &settings)
{
    std::string text = name_text(name, settings);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c))
            c = '_';
    if (text.find_first_not_of('.') == std::string::npos)
        text.assign(std::max<std::size_t>(text.size(), 1), '_');
    return text;
}

bool make_folder(const std::string &name)
{
#ifdef _WIN32
    return _wmkdir(to_wide(name).c_str()) == 0 || errno == EEXIST;
#else
    return mkdir(name.c_str(), 0777) == 0 || errno == EEXIST;
#endif
}

// The variables that the run converts, in the order their blocks stand in
// the file; ends the run where none or several would go to one file.
std::vector<variable_entry> chosen_texts(const graph_link_header &header,
                                         const run_options &options, bool to_folder)
{
    const conversion_settings &settings = options.settings;
    warn_all(skipped_warning(header.variables, settings));
    std::vector<variable_entry> texts;
    for (const variable_entry &v : header.variables)
        if (v.type == TEXT_TYPE)
            texts.push_back(v);
    if (texts.empty())
        fatal("\n%s\n\n", NO_TEXT_ERROR);

    const auto selected = [&](const variable_entry &v) {
        return (options.name_option.empty() ||
                v.name == option_name(options.name_option, settings)) &&
               (options.folder_option.empty() ||
                v.folder == option_name(options.folder_option, settings));
    };
    std::erase_if(texts, [&](const variable_entry &v) { return !selected(v); });
    if (texts.empty())
        fatal("\nThe file holds no text variable of that name.\n\n");
    if (texts.size() > 1 && !to_folder) {
        std::string names;
        for (const variable_entry &v : texts) {
            names += names.empty() ? "" : ", ";
            names += full_name(v, settings);
        }
        fatal("\nThe file holds several text variables: %s.\nChoose one with /nNAME (and "
              "/fFOLDER), or give a folder as the output.\n\n",
              names.c_str());
    }
    std::sort(texts.begin(), texts.end(), [](const variable_entry &a, const variable_entry &b) {
        return a.block_offset < b.block_offset;
    });
    return texts;
}

// Reads and drops the input's bytes up to the file offset `to`.
void skip_to(input_stream &input, std::uint64_t &offset, std::uint64_t to,
             std::vector<std::uint8_t> &scratch)
{
    while (offset < to && !input.ended) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - offset, scratch.size()));
        offset += read_input(input, {scratch.data(), want});
    }
}

// Decodes one variable's block, read from the input, as the single-variable
// file it would be, and warns of each check it fails.
void unpack_variable(input_stream &input, std::uint64_t &offset, const variable_entry &variable,
                     const conversion_settings &settings, calculator model)
{
    const auto frame = single_file_header(variable, model);
    decode_input(input, frame, variable.block_size, offset, settings, model_of(model),
                 " in " + full_name(variable, settings));
}

}  // namespace

bool names_folder(const char *name)
{
    const std::string_view text = name;
#ifdef _WIN32
    const bool separator = !text.empty() && (text.back() == '/' || text.back() == '\\');
#else
    const bool separator = !text.empty() && text.back() == '/';
#endif
    return separator || is_folder(name);
}

void unpack_group(input_stream &input, const std::vector<std::uint8_t> &header_bytes,
                  const run_options &options, calculator model, const char *output_name,
                  bool to_standard_output)
{
    const calculator_model &calc = model_of(model);
    const conversion_settings &settings = options.settings;
    progress("Converting: %.*s --> TXT ...", printed(calc.group_kind), calc.group_kind.data());
    const graph_link_header header = read_header(header_bytes, model);
    const bool to_folder = names_folder(output_name);
    const std::vector<variable_entry> texts = chosen_texts(header, options, to_folder);
    if (texts.front().block_offset < header_bytes.size())
        fatal("\n%s\n\n", OVERLAPS_HEADER_ERROR);
    for (std::size_t i = 1; i < texts.size(); i++)
        if (texts[i].block_offset <
            std::uint64_t{texts[i - 1].block_offset} + texts[i - 1].block_size)
            fatal("\nThe file's variables overlap.\n\n");

    std::string folder = output_name;
    if (to_folder && (folder.back() != '/' && folder.back() != '\\'))
        folder += '/';
    if (to_folder && !make_folder(folder))
        fatal("\nCan't create output file `%s' : %s\n\n", folder.c_str(), std::strerror(errno));
    std::vector<std::uint8_t> scratch(STREAM_PART);
    std::uint64_t offset = header_bytes.size();
    for (const variable_entry &variable : texts) {
        skip_to(input, offset, variable.block_offset, scratch);
        std::string name = output_name;
        if (to_folder) {
            name = folder + file_name_of(variable.folder, settings);
            if (!make_folder(name))
                fatal("\nCan't create output file `%s' : %s\n\n", name.c_str(),
                      std::strerror(errno));
            name += '/';
            name += file_name_of(variable.name, settings);
            name += ".txt";
        }
        create_output(name.c_str(), is_input_file(input, name.c_str()),
                      to_standard_output && !to_folder);
        unpack_variable(input, offset, variable, settings, model);
        close_output();
    }
    skip_to(input, offset, UINT64_MAX, scratch);
    if (offset != header.file_length)
        warn_all(invalid_file_warning(calc, BAD_FILE_LENGTH, ""));
    commit_output(input);
    progress(" done.\n");
}

namespace {

// A text file of the folder to pack, and the variable it becomes.
struct packed_text {
    std::string path;
    variable_label label;
};

// A .txt file in any letter case, with a name before the extension.
bool is_text_file_name(std::string_view name)
{
    return name.size() > 4 && ends_with_ignoring_case(name, ".txt");
}

// The regular .txt files of the folder, in byte order of their names, each
// in the calculator folder `folder`, appended to texts.
void add_texts(const std::string &folder, const name_field &calculator_folder,
               const run_options &options, calculator model, std::vector<packed_text> &texts)
{
    std::vector<std::string> names;
    for (const folder_entry &entry : list_folder(folder))
        if (entry.is_file && is_text_file_name(entry.name))
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        packed_text text;
        text.path = folder + "/" + name;
        text.label.model = model;
        text.label.folder = calculator_folder;
        text.label.name = name_from_text(variable_stem(name), options.settings);
        texts.push_back(text);
    }
}

// The folder's texts for a group: its own in folder main, then those of
// each subfolder in byte order, in a calculator folder of the subfolder's
// name (subfolders whose names map alike share one).
std::vector<packed_text> texts_of_folder(const char *folder_name, const run_options &options,
                                         calculator model)
{
    std::string folder = folder_name;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::vector<packed_text> texts;
    add_texts(folder, MAIN_FOLDER, options, model, texts);
    std::vector<std::string> subfolders;
    for (const folder_entry &entry : list_folder(folder))
        if (entry.is_folder)
            subfolders.push_back(entry.name);
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string &subfolder : subfolders)
        add_texts(folder + "/" + subfolder, name_from_text(subfolder, options.settings), options,
                  model, texts);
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
        fatal("\nNo .txt file in `%s'.\n\n", folder_name);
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
        encode_input(input, {}, settings, text.label, stream, " in `" + text.path + "'", report);
    close_input(input);
    return result;
}

}  // namespace

void pack_folder(const char *folder_name, const run_options &options, calculator model,
                 const char *output_name, bool to_standard_output)
{
    const calculator_model &calc = model_of(model);
    progress("Converting: TXT --> %.*s ...", printed(calc.group_kind), calc.group_kind.data());
    const std::vector<packed_text> texts = texts_of_folder(folder_name, options, model);

    // Every file is encoded once before the output is made, so that any
    // failure leaves it alone and the header knows each block's size.
    graph_link_header header = start_group(model, read_clock());
    for (const packed_text &text : texts) {
        encode_stream stream;
        variable_entry variable;
        variable.folder = text.label.folder;
        variable.name = text.label.name;
        // The block in the group: zeros, data, checksum.
        variable.block_size = static_cast<std::uint32_t>(
            encode_file(text, options.settings, stream, true).file.size() - SINGLE_BLOCK_OFFSET);
        header.variables.push_back(variable);
    }
    if (entry_count(header) > MAX_ENTRIES)
        fatal("\n%s\n\n", group_too_big_error().c_str());
    const std::uint32_t file_length = place_blocks(header);
    std::vector<std::uint8_t> header_bytes(header_size(entry_count(header)));
    write_header(header, header_bytes);

    create_output(output_name, false, to_standard_output);
    write_output(header_bytes.data(), header_bytes.size());
    for (std::size_t i = 0; i < texts.size(); i++) {
        encode_stream stream;
        const byte_span file = encode_file(texts[i], options.settings, stream, false).file;
        const std::size_t block_size = header.variables[i].block_size;
        if (file.size() != SINGLE_BLOCK_OFFSET + block_size)
            fatal("\nThe input file `%s' changed while it was read.\n\n", texts[i].path.c_str());
        write_output(file.data() + SINGLE_BLOCK_OFFSET, block_size);
    }
    check_console();
    finish_output();
    progress("done.\n");
    progress("%llu %.*s Text Variables in a group of %llu bytes.\n",
             static_cast<unsigned long long>(texts.size()), printed(calc.name), calc.name.data(),
             static_cast<unsigned long long>(file_length));
}
