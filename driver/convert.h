// The conversions' runs: a variable or a group read into text, a text or a
// folder of texts made into a variable or a group. Each reads its input,
// writes its outputs and reports as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/input.h"
#include "graphlink/layout.h"
#include "session/options.h"

// 92T-->TXT: the text of the file's one variable is written as the file
// goes by, head (the bytes read so far) first, to the output, or where the
// output names a folder, to FOLDER/NAME and its kind's suffix below it; the
// checks' warnings follow once the whole file is read. A program whose
// tokens do not read ends the run. The output is created here.
void convert_to_text(input_stream &input, byte_span head, const conversion_settings &settings,
                     const calculator_model &model, const variable_entry &variable,
                     const char *output_name, bool to_standard_output, bool output_is_input);

// 92T-->89T: a variable file made into the variable file the target names:
// the same bytes for another model but the signature (and the name and
// folder /n and /f give), a group's included; a single variable of another
// kind through its text, written with that kind's habits and checks. A
// group into a single variable's file, a single variable into a group, and
// a group with /n, /f or /t end the run. The output is created here.
void convert_variable(input_stream &input, std::vector<std::uint8_t> head,
                      const graph_link_header &header, const run_options &options,
                      const variable_target &target, const char *output_name,
                      bool to_standard_output, bool output_is_input);

// TXT-->92T: reading stops where the text ends, at a zero byte, or as soon
// as it is too long; the file is written whole once it is built, into the
// output created. An unnamed variable must be named by its program's
// header, else the run stops before writing.
void convert_to_variable(input_stream &input, byte_span head, const conversion_settings &settings,
                         const variable_label &label, bool unnamed);

// True when the output names a folder: an existing one, or a name that ends
// in a separator ("/", and "\" on Windows), which is created.
bool names_folder(const char *name);

// 92G-->TXT: every variable of the group whose header is `header` (read
// whole, `offset` bytes of the input so far) and that has a text form goes
// to OUTPUT/FOLDER/NAME and its kind's suffix (NAME.txt, NAME.prgm.txt,
// ...) when the output names a folder; otherwise the one such variable, or
// the one /n and /f select, goes to the output. Other variables are
// skipped with a warning. The outputs are put in place together once all
// are written.
void unpack_group(input_stream &input, std::uint64_t offset, graph_link_header header,
                  const run_options &options, const char *output_name, bool to_standard_output);

// TXT-->92G: every .txt file of the folder (any letter case), in byte order
// of their names, becomes a variable of the kind its suffix names (a text
// for a plain .txt) in folder main (or /f's), and
// those of each subfolder variables of a calculator folder of its name,
// each named by the file-name rule; what is neither is left out with a
// warning. The group is written for the model. Any file that cannot be
// read or converted, and two files of one variable, end the run before the
// output is made.
void pack_folder(const char *folder_name, const run_options &options, calculator model,
                 const char *output_name, bool to_standard_output);
