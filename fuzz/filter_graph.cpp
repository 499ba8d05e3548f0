// Arbitrary bytes as the filter graph of a `Sound` entry, run by the built-in
// mixer over two short sources at different rates, with a limit on what the
// streams may hold small enough that every unit runs quickly. A graph gives
// one error text or a clip at a rate that can be resampled.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "import/filter_graph.h"

namespace {

using kr::fuzz::require;
using kr::import::AudioClip;

// About 24 seconds at 44,100 Hz: filters over that many samples stay well
// inside the fuzzer's time limit, even instrumented.
constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

std::vector<AudioClip> sources() {
    std::vector<AudioClip> clips = {{{}, 22050}, {{}, 44100}};
    for (int i = 0; i < 300; ++i) {
        clips[0].samples.push_back(static_cast<float>(std::sin(i * 0.1)));
        clips[1].samples.push_back(static_cast<float>((i % 7) - 3) / 4.0f);
    }
    return clips;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<AudioClip> inputs = sources();
    const std::string_view graph(reinterpret_cast<const char*>(data), size);
    const auto mix = kr::import::run_filter_graph(inputs, graph, kLimit);
    if (!mix.ok()) {
        require(mix.error().starts_with("filter graph: "));
        return 0;
    }
    require(mix->sample_rate != 0);
    require(mix->samples.size() < kLimit);
    return 0;
}
