// The dynamic lights of a busy frame: 100 explosion flashes, 64 power-up and
// boost-pad instances whose animated materials light the ground, and 50
// lanterns and wisps, weighed and cut down to the renderer's 16 lights.
// Warm: the light colours of the pictures are cached, as in every frame but
// the first of a mission. Cold: a fresh record, so every picture is decoded.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/scene/fire_lights.h"
#include "support/animated_shapes.h"
#include "support/dts_writer.h"
#include "support/image_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::render::scene;

// Everything both benchmarks read is built once here and then only read. The constructor writes
// real files because the shape path and the material list have to be found on disk when the lights
// are weighed.
struct Fixture {
    fs::path dir;
    std::vector<kr::render::DynamicInstance> instances;
    std::vector<InstanceLighting> lighting;
    std::vector<FireSource> fires;
    std::vector<LightFlash> flashes;

    Fixture() {
        // The process id keeps two runs at once apart; otherwise the destructor of one would
        // delete the pictures of the other.
        dir = fs::temp_directory_path() / ("kr_fire_lights_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path shape = dir / "powerup.dts";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(shape, std::ios::binary)
            << kr::test::write_dts(kr::test::animated_prop_shape()).bytes;
        // The names listed here must match the PNG files written by the loop below, glow0 to
        // glow3.
        std::ofstream(dir / "flame.ifl") << "glow0 1\nglow1 1\nglow2 1\nglow3 1\n";
        for (int f = 0; f < 4; ++f) {
            kr::test::write_png(
                dir / ("glow" + std::to_string(f) + ".png"),
                kr::test::filled_picture(64, 64, static_cast<std::uint8_t>(40 * f), 90, 200));
        }
        for (int i = 0; i < 64; ++i) {
            kr::render::DynamicInstance instance;
            instance.shape = shape.string();
            // An 8 x 8 grid at 12 unit spacing: instance 13 has column 5 and row 1, so it stands
            // at x = 12, y = 12.
            instance.model[12] = static_cast<float>(i % 8) * 12.0f - 48.0f;
            instance.model[13] = static_cast<float>(i / 8) * 12.0f;
            instance.shown = {"electro"};
            instances.push_back(instance);
            // Pushed in the same pass as the instance, so entry i of both vectors belongs
            // together. The time offset grows by 0.04 per instance, which spreads them over the
            // animation.
            lighting.push_back({{{"flame.ifl", 0.04f * static_cast<float>(i)}},
                                static_cast<std::uint8_t>(1 + i % 3)});
        }
        for (int i = 0; i < 50; ++i) {
            fires.push_back({static_cast<std::uint32_t>(i % 2), 1.0f,
                             static_cast<float>(i % 10) * 15.0f - 75.0f,
                             static_cast<float>(i / 10) * 20.0f, 2.0f, 7.0f,
                             static_cast<float>(i) * 2.399963f});
        }
        for (int i = 0; i < 100; ++i) {
            // Long-lived, so that the warm record keeps all of them.
            flashes.push_back({static_cast<float>(i % 10) * 8.0f - 40.0f,
                               static_cast<float>(i / 10) * 8.0f, 3.0f, 1.0f, 0.55f, 0.2f, 12.0f,
                               1.4f, 1e9f, static_cast<float>(i)});
        }
    }
    ~Fixture() {
        // The error_code overload keeps a failed delete from throwing out of a destructor, which
        // would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Returns copies of the fires and flashes, so updates to one record leave the fixture
    // unchanged for the next.
    LightEffects fresh() const {
        LightEffects effects;
        effects.fire_sources = fires;
        effects.flashes = flashes;
        return effects;
    }
    EffectsFrameInput input() const { return {.instances = instances, .lighting = lighting}; }
};

const Fixture& fixture() {
    // Built on the first call and destroyed at exit, so the files outlast every benchmark run.
    static const Fixture f;
    return f;
}

void BM_UpdateEffectsWarm(benchmark::State& state) {
    const Fixture& f = fixture();
    LightEffects effects = f.fresh();
    const EffectsFrameInput input = f.input();
    // This untimed update fills the record's colour cache; the loop then keeps using the same
    // record.
    update_effects(effects, 0.016f, input, {0.0f, -20.0f, 10.0f}, 1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            update_effects(effects, 0.016f, input, {0.0f, -20.0f, 10.0f}, 1.0f).data());
    }
}
BENCHMARK(BM_UpdateEffectsWarm)->Unit(benchmark::kMicrosecond);

void BM_UpdateEffectsCold(benchmark::State& state) {
    const Fixture& f = fixture();
    const EffectsFrameInput input = f.input();
    for (auto _ : state) {
        // Copying the fires and flashes into a new record is setup, so the clock stands still for
        // it.
        state.PauseTiming();
        LightEffects effects = f.fresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            update_effects(effects, 0.016f, input, {0.0f, -20.0f, 10.0f}, 1.0f).data());
    }
}
BENCHMARK(BM_UpdateEffectsCold)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
