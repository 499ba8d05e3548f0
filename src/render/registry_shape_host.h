#pragma once

// The shape build's link to a program's texture caches: names resolve as
// image files beside the shape, decoded layers come from the registry, and
// warnings go to a line sink.

#include "render/line_sink.h"
#include "render/shape_mesh_set.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

class RegistryShapeHost : public ShapeLoadHost {
public:
    // Warnings go to standard error unless the caller names its own lines.
    explicit RegistryShapeHost(TextureCaches& caches, LineSink& lines = standard_error_lines())
        : caches_(caches), lines_(lines) {}

    std::optional<std::filesystem::path> texture_file(const std::filesystem::path& dir,
                                                      std::string_view name) override;
    void preload_textures(const std::vector<std::filesystem::path>& files) override;
    std::optional<SharedPixels> decoded_texture(const std::filesystem::path& file) override;
    SharedPixels default_texture() override;
    void warn(std::string_view line) override;

private:
    TextureCaches& caches_;
    LineSink& lines_;
};

}  // namespace kr::render
