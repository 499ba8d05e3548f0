// Parse throughput of a .dts shape of several megabytes: a tank-like shape
// whose detail levels carry large meshes, a skinned mesh and long animation
// key lists, written by the test fixture writer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/dts.h"
#include "support/dts_writer.h"

namespace {

using kr::assets::MeshKind;
using kr::assets::Point2;
using kr::assets::Point3;
using kr::assets::Shape;
using kr::assets::ShapeMesh;

// A grid of n x n vertices drawn as one triangle strip per row.
ShapeMesh grid_mesh(std::uint32_t n, MeshKind kind) {
    ShapeMesh m;
    m.kind = kind;
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(n);
            const float fy = static_cast<float>(y) / static_cast<float>(n);
            m.vertices.push_back({fx, fy, fx * fy});
            m.normals.push_back({0.0f, 0.0f, 1.0f});
            m.encoded_normals.push_back(static_cast<std::uint8_t>(x + y));
            m.tverts.push_back(Point2{fx, fy});
        }
    }
    for (std::uint32_t y = 0; y + 1 < n; ++y) {
        const auto start = static_cast<std::uint32_t>(m.indices.size());
        for (std::uint32_t x = 0; x < n; ++x) {
            m.indices.push_back(y * n + x);
            m.indices.push_back((y + 1) * n + x);
        }
        m.primitives.push_back(kr::test::make_primitive(start, 2 * n, 0x40000000u | (y % 4)));
    }
    m.bounds = {{0, 0, 0}, {1, 1, 1}};
    m.frame_count = 1;
    m.material_frame_count = 1;
    m.radius = 1.5f;
    if (kind == MeshKind::Skin) {
        kr::assets::MeshSkin skin;
        skin.transforms.assign(
            8, kr::assets::Matrix44{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        for (std::uint32_t v = 0; v < n * n; ++v) {
            skin.vertex_indices.push_back(v);
            skin.bone_indices.push_back(v % 8);
            skin.weights.push_back(1.0f);
        }
        skin.nodes = {0, 1, 2, 3, 4, 5, 6, 7};
        m.skin = std::move(skin);
    }
    return m;
}

Shape large_shape() {
    Shape s = kr::test::sample_shape();
    s.meshes.clear();
    s.objects = {{"hull", 0u, 0, 8, 0.75f}};  // the sample's one object state
    // Detail levels of the hull, one sharing the highest's arrays, a skinned
    // tread and further large meshes.
    // Grids of at most 160 x 160: a primitive's start is a 16-bit value.
    s.meshes.push_back(grid_mesh(160, MeshKind::Standard));
    s.meshes.push_back(grid_mesh(150, MeshKind::Standard));
    // A mesh with a parent holds copies of the front of the parent's arrays.
    ShapeMesh shared = grid_mesh(60, MeshKind::Standard);
    shared.parent = 0u;
    const std::size_t n = shared.vertices.size();
    const ShapeMesh& top = s.meshes[0];
    shared.vertices.assign(top.vertices.begin(), top.vertices.begin() + n);
    shared.normals.assign(top.normals.begin(), top.normals.begin() + n);
    shared.encoded_normals.assign(top.encoded_normals.begin(), top.encoded_normals.begin() + n);
    shared.tverts.assign(top.tverts.begin(), top.tverts.begin() + n);
    s.meshes.push_back(shared);
    s.meshes.push_back(grid_mesh(160, MeshKind::Skin));
    for (int i = 0; i < 4; ++i) {
        s.meshes.push_back(grid_mesh(160, MeshKind::Standard));
    }
    for (int i = 0; i < 20000; ++i) {
        s.node_rotations.push_back(kr::test::quat16(0, 0, i % 32767, 32767 - i % 32767));
        s.node_translations.push_back(Point3{0.0f, 0.0f, static_cast<float>(i) * 0.001f});
    }
    return s;
}

void BM_ReadDts(benchmark::State& state) {
    const Shape want = large_shape();
    const std::string bytes = kr::test::write_dts(want).bytes;
    // Measure only a parse that reads the whole shape back.
    if (auto once = kr::assets::read_dts(bytes); !once.ok() || !(*once == want)) {
        state.SkipWithError("the generated shape does not read back");
        return;
    }
    for (auto _ : state) {
        auto shape = kr::assets::read_dts(bytes);
        if (!shape.ok()) {
            state.SkipWithError(shape.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(shape->meshes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadDts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
