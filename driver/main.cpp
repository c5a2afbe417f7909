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
#include "driver/input.h"
#include "driver/options.h"
#include "driver/output.h"
#include "driver/wide.h"
#include "graphlink/layout.h"
#include "graphlink/names.h"

namespace {

// The options from the third argument on; the first invalid one ends the
// run with the usage text.
run_options read_options(int argc, char *argv[])
{
    run_options options;
    for (int i = 3; i < argc; i++) {
        if (!apply_option(argv[i], options)) {
            warn("\nInvalid argument: `%s'\n\n", argv[i]);
            print_usage();
            std::exit(EXIT_FAILURE);
        }
    }
    // A name's length is known once the mapping, which any option may set, is.
    if (const auto argument = invalid_name_option(options)) {
        warn("\nInvalid argument: `%.*s'\n\n", printed(*argument), argument->data());
        print_usage();
        std::exit(EXIT_FAILURE);
    }
    return options;
}

// Reads the rest of a Graph Link file's header behind its signature in
// head: the entry count, then the entries. A file of more entries than may
// be read, or a calculator backup, ends the run.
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
    if (entries > MAX_ENTRIES)
        fatal("\nThe file has %llu entries; at most %llu can be read.\n\n",
              static_cast<unsigned long long>(entries),
              static_cast<unsigned long long>(MAX_ENTRIES));
    read_to(header_size(std::max<std::size_t>(entries, 1)));
    if (is_backup(head))
        fatal("\nThe file is a calculator backup, which holds no variable to convert.\n\n");
}

// The model, folder and name of a new variable: from /m, /f and /n, else
// from the output's name (its extension, the folder main, its stem).
variable_label label_for(const run_options &options, std::string_view output_name)
{
    variable_label label;
    label.model = options.model.value_or(calculator_for_name(output_name));
    if (!options.folder_option.empty())
        label.folder = option_name(options.folder_option, options.settings);
    label.name = options.name_option.empty()
                     ? name_from_text(variable_stem(output_name), options.settings)
                     : option_name(options.name_option, options.settings);
    return label;
}

// The whole run, on the command line's arguments in UTF-8 on Windows and as
// given elsewhere.
int run(int argc, char *argv[])
{
    open_standard_streams();
    const std::string_view only = argc == 2 ? argv[1] : "";
    if (only == "--version") {
        print_version();
        check_console();
        return EXIT_SUCCESS;
    }
    const bool to_standard_output = argc >= 3 && is_standard_output(argv[2]);
    if (to_standard_output)
        console_to_standard_error();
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
    const char *input_name = argv[1];
    const char *output_name = argv[2];
    // A folder makes a group when the output's name or /m says so; any
    // other output meets the folder as an input that cannot be read.
    if (is_folder(input_name)) {
        const run_options options = read_options(argc, argv);
        const auto group_model =
            options.model ? options.model : group_calculator_for_name(output_name);
        if (group_model) {
            pack_folder(input_name, options, *group_model, output_name, to_standard_output);
            check_console();
            return EXIT_SUCCESS;
        }
    }
    input_stream input = open_input(input_name);
    const run_options options = read_options(argc, argv);

    // Standard output that is the input file would write into what is
    // still to be read.
    const bool output_is_input = is_input_file(input, output_name);
    if (to_standard_output && output_is_input)
        fatal("\nCan't create output file `%s' : it is the input file\n\n", output_name);

    // The first bytes are read before the output is created, so that an
    // input that cannot be read leaves the output alone; they tell the
    // direction, and of a Graph Link file the header is read whole.
    std::vector<std::uint8_t> head(SIGNATURE_SIZE);
    head.resize(read_input(input, head));
    const auto model = graph_link_calculator(head);
    if (model)
        read_rest_of_header(input, head);
    if (model && (stored_entry_count(head) > 1 || names_folder(output_name))) {
        unpack_group(input, head, options, *model, output_name, to_standard_output);
        check_console();
        return EXIT_SUCCESS;
    }
    create_output(output_name, output_is_input, to_standard_output);
    if (model)
        convert_to_text(input, head, options.settings, model_of(*model));
    else
        convert_to_variable(input, head, options.settings, label_for(options, output_name));
    check_console();
    return EXIT_SUCCESS;
}

}  // namespace

#ifdef _WIN32
// Windows gives the command line in UTF-16, so that any name reaches the
// program whatever the console's code page.
int wmain(int argc, wchar_t *wide_argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; i++)
        arguments.push_back(to_utf8(wide_argv[i]));
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return run(argc, argv.data());
}
#else
int main(int argc, char *argv[])
{
    return run(argc, argv);
}
#endif
