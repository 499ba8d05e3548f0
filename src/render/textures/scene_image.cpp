#include "render/textures/scene_image.h"

#include <string>

#include "assets/layout.h"

namespace kr::render {

std::vector<std::uint8_t> load_scene_image(const std::filesystem::path& path, TextureCaches& caches,
                                           LineSink& lines) {
    std::vector<std::uint8_t> grey(kLayerBytes, 128);
    if (path.empty()) {
        return grey;
    }
    const std::optional<std::filesystem::path> file = assets::resolve_image_path(path);
    if (!file) {
        lines.write_line("warning: texture not found: " + assets::path_to_text(path));
        return grey;
    }
    Result<SharedPixels> layer = texture_registry_get(*file, caches);
    if (!layer) {
        lines.write_line("warning: " + assets::path_to_text(*file) + ": " + layer.error());
        return grey;
    }
    return **layer;
}

}  // namespace kr::render
