// The import's mission pictures: the gamma-correct reduction of one frame
// drawn at twice the picture's size (3056 x 1056 to 1528 x 528, under 30 ms
// wanted, for a picture drawn with a factor of 2), and one whole picture of a built-in mission
// (scene, headless device, renderer, frame, read-back, reduction and PNG) on whatever GPU the
// machine offers (llvmpipe without one), alone and as the next picture of a session.
//
//   bench_mission_picture [--benchmark_filter=...]

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/scene/mission_picture.h"
#include "support/dev_asset_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::engine;

void BM_DownsampleGamma3056x1056(benchmark::State& state) {
    constexpr std::uint32_t kFactor = 2;
    constexpr std::uint32_t kW = kMissionPictureWidth * kFactor;
    constexpr std::uint32_t kH = kMissionPictureHeight * kFactor;
    kr::assets::RgbaImage frame{kW, kH, std::vector<std::uint8_t>(std::size_t{kW} * kH * 4)};
    // A pattern that is neither flat nor a single value per channel.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 9));
    }
    for (auto _ : state) {
        kr::assets::RgbaImage out = downsample_gamma(frame, kFactor);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_DownsampleGamma3056x1056)->Unit(benchmark::kMillisecond);

// The first built-in mission of the development set from a camera behind
// the map's middle, written into the set: what one call of the import's
// picture hook costs.
void BM_OneMissionPicture(benchmark::State& state) {
    const fs::path root = kr::test::make_dev_asset_dir("mission_picture_bench");
    const fs::path out = root / "missions" / "kr1_5.png";
    const PictureCamera camera{0.0f, -150.0f, 140.0f, 0.0f, -30.0f, 90.0f};
    for (auto _ : state) {
        auto renderer = create_picture_renderer(root, "kr1_5", 1.0f, true, kMissionPictureFactor);
        if (!renderer.ok()) {
            state.SkipWithError(renderer.error().c_str());
            break;
        }
        kr::Status written = render_mission_picture(*renderer, out, camera, kMissionPictureWidth,
                                                    kMissionPictureHeight);
        if (!written.ok()) {
            state.SkipWithError(written.error().c_str());
            break;
        }
    }
    kr::test::remove_dev_asset_dir(root);
}
BENCHMARK(BM_OneMissionPicture)->Unit(benchmark::kSecond)->Iterations(3);

// The same picture from one session, as the import's drawers make theirs:
// after the first, a picture no longer opens a device or decodes the
// textures it shares with the one before.
void BM_MissionPictureInASession(benchmark::State& state) {
    const fs::path root = kr::test::make_dev_asset_dir("mission_picture_bench");
    const fs::path asset = fs::path("missions") / "kr1_5.png";
    const PictureCamera camera{0.0f, -150.0f, 140.0f, 0.0f, -30.0f, 90.0f};
    PictureSession session;
    std::vector<std::string> warnings;
    // The session's first picture, outside the timing.
    if (kr::Status first = session.draw(root, asset, "kr1_5", camera, warnings); !first.ok()) {
        state.SkipWithError(first.error().c_str());
    }
    for (auto _ : state) {
        kr::Status written = session.draw(root, asset, "kr1_5", camera, warnings);
        if (!written.ok()) {
            state.SkipWithError(written.error().c_str());
            break;
        }
    }
    kr::test::remove_dev_asset_dir(root);
}
BENCHMARK(BM_MissionPictureInASession)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
