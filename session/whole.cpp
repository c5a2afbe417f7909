#include "whole.h"

encode_result encode_whole(encode_stream &stream, byte_span text, const variable_label &label,
                           const local_time &now)
{
    for (std::size_t at = 0; at < text.size(); at += STREAM_PART)
        if (!encode_part(stream, text.subspan(at, std::min(STREAM_PART, text.size() - at))))
            break;
    return finish_encoding(stream, label, now);
}
