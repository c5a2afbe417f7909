// 92T-->TXT on any file: the checks and the walk stay inside the data, and
// the walk, in parts of any size or on windows of any size, writes what the
// byte-by-byte rules write.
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
    const std::string expected =
        reference::decode({text.begin(), text.end()}, line_length, settings.convert_charset);
    if (out != expected)
        std::abort();

    // The same text read in windows, as a large file is.
    out.clear();
    std::size_t capacity = std::min<std::size_t>(part, 4096);
    std::size_t base = 0;
    walk = {};
    for (bool ended = false; !ended;) {
        const std::size_t size = std::min(capacity, text.size() - base);
        ended = base + size == text.size();
        const byte_span window = text.subspan(base, size);
        const std::size_t stop = ended ? size : safe_decode_stop(window, settings);
        if (stop <= walk.position) {
            capacity *= 2;
            continue;
        }
        std::vector<char> piece(decode_room(stop - walk.position));
        out.append(piece.data(), decode_variable(window, settings, walk, stop, piece));
        if (walk.position > size)
            std::abort();
        base += walk.position;
        walk.position = 0;
    }
    if (out != expected)
        std::abort();
    return 0;
}
