// Group files: a Graph Link file of several variables, read into one text
// file or into a folder of text files.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/input.h"
#include "driver/options.h"

// True when the output names a folder: an existing one, or a name that ends
// in a separator ("/", and "\" on Windows), which is created.
bool names_folder(const char *name);

// 92G-->TXT: every text variable of the file whose header is in header
// (read whole) goes to OUTPUT/FOLDER/NAME.txt when the output names a
// folder; otherwise the one text variable, or the one /n and /f select,
// goes to the output. Other variables are skipped with a warning. The
// outputs are put in place together once all are written.
void unpack_group(input_stream &input, const std::vector<std::uint8_t> &header,
                  const run_options &options, calculator model, const char *output_name,
                  bool to_standard_output);
