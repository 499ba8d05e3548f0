#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "render/scene/render_scene.h"

namespace kr::render {
struct RenderShared;
}

namespace kr::render::scene {

// The render scene of mission `name` of an asset directory (its file
// "missions/{name}.ron"), with the definitions of the directory's definition
// files (a category the directory lacks is left out), the shapes and images
// through the program's texture caches, its load statistics and lighting
// switch, and the warnings on standard error.
// Every static object is kept. The error is the mission reader's or the
// scene build's text.
Result<RenderScene> build_mission_scene(const std::filesystem::path& assets, std::string_view name,
                                        RenderShared& shared);

}  // namespace kr::render::scene
