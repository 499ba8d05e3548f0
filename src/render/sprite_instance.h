#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/vec.h"

// Sprites, CPU side: the textured squares of particles, texture explosions
// and anything else a frame is given, turned into six vertices each, sorted
// far to near, with one batch record per drawn sprite. The upload step takes
// the vertex list as it is (40 bytes a vertex) and draws the batches in
// merged runs.
namespace kr::render {

using game::Vec3;

enum class SpriteOrientation : std::uint32_t {
    CameraFacing = 0,
    // Facing along `normal`.
    Normal = 1,
    // Lying in the plane of `normal`, turned by `up`. Any code above 1.
    Plane = 2,
};

struct SpriteInstance {
    // The path text the texture cache is keyed by.
    std::string texture_path;
    // r, g, b sRGB-encoded, and alpha.
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t orientation = 0;
    Vec3 normal;
    Vec3 up;
    Vec3 position;
    // Edge length of the square, world units.
    float size = 1.0f;
    // Radians about the facing axis.
    float rotation = 0.0f;
    // World units by which the square moves toward the camera.
    float offset = 0.0f;
    bool additive = false;
    bool operator==(const SpriteInstance&) const = default;
};

// Location 0 position, 1 uv, 2 linear colour with alpha, 3 softness (the
// fade distance of soft particles in world units, 0 for hard sprites).
struct SpriteVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<float, 4> colour{};
    float softness = 0.0f;
    bool operator==(const SpriteVertex&) const = default;
};
static_assert(sizeof(SpriteVertex) == 40);

// One per drawn sprite, in drawing order; entry i owns vertices 6i to 6i + 5.
// `texture` is the caller's handle of the sprite's texture (the index its
// lookup returned), so batches sharing a texture compare equal.
struct SpriteBatchRecord {
    std::size_t texture = 0;
    // Distance from the camera to the sprite's position, before the offset.
    float distance = 0.0f;
    bool additive = false;
    bool operator==(const SpriteBatchRecord&) const = default;
};

struct SpriteFrame {
    std::vector<SpriteVertex> vertices;
    std::vector<SpriteBatchRecord> batches;
};

// The texture of a sprite's path: a handle, or none for a path whose image
// is missing (such sprites are left out).
using SpriteTextureLookup = std::function<std::optional<std::size_t>(const std::string&)>;

// The frame's vertices and batches from the sprite lists, read in order:
// sprites of size or alpha not above 0 are left out before any texture
// lookup, then those whose texture is missing; the rest are sorted stably by
// squared distance to the camera, farthest first. The frame is refilled in
// place, so its lists keep their capacity from one frame to the next.
void build_sprite_frame(SpriteFrame& frame, std::span<const std::vector<SpriteInstance>> lists,
                        const Vec3& camera, const Vec3& forward,
                        const SpriteTextureLookup& texture_of);

// The six vertices of one sprite given the camera axes of the frame.
std::array<SpriteVertex, 6> sprite_vertices(const SpriteInstance& sprite, const Vec3& camera,
                                            const Vec3& camera_right, const Vec3& camera_up);

// The frame's camera axes (right, up) from its forward vector.
std::pair<Vec3, Vec3> sprite_camera_axes(const Vec3& forward);

// Capacity in vertices of the sprite buffer for this many vertices: the next
// power of two at or above the count, at least 1024. The buffer only grows.
std::size_t sprite_buffer_capacity(std::size_t vertex_count);

// One draw of a run of neighbouring batches with the same texture and blend
// mode: vertices 6 first to 6 end.
struct SpriteDraw {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t texture = 0;
    bool additive = false;
    bool operator==(const SpriteDraw&) const = default;
};

// The draws of batches first up to end (exclusive, clamped to the count);
// none when first >= end.
std::vector<SpriteDraw> merge_sprite_draws(std::span<const SpriteBatchRecord> batches,
                                           std::size_t first, std::size_t end);

// sRGB-encoded channel (clamped to 0..1) to linear.
float srgb_to_linear(float value);

}  // namespace kr::render
