// TXT-->92T on any text, for any model: the walk stays inside its buffers,
// writes what the byte-by-byte rules write, and makes a file of the model
// that passes its own checks.
#include <cstdlib>
#include <string>
#include <string_view>

#include "graphlink/encode.h"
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
    const byte_span input(data + FUZZ_OPTION_BYTES, size - FUZZ_OPTION_BYTES);

    // The input doubles as an output name, for the name rules.
    const std::string_view name(reinterpret_cast<const char *>(input.data()),
                                std::min<std::size_t>(input.size(), 64));
    const encoded r = encode_text(input, settings, name, {12, 31, 1999, 23, 59},
                                  fuzz_part_size(data), size, model);

    // Without /u the text is the input up to its first zero byte; with it,
    // the reference reading of the UTF-8.
    const bytes all(input.begin(), input.end());
    const std::size_t end = find_text_end(input);
    reference::utf8_text text{bytes(input.begin(), input.begin() + end), 0, 0,
                              end < input.size() ? std::optional<std::uint64_t>(end)
                                                 : std::nullopt};
    if (settings.utf8)
        text = reference::utf8_to_calc(all);
    const std::int64_t line_length = resolve_line_length(settings.line_length, 37);
    const auto expected =
        reference::encode(text.calc, line_length, settings.convert_charset && !settings.utf8);
    if (r.too_long != !expected)
        std::abort();
    if (r.too_long)
        return 0;
    // A Voyage 200 file carries the TI-92 Plus signature.
    const calculator read_as = model == calculator::voyage_200 ? calculator::ti92_plus : model;
    if (graph_link_calculator(r.file) != read_as)
        std::abort();
    if (r.file.size() != r.block_length + 88 || !validate_variable_file(r.file).empty() ||
        std::string(r.file.begin() + TEXT_OFFSET, r.file.end() - 4) != *expected)
        std::abort();
    if (r.zero_byte != text.zero_byte || r.invalid_utf8 != text.invalid ||
        r.unmapped != text.unmapped)
        std::abort();
    return 0;
}
