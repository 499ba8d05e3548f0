#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/data/registry.h"
#include "render/scene/render_scene.h"

// The sun, sky and fog of a render scene, read from the mission's Sun, Sky
// and Info objects.
namespace kr::render::scene {

// The Sun object's light (the defaults without one), made a SunLight.
SunLight read_scene_sun(const assets::FieldRecord* sun_object);

// The five sky face paths of a sky material list: its Latin-1 lines, blank
// ones skipped, the first five joined to the list's folder. None with fewer
// than five lines or when the list's path has no folder.
std::vector<std::filesystem::path> read_sky_face_list(const std::filesystem::path& list_path,
                                                      std::string_view text);

// The face paths of the Sky object's material list: none when the field is
// absent or the list is unreadable. With `lines` set, an unreadable list
// says so there.
std::vector<std::filesystem::path> sky_face_paths(const assets::FieldRecord* sky_object,
                                                  const std::filesystem::path& root,
                                                  const std::filesystem::path& base,
                                                  LineSink* lines);

// A sky sprite entry before its image is loaded.
struct SkySpriteEntry {
    std::string image;
    Vec3f direction{};
    float angular_size = 0.0f;
};

// The first two well-formed entries of a "sky_sprites" text: "image azimuth
// elevation size", the angles in degrees, entries separated by ";".
std::vector<SkySpriteEntry> parse_sky_sprites(std::string_view text);

// The box the sky faces are drawn on: the four walls' halves above the
// horizon and the top (the first kSkyBoxVerticesAbove vertices), then the
// walls' halves below it, kSkyBoxVertices in all.
constexpr std::size_t kSkyBoxVerticesAbove = 30;
constexpr std::size_t kSkyBoxVertices = 54;
std::vector<SkyVertex> build_sky_box();

// How many of `vertices`, from the first, to draw for the sky above the
// horizon: all but the whole triangles at their end that lie at or below
// it, where the sky is the fog colour alone (all of them when the list is
// not whole triangles).
std::size_t sky_vertices_above_horizon(std::span<const SkyVertex> vertices);

// Fog colour, distances and height bands from the Sky object into `scene`.
void read_scene_fog(const assets::FieldRecord* sky_object, RenderScene& scene);

}  // namespace kr::render::scene
