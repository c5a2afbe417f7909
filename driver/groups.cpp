#include "groups.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#ifdef _WIN32
#include <direct.h>

#include "wide.h"
#endif

#include "console.h"
#include "graphlink/decode.h"
#include "graphlink/names.h"
#include "output.h"

namespace {

// folder\name, as the run writes calculator text.
std::string full_name(const variable_entry &variable, const conversion_settings &settings)
{
    std::string name = name_text(variable.folder, settings);
    name += '\\';
    name += name_text(variable.name, settings);
    return name;
}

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
    std::vector<variable_entry> texts;
    std::string others;
    for (const variable_entry &v : header.variables) {
        if (v.type == TEXT_TYPE) {
            texts.push_back(v);
            continue;
        }
        char type[16];
        std::snprintf(type, sizeof type, " (type 0x%02X)", v.type);
        others += others.empty() ? "" : ", ";
        others += full_name(v, settings);
        others += type;
    }
    if (!others.empty())
        warn("Warning: variables that are not text were skipped: %s\n", others.c_str());
    if (texts.empty())
        fatal("\nThe file holds no text variable.\n\n");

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
    decode_stream stream;
    try {
        stream = start_decoding(settings);
    } catch (const std::bad_alloc &) {
        no_memory_to_store();
    }
    const auto frame = single_file_header(variable, model);
    std::span<std::uint8_t> buffer = decode_buffer(stream);
    std::copy(frame.begin(), frame.end(), buffer.begin());
    const std::span<const char> first = decode_part(stream, buffer.first(frame.size()));
    write_output(first.data(), first.size());
    const std::uint64_t end = offset + variable.block_size;
    while (offset < end && !input.ended) {
        buffer = decode_buffer(stream);
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, buffer.size()));
        const std::size_t got = read_input(input, buffer.first(want));
        offset += got;
        const std::span<const char> text = decode_part(stream, buffer.first(got));
        write_output(text.data(), text.size());
    }
    const std::span<const char> rest = finish_decoding(stream);
    write_output(rest.data(), rest.size());
    const std::string name = full_name(variable, settings);
    for (std::string_view reason : check_reasons(stream.check))
        warn("Warning: Invalid %.*s Graph Link Text File (%.*s in %s)\n",
             printed(model_of(model).name), model_of(model).name.data(), printed(reason),
             reason.data(), name.c_str());
}

}  // namespace

bool names_folder(const char *name)
{
    const std::string_view text = name;
#ifdef _WIN32
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        return true;
    struct _stat64 st;
    return _wstat64(to_wide(name).c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0;
#else
    if (!text.empty() && text.back() == '/')
        return true;
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
#endif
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
        fatal("\nThe file's variables overlap its header.\n\n");
    for (std::size_t i = 1; i < texts.size(); i++)
        if (texts[i].block_offset < texts[i - 1].block_offset + texts[i - 1].block_size)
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
        warn("Warning: Invalid %.*s Graph Link Text File (bad filelength specification)\n",
             printed(calc.name), calc.name.data());
    close_input(input);
    check_console();
    finish_output();
    progress(" done.\n");
}
