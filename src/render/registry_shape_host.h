#pragma once

// The shape build's link to a program's texture caches: names resolve as
// image files beside the shape, decoded layers come from the registry, and
// warnings go to standard error.

#include "render/shape_mesh_set.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

class RegistryShapeHost : public ShapeLoadHost {
public:
    explicit RegistryShapeHost(TextureCaches& caches) : caches_(caches) {}

    std::optional<std::filesystem::path> texture_file(const std::filesystem::path& dir,
                                                      std::string_view name) override;
    void preload_textures(const std::vector<std::filesystem::path>& files) override;
    std::optional<SharedPixels> decoded_texture(const std::filesystem::path& file) override;
    SharedPixels default_texture() override;
    void warn(std::string_view line) override;

private:
    TextureCaches& caches_;
};

}  // namespace kr::render
