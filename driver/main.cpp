// varlex: converts DOS text files to and from the Graph Link text variables
// of the TI-92 family (TI-92, TI-89, TI-92 Plus, Voyage 200).
//
// The direction follows from the input: a file that begins with one of the
// Graph Link signatures is written out as text, anything else becomes a
// variable.
// This file is the run's sequence; the console, the input and the output
// each have their own file, and the conversions work on bytes in memory.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/console.h"
#include "driver/convert.h"
#include "driver/files.h"
#include "driver/input.h"
#include "driver/output.h"
#include "driver/run.h"
#include "graphlink/layout.h"
#include "graphlink/listing.h"
#include "graphlink/names.h"
#include "session/file_names.h"
#include "session/group.h"
#include "session/messages.h"
#include "session/options.h"

namespace {

// Names an invalid argument with its reason, shows the usage text and ends
// the run.
[[noreturn]] void refuse(std::string_view argument, const char *reason)
{
    report_error(invalid_argument_error(argument, reason));
    print_usage();
    std::exit(EXIT_FAILURE);
}

// Ends the run where an option is not sound.
void refuse_invalid(const run_options &options)
{
    if (options.invalid)
        refuse(options.invalid->argument, options.invalid->reason);
}

// Reads the rest of a Graph Link file's header behind its signature in
// head: the entry count, then the table of entries, as far as the file
// holds them. A count of more entries than may be read stops at the count.
void read_rest_of_header(input_stream &input, std::vector<std::uint8_t> &head)
{
    const auto read_to = [&](std::size_t size) {
        const std::size_t had = head.size();
        if (size <= had)
            return;
        head.resize(size);
        head.resize(had + read_input(input, std::span(head).subspan(had)));
    };
    read_to(ENTRIES_OFFSET);
    const std::size_t entries = stored_entry_count(head);
    if (entries <= MAX_ENTRIES)
        read_to(header_size(std::max<std::size_t>(entries, 1)));
}

// Reads more of a text that begins as a listing, or may: as far as its
// start names the variable and its kind.
void read_more_of_listing(input_stream &input, std::vector<std::uint8_t> &head)
{
    if (input.ended || (!begins_listing(head) && !may_begin_listing(head)))
        return;
    const std::size_t had = head.size();
    head.resize(std::max(had, LISTING_START_SIZE));
    head.resize(had + read_input(input, std::span(head).subspan(had)));
}

// The model, folder and name of a new variable: from /m, /f and /n, else
// from the output's name (its extension, the folder main, its stem), or
// the input's stem when the output is standard output or a folder; a
// listing names its variable, and its kind where nothing else does. Where
// the input is standard input too there is no name to take, and the run
// stops, but for a program or function into standard output, whose header
// may name it.
variable_label label_for(const run_options &options, const char *input_name,
                         const char *output_name, bool to_folder, byte_span text_start)
{
    const bool from_input = to_folder || names_standard_stream(output_name);
    const char *named = from_input ? input_name : output_name;
    const listing_start listing = read_listing_start(text_start);
    const variable_label label = label_of(options.model.value_or(calculator_for_name(output_name)),
                                          kind_of_new(options, kind_named_by(output_name), listing),
                                          options, named, listing);
    const bool headed = !kind_of(label.kind).header_word.empty();
    if (!label.name_fixed && names_standard_stream(named) && (to_folder || !headed))
        fatal(to_folder ? NAME_FROM_STANDARD_INPUT_ERROR : NAME_STANDARD_STREAMS_ERROR);
    return label;
}

// A Graph Link file of the model, its first bytes in head, into what the
// output names: another variable file, a group's texts in a folder, or a
// variable's text.
void convert_from_variable(input_stream &input, std::vector<std::uint8_t> head, calculator model,
                           const run_options &options, const char *output_name,
                           bool to_standard_output, bool output_is_input)
{
    read_rest_of_header(input, head);
    file_reading file = read_file_header(head, model, input_size(input));
    if (!file.error.empty())
        fatal(file.error);
    const bool to_folder = !to_standard_output && names_folder(output_name);
    if (const auto target = variable_target_of(options, output_name, to_folder)) {
        convert_variable(input, std::move(head), file.header, options, *target, output_name,
                         to_standard_output, output_is_input);
    } else if (file.header.group) {
        // The table is read: only its size matters from now on.
        const std::uint64_t offset = head.size();
        std::vector<std::uint8_t>().swap(head);
        unpack_group(input, offset, std::move(file.header), options, output_name,
                     to_standard_output);
    } else {
        convert_to_text(input, head, options.settings, model_of(model),
                        file.header.variables.front(), output_name, to_standard_output,
                        output_is_input);
    }
}

// A text, its first bytes in head, into the variable file the output
// names, or into a folder as the variable's file by the file-name rule,
// with its model's extension.
void convert_from_text(input_stream &input, std::vector<std::uint8_t> head,
                       const run_options &options, const char *input_name, const char *output_name,
                       bool to_standard_output, bool output_is_input)
{
    read_more_of_listing(input, head);
    const bool to_folder = !to_standard_output && names_folder(output_name);
    const variable_label label = label_for(options, input_name, output_name, to_folder, head);
    if (to_folder) {
        const std::size_t folder = open_output_folder(output_name);
        const std::string name = file_name_of(label.name) +
                                 extension_of(model_of(label.model), kind_of(label.kind).letter);
        create_output_in(folder, name,
                         is_input_file(input, output_file_name(folder, name).c_str()));
    } else {
        create_output(output_name, output_is_input, to_standard_output);
    }
    // From standard input to standard output only a program's header can
    // name the variable.
    const bool unnamed = !label.name_fixed && names_standard_stream(input_name) &&
                         names_standard_stream(output_name);
    convert_to_variable(input, head, options.settings, label, unnamed);
}

// The run of an input file: its first bytes are read before the output is
// created, so that an input that cannot be read leaves the output alone;
// they tell the direction.
void convert_input(const run_options &options, const char *input_name, const char *output_name,
                   bool to_standard_output)
{
    input_stream input = open_input(input_name, is_option(input_name) ? OPTIONS_FOLLOW_HINT : "");
    refuse_invalid(options);
    // Standard output that is the input file would write into what is
    // still to be read.
    const bool output_is_input = is_input_file(input, output_name);
    if (to_standard_output && output_is_input)
        fatal(cannot_create_output_error(output_name, IS_THE_INPUT_REASON));
    std::vector<std::uint8_t> head(SIGNATURE_SIZE);
    head.resize(read_input(input, head));
    if (const auto model = graph_link_calculator(head))
        convert_from_variable(input, std::move(head), *model, options, output_name,
                              to_standard_output, output_is_input);
    else
        convert_from_text(input, std::move(head), options, input_name, output_name,
                          to_standard_output, output_is_input);
}

// A folder into a group, when the output's name or /m says so, and nothing
// else.
void convert_folder(const run_options &options, const char *input_name, const char *output_name,
                    bool to_standard_output)
{
    refuse_invalid(options);
    const auto group_model = options.model ? options.model : group_calculator_for_name(output_name);
    if (group_model && options.name)
        refuse(options.name_argument, NAME_FROM_FILES_REASON);
    if (!group_model)
        fatal(folder_input_error(input_name));
    pack_folder(input_name, options, *group_model, output_name, to_standard_output);
}

}  // namespace

int run(int argc, char *argv[])
{
    open_standard_streams();
    const std::string_view only = argc == 2 ? argv[1] : "";
    if (only == "--version") {
        print_version();
        check_console();
        return EXIT_SUCCESS;
    }
    const bool to_standard_output =
        argc >= 3 && (names_standard_stream(argv[2]) || is_standard_output(argv[2]));
    if (to_standard_output)
        console_to_standard_error();
    // The options are read once, here; one that is not sound ends the run
    // only once the input has been opened.
    const run_options options = parse_options(std::span(argv + std::min(argc, 3), argv + argc));
    if (options.quiet)
        console_quiet();
    print_banner();
    if (only == "--help" || only == "-h" || only == "/?") {
        print_usage();
        check_console();
        return EXIT_SUCCESS;
    }
    if (argc < 3) {
        print_usage();
        return EXIT_FAILURE;
    }
    if (!names_standard_stream(argv[1]) && is_folder(argv[1]))
        convert_folder(options, argv[1], argv[2], to_standard_output);
    else
        convert_input(options, argv[1], argv[2], to_standard_output);
    check_console();
    return EXIT_SUCCESS;
}
