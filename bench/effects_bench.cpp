// The per-frame effects work of a busy battle: 16 tanks' damage emitters
// and a stream of explosions, advanced by one 16 ms frame and turned into
// the frame's sprite vertices, far to near. All of it runs on the frame
// thread before anything is drawn.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/effects_state.h"
#include "render/sprite_instance.h"

namespace {

kr::render::EffectsState busy_state() {
    kr::render::ParticleParams smoke;
    smoke.name = "Smoke";
    smoke.texture = "/fx/smoke.png";
    smoke.lifetime_ms = 2000;
    smoke.lifetime_variance_ms = 300;
    smoke.drag_coefficient = 0.5f;
    smoke.gravity_coefficient = -0.1f;
    smoke.times = {0.0f, 0.3f, 0.7f, 1.0f};
    kr::render::EmitterParams emitter;
    emitter.name = "Damage";
    emitter.particles = {0};
    emitter.ejection_period_ms = 20;
    emitter.period_variance_ms = 5;
    kr::render::ExplosionParams flash;
    flash.name = "Flash";
    flash.kind = kr::render::ExplosionKind::Texture;
    flash.resource_path = "/fx/flash.png";
    flash.duration_ms = 300.0f;
    kr::render::EffectsState state =
        kr::render::create_effects_state(kr::render::EffectDefs{{smoke}, {emitter}, {flash}});
    state.camera = kr::game::Vec3{0.0f, -50.0f, 10.0f};
    for (int i = 0; i < 16; ++i) {
        kr::render::PlacementBlock block{};
        block[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        block[3] = {static_cast<float>(i % 4) * 20.0f, static_cast<float>(i / 4) * 20.0f, 1.0f,
                    1.0f};
        kr::render::start_emitter(state, "Damage", block);
    }
    // Two seconds of play, so the particle count has settled.
    for (int frame = 0; frame < 125; ++frame) {
        kr::render::advance_particles(state, 16);
    }
    return state;
}

void BM_AdvanceParticles(benchmark::State& bench) {
    kr::render::EffectsState state = busy_state();
    int frame = 0;
    for (auto _ : bench) {
        if (++frame % 8 == 0) {
            kr::render::spawn_explosion(state, "Flash", {10.0f, 10.0f, 2.0f});
        }
        kr::render::advance_particles(state, 16);
        benchmark::DoNotOptimize(state.particles.data());
    }
    bench.counters["particles"] = static_cast<double>(state.particles.size());
}
BENCHMARK(BM_AdvanceParticles);

void BM_EffectSpriteFrame(benchmark::State& bench) {
    const kr::render::EffectsState state = busy_state();
    kr::render::SpriteFrame frame;
    for (auto _ : bench) {
        const std::vector<std::vector<kr::render::SpriteInstance>> lists = {
            kr::render::build_effect_sprites(state)};
        kr::render::build_sprite_frame(
            frame, lists, *state.camera, {0.0f, 1.0f, -0.2f},
            [](const std::string&) { return std::optional<std::size_t>(0); });
        benchmark::DoNotOptimize(frame.vertices.data());
    }
    bench.counters["sprites"] = static_cast<double>(state.particles.size());
}
BENCHMARK(BM_EffectSpriteFrame);

}  // namespace

BENCHMARK_MAIN();
