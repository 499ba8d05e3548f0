/*
 * Loads the shapes used by effects and answers questions about them from one process-wide cache.
 * Centre and frame-list queries both go through effect_shape, which checks the mod generation,
 * looks the path up and loads the file on a miss. Callers share ownership of an immutable shape,
 * so one they hold outlives a cache clear.
 */
#include "render/effect_shape_cache.h"

#include <map>
#include <mutex>

#include "assets/dts_sequence.h"
#include "assets/layout.h"
#include "assets/mod_overlay.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "render/shape_mesh_set.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

namespace {

struct EffectShapeCache {
    std::mutex mutex;
    std::uint64_t mod_generation = 0;
    // Keyed by the path as asked for, not the resolved one. A null value records a load that
    // failed.
    std::map<std::filesystem::path, std::shared_ptr<const assets::Shape>> shapes;
};

EffectShapeCache& cache() {
    static EffectShapeCache instance;
    return instance;
}

std::shared_ptr<const assets::Shape> load_shape(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> resolved = assets::resolve_asset_path(path);
    if (!resolved) {
        return nullptr;
    }
    Result<std::string> bytes = platform::read_whole_file(*resolved);
    if (!bytes.ok()) {
        return nullptr;
    }
    Result<assets::Shape> shape = assets::read_dts(*bytes);
    if (!shape.ok()) {
        return nullptr;
    }
    return std::make_shared<const assets::Shape>(std::move(shape).value());
}

// Reduces both sides of a comparison to the same form: "Fire.IFL" and "fire" both give "fire".
std::string material_key(std::string_view name) {
    std::string key = to_ascii_lower(name);
    if (key.size() >= 4 && key.ends_with(".ifl")) {
        key.resize(key.size() - 4);
    }
    return key;
}

}  // namespace

std::shared_ptr<const assets::Shape> effect_shape(const std::filesystem::path& path) {
    EffectShapeCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    // Read under the lock, so the comparison, the clearing and the new generation number form one
    // step for other threads.
    const std::uint64_t generation = assets::mod_overlay_generation();
    if (generation != c.mod_generation) {
        c.shapes.clear();
        c.mod_generation = generation;
    }
    if (const auto found = c.shapes.find(path); found != c.shapes.end()) {
        return found->second;
    }
    std::shared_ptr<const assets::Shape> shape = load_shape(path);
    // Stored even when null, so a missing or broken file is not read again until the generation
    // changes.
    c.shapes.emplace(path, shape);
    return shape;
}

std::optional<assets::Point3> shape_centre_by_path(const std::filesystem::path& path) {
    const std::shared_ptr<const assets::Shape> shape = effect_shape(path);
    if (!shape) {
        return std::nullopt;
    }
    return shape->center;
}

std::optional<std::vector<IflFrameTexture>> ifl_frame_textures(
    const std::filesystem::path& shape_path, std::string_view material_name) {
    const std::shared_ptr<const assets::Shape> shape = effect_shape(shape_path);
    if (!shape) {
        return std::nullopt;
    }
    const std::string wanted = material_key(material_name);
    for (const assets::ShapeMaterial& material : shape->materials) {
        const bool animated =
            assets::is_ifl_material(material.name) || (material.flags & kMaterialAnimated) != 0;
        if (!animated || material_key(material.name) != wanted) {
            continue;
        }
        // The folder comes from the path as asked for, not from the file that was resolved when
        // loading.
        const std::filesystem::path dir = shape_path.parent_path();
        // A refused list is reported when the shape is built for drawing.
        const auto frames = read_ifl_frames(dir, assets::material_file_name(material.name));
        // The first matching material decides: if its frame list is missing, the search does not
        // go on to a later material of the same name.
        if (!frames || !*frames) {
            return std::nullopt;
        }
        std::vector<IflFrameTexture> textures;
        textures.reserve((*frames)->size());
        for (const IflFrame& frame : **frames) {
            textures.push_back({split_texture_name(dir, frame.name), frame.ticks});
        }
        return textures;
    }
    return std::nullopt;
}

}  // namespace kr::render
