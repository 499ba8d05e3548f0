// Terrain queries against the 32 ms world step: every projectile, flag and
// tank asks for a height and normal each step, and every segment trace tests
// the terrain first. The terrain is a generated 256 × 256 grid, the size of a
// large mission's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/terrain.h"
#include "support/terrain_gen.h"

namespace {

kr::game::Heightfield bench_terrain() {
    kr::test::TerrainGenOptions options;
    options.min_block_shift = 8;
    options.max_block_shift = 8;
    options.max_name_bytes = 0;
    kr::assets::TerrainFile file = kr::test::random_terrain(42, options);
    // Gentle hills rather than noise, so traces run over many squares.
    kr::test::SplitMix64 rng(7);
    for (auto& h : file.heights) {
        h = static_cast<std::uint16_t>(rng.between(0, 20 * 32));
    }
    return kr::game::build_world_terrain(file, 8.0f);
}

const kr::game::Heightfield& terrain() {
    static const kr::game::Heightfield t = bench_terrain();
    return t;
}

// Query points spread over the grid and a little beyond it, on both sides.
std::vector<kr::assets::Point3> query_points(std::size_t count) {
    kr::test::SplitMix64 rng(3);
    const float reach = float(terrain().side) * terrain().square_size * 0.6f;
    const auto coordinate = [&] {
        return -reach + 2.0f * reach * float(rng.next() >> 40) / float(1 << 24);
    };
    std::vector<kr::assets::Point3> out(count);
    for (auto& p : out) {
        p.x = coordinate();
        p.y = coordinate();
        p.z = 0.0f;
    }
    return out;
}

void BM_TerrainHeightNormal(benchmark::State& state) {
    const kr::game::Heightfield& t = terrain();
    float x = 123.4f;
    float y = -56.7f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        kr::game::TerrainSample s = kr::game::terrain_height_normal(t, x, y);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_TerrainHeightNormal);

// One step's worth of queries for a busy match.
void BM_TerrainHeightNormalBatch(benchmark::State& state) {
    const kr::game::Heightfield& t = terrain();
    const std::vector<kr::assets::Point3> points = query_points(std::size_t(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& p : points) {
            sum += kr::game::terrain_height_normal(t, p.x, p.y).normal.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TerrainHeightNormalBatch)->Arg(1024);

// A projectile's step segment (about one square) and a long sight line.
void BM_TraceTerrain(benchmark::State& state) {
    const kr::game::Heightfield& t = terrain();
    const float length = float(state.range(0));
    // Above the highest hill all the way, so every square on the way is visited.
    const kr::assets::Point3 start{10.3f, -20.1f, 30.0f};
    const kr::assets::Point3 end{10.3f + length * 0.8f, -20.1f + length * 0.6f, 21.0f};
    for (auto _ : state) {
        auto hit = kr::game::trace_terrain(t, start, end);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_TraceTerrain)->Arg(8)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
