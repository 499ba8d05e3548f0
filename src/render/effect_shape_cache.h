#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

}  // namespace kr::render
