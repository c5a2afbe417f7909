// 92T-->TXT on any file: the checks and the walk stay inside the data, and
// the stream, fed in parts of any size, writes what the byte-by-byte rules
// write and fails the checks that the whole file fails. The model's
// signature is written over the file's first bytes.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "graphlink/decode.h"
#include "graphlink/layout.h"
#include "options.h"
#include "reference_walk.h"
#include "streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < FUZZ_OPTION_BYTES)
        return 0;
    const conversion_settings settings = fuzz_settings(data);
    const calculator model = fuzz_model(data);
    bytes file(data + FUZZ_OPTION_BYTES, data + size);
    const signature_bytes &signature = model_of(model).signature;
    std::copy_n(signature.begin(), std::min(signature.size(), file.size()), file.begin());
    if (file.size() >= signature.size() && graph_link_calculator(file) != model)
        std::abort();

    const std::int64_t line_length = resolve_line_length(settings.line_length, 78);
    const std::string expected = reference::decode(reference::text_of_file(file), line_length,
                                                   settings.convert_charset, settings.utf8);
    const decoded out = decode_file(file, settings, fuzz_part_size(data), size);
    if (out.text != expected || out.reasons != validate_variable_file(file))
        std::abort();
    return 0;
}
