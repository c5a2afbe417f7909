// The conversions under test, fed as the program feeds them: the input in
// parts, here of random sizes, so that every part boundary gets its turn.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "graphlink/decode.h"
#include "graphlink/encode.h"

// The settings of a run: /wNNN, /c, /u and /l as the options give them.
inline conversion_settings settings_for(std::int32_t line_length, bool convert, bool utf8 = false,
                                        bool marks = false)
{
    const text_mapping mapping =
        holding_mapping(convert ? text_mapping::code_page_437 : text_mapping::none,
                        utf8 ? text_mapping::utf8 : text_mapping::none);
    conversion_settings settings{line_length, mapping};
    settings.set('l', marks);
    return settings;
}

// Part sizes from 1 to max_part (at most STREAM_PART), drawn from seed.
struct part_sizes {
    std::minstd_rand rng;
    std::size_t max_part;
    part_sizes(std::size_t max, unsigned seed) : rng(seed), max_part(std::min(max, STREAM_PART)) {}
    std::size_t next() { return 1 + rng() % max_part; }
};

struct decoded {
    std::string text;
    std::vector<check_failure> reasons;  // the checks that failed
    std::uint64_t dropped_marks = 0;
    std::uint64_t look_alikes = 0;
};

// A whole Graph Link file through the decoding stream.
inline decoded decode_file(byte_span file, const conversion_settings &settings,
                           std::size_t max_part = STREAM_PART, unsigned seed = 1)
{
    part_sizes sizes(max_part, seed);
    decode_stream stream = start_decoding(settings);
    decoded out;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t n = std::min(sizes.next(), file.size() - at);
        const std::span<const char> piece = decode_part(stream, file.subspan(at, n));
        out.text.append(piece.data(), piece.size());
        at += n;
    }
    for (std::span<const char> rest; !(rest = finish_decoding(stream)).empty();)
        out.text.append(rest.data(), rest.size());
    out.reasons = check_failures(stream.check);
    out.dropped_marks = stream.walk.dropped_marks;
    out.look_alikes = stream.walk.look_alikes;
    return out;
}

// The text of a sound file holding t, decoded.
inline std::string decode_text(byte_span t, const conversion_settings &settings,
                               std::size_t max_part = STREAM_PART, unsigned seed = 1)
{
    const bytes file = graph_link_file({reinterpret_cast<const char *>(t.data()), t.size()});
    return decode_file(file, settings, max_part, seed).text;
}

struct encoded {
    bytes file;  // empty when too long
    std::size_t block_length = 0;
    encode_status status = encode_status::made;
    std::optional<std::uint64_t> zero_byte;
    std::uint64_t invalid_utf8 = 0;
    std::uint64_t invalid_utf16 = 0;
    std::uint64_t unmapped = 0;
    std::uint64_t unmarked_lines = 0;
    std::uint64_t lone_cr = 0;
    bool looks_like_utf8 = false;
    std::size_t taken = 0;  // input bytes fed before the stream wanted no more
};

// A text through the encoding stream, fed until it wants no more.
inline encoded encode_text(byte_span text, const conversion_settings &settings,
                           std::string_view name, const local_time &now,
                           std::size_t max_part = STREAM_PART, unsigned seed = 1,
                           calculator model = calculator::ti92)
{
    part_sizes sizes(max_part, seed);
    encode_stream stream = start_encoding(settings);
    encoded out;
    while (out.taken < text.size()) {
        const std::size_t n = std::min(sizes.next(), text.size() - out.taken);
        const bool more = encode_part(stream, text.subspan(out.taken, n));
        out.taken += n;
        if (!more)
            break;
    }
    variable_label label;
    label.model = model;
    std::copy_n(name.begin(), std::min(name.size(), label.name.size()), label.name.begin());
    const encode_result r = finish_encoding(stream, label, now);
    out.file.assign(r.file.begin(), r.file.end());
    out.block_length = r.block_length;
    out.status = r.status;
    out.zero_byte = r.zero_byte;
    out.invalid_utf8 = r.invalid_utf8;
    out.invalid_utf16 = r.invalid_utf16;
    out.unmapped = r.unmapped;
    out.unmarked_lines = r.unmarked_lines;
    out.lone_cr = r.lone_cr;
    out.looks_like_utf8 = r.looks_like_utf8;
    return out;
}
