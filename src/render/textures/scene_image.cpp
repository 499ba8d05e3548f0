/*
 * Turns a scene path into pixels in three steps, resolving the file, fetching its decoded image
 * and checking its byte count, and gives the grey image when one of them fails.
 */
#include "render/textures/scene_image.h"

#include <string>

#include "assets/layout.h"

namespace kr::render {

void RegistrySceneImages::load_textures_parallel(std::span<const std::filesystem::path> files) {
    // The qualifier is needed: an unqualified name would find this member and not the free
    // function.
    render::load_textures_parallel(files, caches_);
}

Result<SceneImage> RegistrySceneImages::decoded_image(const std::filesystem::path& file) {
    KR_TRY(layer, texture_registry_get(file, caches_));
    // Copies the bytes, because the registry's buffer is const and shared while a `SceneImage`
    // belongs to its caller.
    return SceneImage(**layer);
}

SceneImage load_scene_image(const std::filesystem::path& path, SceneImageSource& images,
                            LineSink& lines) {
    SceneImage grey(kSceneImageBytes, 128);
    if (path.empty()) {
        return grey;
    }
    const std::optional<std::filesystem::path> file = assets::resolve_image_path(path);
    if (!file) {
        lines.write_line("warning: texture not found: " + assets::path_to_text(path));
        return grey;
    }
    Result<SceneImage> decoded = images.decoded_image(*file);
    if (!decoded) {
        lines.write_line("warning: " + assets::path_to_text(*file) + ": " + decoded.error());
        return grey;
    }
    if (decoded->size() != kSceneImageBytes) {
        // Every upload of a scene image takes the fixed size.
        lines.write_line("warning: " + assets::path_to_text(*file) + ": not a 512 x 512 image");
        return grey;
    }
    return std::move(decoded).value();
}

}  // namespace kr::render
