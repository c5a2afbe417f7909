// The page's window on the core: plain C functions over bytes in the
// module's memory. Each conversion leaves its result (the output's bytes,
// the warnings, an error, its preview) until the next one, for the page to
// read with the getters. The rules are the command line's: the same core,
// the same option rules and the same messages.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/layout.h"
#include "graphlink/names.h"
#include "session/file_names.h"
#include "session/group.h"
#include "session/messages.h"
#include "session/options.h"
#include "session/whole.h"

namespace {

// A group's variable as the page lists it.
struct listed_entry {
    std::string folder, name;  // as the run writes calculator text, shown
    std::string file_name;     // the file it unpacks to, FOLDER/NAME.txt
    int type = 0;
    std::uint32_t size = 0;  // its data's bytes, as link programs count them
};

struct conversion_result {
    std::vector<std::uint8_t> output;
    std::string warnings;
    std::string error;
    std::vector<listed_entry> entries;  // a group's variables
    std::string file_name;              // of the download: the variable's, or the group's
    bool from_text = false;             // the input was a text, made into a variable
    // The variable file whose text the preview shows (the output, when
    // empty), and its model.
    std::vector<std::uint8_t> shown;
    calculator shown_model = calculator::ti92;
    std::string preview;
};

conversion_result result;
run_options options;
calculator model = calculator::ti92;
local_time now = {1, 1, 1970, 0, 0};

// The texts of the group being packed, each with the name of its file and
// its block.
struct packed_block {
    std::string file_name;
    variable_entry variable;
    std::vector<std::uint8_t> block;
};
std::vector<packed_block> packed;

// The text of a whole Graph Link file in memory, decoded part by part as a
// run reads it; the checks' warnings go to `warnings`.
std::string decode_file(byte_span file, const conversion_settings &settings, calculator of,
                        const std::string &where, std::string *warnings)
{
    decode_stream stream = start_decoding(settings);
    std::string text;
    decode_whole(stream, file,
                 [&](std::span<const char> part) { text.append(part.data(), part.size()); });
    if (warnings != nullptr)
        *warnings += decoding_warnings(stream, model_of(of), where);
    return text;
}

// A name the page gives (typed, or a file's), in the text the run maps:
// with /c its code page 437 bytes.
std::string given_text(std::string_view text)
{
    return options.settings.mapping == text_mapping::code_page_437 ? utf8_as_code_page_437(text)
                                                                   : std::string(text);
}

// A text of the run's (a name, a warning, an error) as the page shows it:
// with /c its code page 437 characters, else its bytes as UTF-8.
std::string shown_text(const std::string &text)
{
    return options.settings.mapping == text_mapping::code_page_437 ? code_page_437_as_utf8(text)
                                                                   : text;
}

// The calculator's text of a variable file, shown through the UTF-8 table
// with each line's mark first and no wrap.
std::string preview_of(byte_span file, calculator of)
{
    conversion_settings shown;
    shown.mapping = text_mapping::utf8;
    shown.line_marks = true;
    return decode_file(file, shown, of, "", nullptr);
}

// The label of a new variable: the name as a file's stem gives it, or as
// /n gives it when typed; the folder main, or as /f gives it.
bool label_for(const char *given_name, bool name_typed, const char *given_folder,
               variable_label &label)
{
    const std::string name = given_text(given_name), folder = given_text(given_folder);
    const std::optional<std::string> typed_name = name_typed ? std::optional(name) : std::nullopt;
    const std::optional<std::string> typed_folder =
        folder != "main" ? std::optional(folder) : std::nullopt;
    run_options named = options;
    for (const auto &[text, field, is_folder] : {std::tuple{typed_name, &named.name, false},
                                                 std::tuple{typed_folder, &named.folder, true}}) {
        if (!text)
            continue;
        if (const char *reason = name_reason(*text, options.settings, is_folder)) {
            result.error = reason;
            return false;
        }
        *field = name_from_text(*text, options.settings);
    }
    label = label_of(model, named, name);
    return true;
}

// Encodes a text for the labelled variable; false, with the error, when it
// is too long. The file lives in the stream.
bool encode_text(byte_span text, const variable_label &label, encode_stream &stream,
                 encode_result &encoded, const std::string &where)
{
    stream = start_encoding(options.settings);
    encoded = encode_whole(stream, text, label, now);
    if (encoded.too_long) {
        result.error = too_long_error(model_of(label.model), where);
        return false;
    }
    result.warnings += encoding_warnings(encoded, label, options.settings, where);
    return true;
}

// A Graph Link file's header, with the checks a run makes before it reads
// the blocks; false, with the error, where it stops.
bool read_file(byte_span file, calculator of, graph_link_header &header)
{
    const file_reading reading = read_file_header(file, of, file.size(), options.settings);
    if (!reading.error.empty()) {
        result.error = reading.error;
        return false;
    }
    header = reading.header;
    return true;
}

}  // namespace

extern "C" {

// The settings of the next conversions: the mapping (0 none, 1 code page
// 437, 2 UTF-8), the wrap as its option (/w, /wNNN, or empty for none),
// line marks, the model of new variables and the time of their comment.
// Returns the reason when the wrap is no sound option (there is then no
// wrap), else "".
const char *vx_set(int mapping, const char *wrap, int line_marks, int new_model, int month, int day,
                   int year, int hour, int minute)
{
    options = {};
    options.settings.mapping = static_cast<text_mapping>(mapping);
    options.settings.line_marks = line_marks != 0;
    model = CALCULATORS[std::min<std::size_t>(static_cast<std::size_t>(std::max(new_model, 0)),
                                              CALCULATORS.size() - 1)]
                .id;
    now = {month, day, year, hour, minute};
    std::string argument = wrap;
    char *const arguments[] = {argument.data()};
    const run_options wrapping = parse_options(std::span(arguments, argument.empty() ? 0 : 1));
    options.settings.line_length = wrapping.settings.line_length;
    return wrapping.invalid ? wrapping.invalid->reason : "";
}

// Converts a file in the direction its first bytes tell: 1 a text made
// into a variable named after `name` (typed, or a file name), 2 a
// variable read into text, 3 a group whose variables are listed; 0 an
// error.
int vx_convert(const std::uint8_t *data, std::size_t size, const char *name, int name_typed,
               const char *folder)
{
    result = {};
    const byte_span file(data, size);
    const auto of = graph_link_calculator(file.first(std::min(size, SIGNATURE_SIZE)));
    if (!of) {
        result.from_text = true;
        variable_label label;
        if (!label_for(name, name_typed != 0, folder, label))
            return 0;
        encode_stream stream;
        encode_result encoded;
        if (!encode_text(file, label, stream, encoded, ""))
            return 0;
        result.output.assign(encoded.file.begin(), encoded.file.end());
        result.shown_model = model;
        result.file_name = file_name_of(label.name, options.settings) +
                           std::string(model_of(label.model).extension);
        return 1;
    }
    graph_link_header header;
    if (!read_file(file, *of, header))
        return 0;
    if (!header.group) {
        const std::string text = decode_file(file, options.settings, *of, "", &result.warnings);
        result.output.assign(text.begin(), text.end());
        result.shown.assign(file.begin(), file.end());
        result.shown_model = *of;
        result.file_name = file_name_of(header.variables.front().name, options.settings) + ".txt";
        return 2;
    }
    result.warnings = skipped_warning(header.variables, options.settings);
    if (size != header.file_length)
        result.warnings += invalid_file_warning(model_of(*of), BAD_FILE_LENGTH, "");
    if (text_variables(header).empty()) {
        result.error = NO_TEXT_ERROR;
        return 0;
    }
    // A block: 4 zeros, the data, a checksum of 2.
    constexpr std::uint32_t BLOCK_FRAME = 6;
    for (const variable_entry &v : header.variables)
        result.entries.push_back({shown_text(name_text(v.folder, options.settings)),
                                  shown_text(name_text(v.name, options.settings)),
                                  file_name_of(v.folder, options.settings) + "/" +
                                      file_name_of(v.name, options.settings) + ".txt",
                                  v.type, v.block_size - std::min(v.block_size, BLOCK_FRAME)});
    return 3;
}

// Reads the group's variable `index` (a text) into text, as the single
// file it would be; 2, or 0 for an error.
int vx_unpack(const std::uint8_t *data, std::size_t size, int index)
{
    result = {};
    const byte_span file(data, size);
    const auto of = graph_link_calculator(file.first(std::min(size, SIGNATURE_SIZE)));
    graph_link_header header;
    if (!of || !read_file(file, *of, header) || !header.group || index < 0 ||
        static_cast<std::size_t>(index) >= header.variables.size())
        return 0;
    const variable_entry &v = header.variables[static_cast<std::size_t>(index)];
    if (v.type != TEXT_TYPE)
        return 0;
    std::vector<std::uint8_t> single;
    const auto frame = single_file_header(v, *of);
    single.assign(frame.begin(), frame.end());
    const std::size_t start = std::min<std::size_t>(v.block_offset, size);
    const std::size_t end =
        std::min<std::size_t>(std::uint64_t{v.block_offset} + v.block_size, size);
    single.insert(single.end(), data + start, data + end);
    const std::string text = decode_file(single, options.settings, *of,
                                         in_variable(v, options.settings), &result.warnings);
    result.output.assign(text.begin(), text.end());
    result.shown = std::move(single);
    result.shown_model = *of;
    return 2;
}

// Starts a group of the model's texts.
void vx_pack_begin()
{
    packed.clear();
    result = {};
}

// Adds a text of the named file as a variable, named as in vx_convert; 1,
// or 0 with the error (the group is then not to be written).
int vx_pack_add(const std::uint8_t *data, std::size_t size, const char *file_name, const char *name,
                int name_typed, const char *folder)
{
    variable_label label;
    if (!label_for(name, name_typed != 0, folder, label))
        return 0;
    if (name_typed == 0)
        label.name = name_of_file(packed_stem(given_text(file_name)), options.settings);
    const std::string where = in_file(file_name);
    encode_stream stream;
    encode_result encoded;
    if (!encode_text({data, size}, label, stream, encoded, where))
        return 0;
    packed_block text;
    text.file_name = file_name;
    text.variable.folder = label.folder;
    text.variable.name = label.name;
    text.variable.block_size =
        static_cast<std::uint32_t>(encoded.file.size() - SINGLE_BLOCK_OFFSET);
    text.block.assign(encoded.file.begin() + SINGLE_BLOCK_OFFSET, encoded.file.end());
    packed.push_back(std::move(text));
    return 1;
}

// Writes the group, its texts in byte order of their files' names as the
// command line packs a folder: 1, or 0 when two files would become one
// variable, or it would hold too many entries.
int vx_pack_end()
{
    std::stable_sort(
        packed.begin(), packed.end(),
        [](const packed_block &a, const packed_block &b) { return a.file_name < b.file_name; });
    graph_link_header group = start_group(model, now);
    for (const packed_block &text : packed)
        group.variables.push_back(text.variable);
    if (const auto same = same_variables(group.variables)) {
        result.error =
            same_variable_error(packed[same->first].file_name, packed[same->second].file_name,
                                full_name(group.variables[same->second], options.settings));
        return 0;
    }
    const packed_header header = pack_header(std::move(group));
    if (!header.error.empty()) {
        result.error = header.error;
        return 0;
    }
    result.file_name =
        file_name_of(header.header.variables.empty() ? MAIN_FOLDER
                                                     : header.header.variables.front().folder,
                     options.settings) +
        std::string(model_of(model).group_extension);
    result.output = header.bytes;
    for (const packed_block &text : packed)
        result.output.insert(result.output.end(), text.block.begin(), text.block.end());
    packed.clear();
    return 1;
}

const std::uint8_t *vx_output()
{
    return result.output.data();
}

std::size_t vx_output_size()
{
    return result.output.size();
}

// The models, for the page's list: how many, and each one's label, as
// "TI-89 / Titanium (.89t)" (valid until the next call).
std::size_t vx_model_count()
{
    return CALCULATORS.size();
}

const char *vx_model_label(std::size_t index)
{
    static std::string label;
    const calculator_model &calc = CALCULATORS[std::min(index, CALCULATORS.size() - 1)];
    label = std::string(calc.models) + " (" + std::string(calc.extension) + ")";
    return label.c_str();
}

// The warnings and the error as the page shows them, each valid until the
// next call.
const char *vx_warnings()
{
    static std::string shown;
    shown = shown_text(result.warnings);
    return shown.c_str();
}

const char *vx_error()
{
    static std::string shown;
    shown = shown_text(result.error);
    return shown.c_str();
}

// True when the last conversion took a text, whether it converted or not.
int vx_from_text()
{
    return result.from_text ? 1 : 0;
}

// The name of the last result's download.
const char *vx_file_name()
{
    return result.file_name.c_str();
}

// The preview of the last variable made or read, made when first asked for.
const char *vx_preview()
{
    const std::vector<std::uint8_t> &shown = result.shown.empty() ? result.output : result.shown;
    if (result.preview.empty() && !shown.empty())
        result.preview = preview_of(shown, result.shown_model);
    return result.preview.c_str();
}

// The group's variables that the last conversion listed, each field apart,
// so that no byte of a name can shift another; the index must be below the
// count.
std::size_t vx_entry_count()
{
    return result.entries.size();
}

const char *vx_entry_folder(std::size_t index)
{
    return result.entries[index].folder.c_str();
}

const char *vx_entry_name(std::size_t index)
{
    return result.entries[index].name.c_str();
}

const char *vx_entry_file_name(std::size_t index)
{
    return result.entries[index].file_name.c_str();
}

int vx_entry_type(std::size_t index)
{
    return result.entries[index].type;
}

std::uint32_t vx_entry_size(std::size_t index)
{
    return result.entries[index].size;
}

// The largest file the page reads, and the error for a larger one.
double vx_file_limit()
{
    return static_cast<double>(MAX_PAGE_FILE_SIZE);
}

const char *vx_file_limit_error()
{
    return FILE_TOO_LARGE_ERROR;
}

}  // extern "C"
