#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/data/registry.h"
#include "assets/terrain.h"
#include "platform/clock.h"
#include "render/scene/render_scene.h"
#include "support/recording_lines.h"

// Small stand-ins for what the scene build reaches outside itself, and the
// records and terrains its tests are made of.
namespace kr::test {

namespace rs = render::scene;

// A terrain of 2^shift cells a side at one height (metres), no materials.
inline assets::TerrainFile flat_terrain(std::uint8_t shift, float height_m = 0.0f) {
    assets::TerrainFile t;
    t.block_shift = shift;
    const std::size_t cells = std::size_t{1} << (2 * shift);
    t.heights.assign(cells, static_cast<std::uint16_t>(height_m * 32.0f));
    t.material_map.assign(cells, 0);
    return t;
}

inline void set_height(assets::TerrainFile& t, std::int64_t x, std::int64_t y, float height_m) {
    const std::int64_t n = std::int64_t{1} << t.block_shift;
    t.heights[static_cast<std::size_t>(y * n + x)] = static_cast<std::uint16_t>(height_m * 32.0f);
}

inline assets::FieldRecord record(std::string class_name, assets::FieldList fields,
                                  std::string name = {}) {
    assets::FieldRecord r;
    r.class_name = std::move(class_name);
    r.name = std::move(name);
    r.fields = std::move(fields);
    return r;
}

inline std::vector<const assets::FieldRecord*> pointers(
    const std::vector<assets::FieldRecord>& list) {
    std::vector<const assets::FieldRecord*> out;
    for (const auto& r : list) {
        out.push_back(&r);
    }
    return out;
}

// Every image decodes to one flat colour; the decoded files are recorded.
class FlatImages final : public render::SceneImageSource {
public:
    explicit FlatImages(std::uint8_t value = 200) : value_(value) {}
    void load_textures_parallel(std::span<const std::filesystem::path> files) override {
        ahead.assign(files.begin(), files.end());
    }
    Result<rs::SceneImage> decoded_image(const std::filesystem::path& file) override {
        decoded.push_back(file);
        if (file.stem() == "bad") {
            return err("not an image");
        }
        return rs::SceneImage(rs::kSceneImageBytes, value_);
    }
    std::vector<std::filesystem::path> ahead;
    std::vector<std::filesystem::path> decoded;

private:
    std::uint8_t value_;
};

// Every placement becomes its own shape and instance, a box of
// `half` x `half` x `height` metres in shape space whose twelve triangles
// cast its shadow; the model matrix is the placement's transform.
class BoxShapes final : public rs::SceneShapeBuilder {
public:
    float half = 1.0f;
    float height = 4.0f;
    std::vector<rs::ScenePlacement> seen;

    render::ShapeMeshSet build_scene_shape_meshes(
        std::span<const rs::ScenePlacement> placements) override {
        seen.assign(placements.begin(), placements.end());
        render::ShapeMeshSet set;
        for (std::size_t i = 0; i < placements.size(); ++i) {
            set.placements.push_back(
                render::PlacementRef{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
            set.shadows.push_back(box(half, height));
            set.instances.push_back({placements[i].transform, {0, 0, 0, 0}});
        }
        return set;
    }

    static render::ShapeShadowInfo box(float h, float top) {
        render::ShapeShadowInfo info;
        info.min = {-h, -h, 0};
        info.max = {h, h, top};
        const rs::Vec3f c[8] = {{-h, -h, 0},   {h, -h, 0},   {-h, h, 0},   {h, h, 0},
                                {-h, -h, top}, {h, -h, top}, {-h, h, top}, {h, h, top}};
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            info.triangles.push_back({c[f[0]], c[f[1]], c[f[2]]});
            info.triangles.push_back({c[f[0]], c[f[2]], c[f[3]]});
        }
        return info;
    }
};

// The services of one test build.
struct SceneRig {
    FlatImages images;
    BoxShapes shapes;
    RecordingLines lines;
    platform::ManualClock clock;
    // Switched off: the stopwatch lines are the load statistics tests' own.
    render::LoadStats load_stats{false, clock, lines};
    rs::SceneServices services{images, shapes, lines, clock, false, load_stats};
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void write_terrain(const std::filesystem::path& path, const assets::TerrainFile& terrain) {
    auto bytes = assets::write_terrain_file(terrain);
    write_file(path, std::string(bytes->begin(), bytes->end()));
}

}  // namespace kr::test
