/*
 * Times kr::assets::make_normal_map on one generated 1024 × 1024 RGB picture. The picture is made
 * before the timed loop, so a round covers the conversion and the release of its result.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "assets/normal_map.h"

namespace {

// A 1024 × 1024 colour picture with detail at every scale: a fixed
// xorshift sequence blended with broad gradients, made once.
kr::assets::Picture make_picture() {
    constexpr std::uint32_t kSide = 1024;
    std::vector<std::uint8_t> samples(std::size_t{kSide} * kSide * 3);
    std::uint32_t state = 0x12345678u;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const std::size_t i = (std::size_t{y} * kSide + x) * 3;
            // x / 4 climbs from 0 to 255 across the picture and the noise adds up to 63, so the
            // sum can wrap: at x = 1020, 255 + 63 = 318 is stored as 62.
            samples[i] = static_cast<std::uint8_t>((x / 4 + (state & 63)) & 0xFF);
            samples[i + 1] = static_cast<std::uint8_t>((y / 4 + ((state >> 8) & 63)) & 0xFF);
            samples[i + 2] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return {kSide, kSide, kr::assets::PixelLayout::rgb, std::move(samples)};
}

void BM_NormalMap1024(benchmark::State& state) {
    const kr::assets::Picture picture = make_picture();
    for (auto _ : state) {
        auto map = kr::assets::make_normal_map(picture);
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_NormalMap1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
