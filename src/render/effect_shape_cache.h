#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/dts.h"

// Shapes of shape explosions, parsed once and shared across the process
// until the active mods change. Any thread may ask; one mutex serialises the
// lookups, and a lookup that loads a file holds the others until it is done.
namespace kr::render {

// The parsed shape of `path` (resolved below the asset root, a mod's copy
// first), or null when it is missing or does not parse. Misses are cached
// too, silently.
std::shared_ptr<const assets::Shape> effect_shape(const std::filesystem::path& path);

// The shape's centre, or none when effect_shape has no shape.
std::optional<assets::Point3> shape_centre_by_path(const std::filesystem::path& path);

struct IflFrameTexture {
    // None when the frame's name resolves to no image.
    std::optional<std::filesystem::path> image;
    std::uint32_t ticks = 0;
    bool operator==(const IflFrameTexture&) const = default;
};

// The frames, in frame-list order, of the shape's first animated material
// whose name matches (ASCII letter case and a trailing ".ifl" ignored on
// both sides); none when the shape, such a material or its frame list is
// missing. The frame list and the frames' images are looked up in the
// shape's folder as the shape meshes look them up.
std::optional<std::vector<IflFrameTexture>> ifl_frame_textures(
    const std::filesystem::path& shape_path, std::string_view material_name);

}  // namespace kr::render
