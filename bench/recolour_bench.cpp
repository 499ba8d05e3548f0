#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "import/recolour.h"

namespace {

constexpr std::uint32_t kSide = 1024;

// A 1024 × 1024 RGBA picture of a fixed xorshift sequence, so that every
// pixel takes a different path through the saturation floor and the cap.
kr::assets::RgbaImage make_picture() {
    kr::assets::RgbaImage image{kSide, kSide,
                                std::vector<std::uint8_t>(std::size_t{kSide} * kSide * 4)};
    std::uint32_t state = 0x2468ACE1u;
    for (std::uint8_t& b : image.pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

// Stage 1 over the picture, as the mortar projectile's recolouring runs it;
// the counter's items are pixels. It runs in place round after round: the
// work a pixel takes is the same whatever its colour.
void BM_RecolourStage1(benchmark::State& state) {
    const kr::assets::RgbaImage source = make_picture();
    const kr::import::RecolourParams params{22.0f, 0.75f, 0.9f, 0, 0};
    kr::assets::RgbaImage image = source;
    for (auto _ : state) {
        kr::import::recolour_pixels(image, params);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}
BENCHMARK(BM_RecolourStage1)->Unit(benchmark::kMillisecond);

// Both stages from a decoded picture, as the mortar reticle's recolouring
// runs them (thickened by 7 at a working width of 128) on a 64 × 64 picture.
void BM_RecolourReticle64(benchmark::State& state) {
    const kr::assets::RgbaImage source = make_picture();
    kr::assets::Picture picture{
        64, 64, kr::assets::PixelLayout::rgba,
        std::vector<std::uint8_t>(source.pixels.begin(), source.pixels.begin() + 64 * 64 * 4)};
    const kr::import::RecolourParams params{26.0f, 0.85f, 1.0f, 7, 128};
    for (auto _ : state) {
        auto image = kr::import::recolour_image(picture, params);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RecolourReticle64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
