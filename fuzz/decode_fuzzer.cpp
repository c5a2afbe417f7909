// 92T-->TXT on any file: the checks and the walk stay inside the data, and
// the walk, in parts of any size, writes what the byte-by-byte rules write.
#include <cstdlib>
#include <string>
#include <vector>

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

    std::string out;
    std::vector<char> buffer(decode_room(std::min(part, text.size())));
    decode_walk walk;
    while (walk.position < text.size()) {
        const std::size_t written =
            decode_variable(text, settings, walk, walk.position + part, buffer);
        if (written > buffer.size())
            std::abort();
        out.append(buffer.data(), written);
    }
    const std::int64_t line_length = resolve_line_length(settings.line_length, 78);
    if (out != reference::decode({text.begin(), text.end()}, line_length, settings.convert_charset))
        std::abort();
    return 0;
}
