/*
 * Gives the shape build its textures out of one shared cache and its warnings a line sink, both
 * held by reference, so both must outlive the host.
 */
#include "render/registry_shape_host.h"

#include <string>

namespace kr::render {

std::optional<std::filesystem::path> RegistryShapeHost::texture_file(
    const std::filesystem::path& dir, std::string_view name) {
    return split_texture_name(dir, name);
}

void RegistryShapeHost::preload_textures(const std::vector<std::filesystem::path>& files) {
    load_textures_parallel(files, caches_);
}

std::optional<SharedPixels> RegistryShapeHost::decoded_texture(const std::filesystem::path& file) {
    auto layer = texture_registry_get(file, caches_);
    // A failed load becomes an empty result; its error goes no further.
    if (!layer.ok()) {
        return std::nullopt;
    }
    return *layer;
}

SharedPixels RegistryShapeHost::default_texture() {
    // Without the qualifier the name would find this method and call itself forever.
    return render::default_texture();
}

void RegistryShapeHost::warn(std::string_view line) {
    // The sink takes one line without its line feed.
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    lines_.write_line(line);
}

}  // namespace kr::render
