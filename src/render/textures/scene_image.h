#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "render/line_sink.h"
#include "render/textures/texture_caches.h"

namespace kr::render {

// A picture of the scene (terrain material, detail, macro or sky image) as
// 512 × 512 RGBA8 bytes of its own. Whatever goes wrong, the scene still
// loads: the image is then mid grey with half alpha (every byte 128), and
// "warning: texture not found: {path}" or "warning: {file}: {reason}" says
// why. An empty path is the grey image, silently.
std::vector<std::uint8_t> load_scene_image(const std::filesystem::path& path,
                                           TextureCaches& caches = process_texture_caches(),
                                           LineSink& lines = standard_error_lines());

}  // namespace kr::render
