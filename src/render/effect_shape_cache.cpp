#include "render/effect_shape_cache.h"

#include <map>
#include <mutex>

#include "assets/layout.h"
#include "assets/mod_overlay.h"
#include "platform/file_read.h"

namespace kr::render {

namespace {

struct EffectShapeCache {
    std::mutex mutex;
    std::uint64_t mod_generation = 0;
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

}  // namespace

std::shared_ptr<const assets::Shape> effect_shape(const std::filesystem::path& path) {
    EffectShapeCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    const std::uint64_t generation = assets::mod_overlay_generation();
    if (generation != c.mod_generation) {
        c.shapes.clear();
        c.mod_generation = generation;
    }
    if (const auto found = c.shapes.find(path); found != c.shapes.end()) {
        return found->second;
    }
    std::shared_ptr<const assets::Shape> shape = load_shape(path);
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

}  // namespace kr::render
