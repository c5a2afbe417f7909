// Throughput of both conversions on 60 KB texts, with memcpy of the same
// buffer beside them: the ratio to memcpy reads the same on any machine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphlink/decode.h"
#include "graphlink/encode.h"
#include "graphlink/layout.h"

namespace {

constexpr std::size_t TEXT_SIZE = 60 * 1024;
constexpr local_time NOW = {6, 21, 1998, 14, 5};

using bytes = std::vector<std::uint8_t>;

// Prose: words of one to ten letters, some capitalised or followed by a
// sign, in lines of up to 80 characters ending in CR LF.
bytes ordinary_text()
{
    std::mt19937 rng(60);
    std::string t, line;
    while (t.size() < TEXT_SIZE) {
        std::string word;
        for (int n = 1 + rng() % 10; n > 0; n--)
            word += static_cast<char>('a' + rng() % 26);
        if (rng() % 8 == 0)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (rng() % 10 == 0)
            word += ",.;:"[rng() % 4];
        if (line.size() + word.size() + 1 > 80) {
            t += line + "\r\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    t.resize(TEXT_SIZE);
    return bytes(t.begin(), t.end());
}

// The break tests' worst case: one-letter words between runs of several
// hundred blanks, which every wrap at 1000 columns has to look across.
bytes worst_text()
{
    std::mt19937 rng(1000);
    std::string t;
    while (t.size() < TEXT_SIZE)
        t += std::string(300 + rng() % 500, ' ') + static_cast<char>('a' + rng() % 26);
    t.resize(TEXT_SIZE);
    return bytes(t.begin(), t.end());
}

// Feeds the text to a new encoding stream part by part, as a run does.
encode_result encode_whole(encode_stream &stream, const bytes &text, conversion_settings settings)
{
    stream = start_encoding(settings);
    for (std::size_t at = 0; at < text.size(); at += STREAM_PART)
        if (!encode_part(stream,
                         byte_span(text).subspan(at, std::min(STREAM_PART, text.size() - at))))
            break;
    return finish_encoding(stream, {calculator::ti92, MAIN_FOLDER, {'b', 'e', 'n', 'c', 'h'}}, NOW);
}

// The same text as a Graph Link variable, its line ends the calculator's.
bytes as_variable(const bytes &text)
{
    encode_stream stream;
    const encode_result r = encode_whole(stream, text, {});
    return bytes(r.file.begin(), r.file.end());
}

void encode(benchmark::State &state, const bytes &text, conversion_settings settings)
{
    encode_stream stream;
    for (auto _ : state) {
        encode_result r = encode_whole(stream, text, settings);
        benchmark::DoNotOptimize(r.file.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void decode(benchmark::State &state, const bytes &file, conversion_settings settings)
{
    for (auto _ : state) {
        decode_stream stream = start_decoding(settings);
        std::size_t written = 0;
        for (std::size_t at = 0; at < file.size(); at += STREAM_PART)
            written +=
                decode_part(stream,
                            byte_span(file).subspan(at, std::min(STREAM_PART, file.size() - at)))
                    .size();
        written += finish_decoding(stream).size();
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void copy(benchmark::State &state, const bytes &text)
{
    bytes out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const bytes ORDINARY = ordinary_text();
const bytes WORST = worst_text();
const bytes ORDINARY_92T = as_variable(ORDINARY);
const bytes WORST_92T = as_variable(WORST);

}  // namespace

BENCHMARK_CAPTURE(copy, memcpy, ORDINARY);
BENCHMARK_CAPTURE(encode, plain, ORDINARY, conversion_settings{0, text_mapping::none});
BENCHMARK_CAPTURE(encode, c, ORDINARY, conversion_settings{0, text_mapping::code_page_437});
BENCHMARK_CAPTURE(encode, w, ORDINARY, conversion_settings{-1, text_mapping::none});
BENCHMARK_CAPTURE(encode, c_w, ORDINARY, conversion_settings{-1, text_mapping::code_page_437});
BENCHMARK_CAPTURE(encode, u_w, ORDINARY, conversion_settings{-1, text_mapping::utf8});
BENCHMARK_CAPTURE(encode, w1000, ORDINARY, conversion_settings{1000, text_mapping::none});
BENCHMARK_CAPTURE(encode, w1000_worst, WORST, conversion_settings{1000, text_mapping::none});
BENCHMARK_CAPTURE(decode, plain, ORDINARY_92T, conversion_settings{0, text_mapping::none});
BENCHMARK_CAPTURE(decode, c, ORDINARY_92T, conversion_settings{0, text_mapping::code_page_437});
BENCHMARK_CAPTURE(decode, w, ORDINARY_92T, conversion_settings{-1, text_mapping::none});
BENCHMARK_CAPTURE(decode, c_w, ORDINARY_92T, conversion_settings{-1, text_mapping::code_page_437});
BENCHMARK_CAPTURE(decode, u_w, ORDINARY_92T, conversion_settings{-1, text_mapping::utf8});
BENCHMARK_CAPTURE(decode, w1000, ORDINARY_92T, conversion_settings{1000, text_mapping::none});
BENCHMARK_CAPTURE(decode, w1000_worst, WORST_92T, conversion_settings{1000, text_mapping::none});

BENCHMARK_MAIN();
