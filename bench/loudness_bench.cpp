// The built-in mixer's loudness measure over a minute of white noise at
// 44,100 Hz (the rate it always measures at). Reported: how many times
// faster than the sound plays. Target: at least 100.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "import/loudness.h"
#include "support/test_tones.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kSeconds = 60;

void BM_IntegratedLoudness(benchmark::State& state) {
    const kr::import::AudioClip clip{kr::test::noise_samples(kSeconds * kRate, 0.5f, 46), kRate};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kr::import::integrated_loudness(clip));
    }
    // Seconds of sound measured per second of work.
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntegratedLoudness)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
