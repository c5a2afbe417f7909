// 92T-->TXT on any file: the checks and the walk stay inside the data, and
// the walk, in parts of any size or on windows of any size, writes what the
// byte-by-byte rules write.
#include <cstdlib>
#include <string>

#include "graphlink/decode.h"
#include "graphlink/layout.h"
#include "options.h"
#include "reference_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const conversion_settings settings = fuzz_settings(data[0]);
    const std::size_t part = fuzz_part_size(data[0]);
    const byte_span file(data + 1, size - 1);

    (void)is_graph_link_file(file);
    (void)validate_variable_file(file);
    const byte_span text = variable_text(file);

    const std::int64_t line_length = resolve_line_length(settings.line_length, 78);
    const std::string expected =
        reference::decode({text.begin(), text.end()}, line_length, settings.convert_charset);
    if (decode_in_parts(text, settings, part) != expected ||
        decode_in_windows(text, settings, std::min<std::size_t>(part, 4096)) != expected)
        std::abort();
    return 0;
}
