// 92T-->TXT on any file: the checks and the walk stay inside the data, and
// the stream, fed in parts of any size, writes what the byte-by-byte rules
// write and fails the checks that the whole file fails.
#include <cstdlib>
#include <string>

#include "graphlink/decode.h"
#include "graphlink/layout.h"
#include "options.h"
#include "reference_walk.h"
#include "streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const conversion_settings settings = fuzz_settings(data[0]);
    const std::size_t part = fuzz_part_size(data[0]);
    const bytes file(data + 1, data + size);

    (void)is_graph_link_file(file);
    const std::int64_t line_length = resolve_line_length(settings.line_length, 78);
    const std::string expected =
        reference::decode(reference::text_of_file(file), line_length, settings.convert_charset);
    const decoded out = decode_file(file, settings, part, size);
    if (out.text != expected || out.reasons != validate_variable_file(file))
        std::abort();
    return 0;
}
