#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/dts.h"
#include "assets/terrain.h"

// The world's terrain: a square grid of heights that repeats without end in x
// and y, and the queries the simulation asks of it. Every result is computed
// in 32-bit floats in a fixed order, so that the server and a predicting
// client get the same bits.
namespace kr::game {

struct Heightfield {
    // World heights in metres, side × side of them, row by row: grid point
    // (ix, iy) is at ix + iy × side.
    std::vector<float> heights;
    // Grid points along each axis; a power of two.
    std::int64_t side = 0;
    // World position of grid point (0, 0); −side × square_size / 2, which
    // centres the grid on the world origin.
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    // Edge length of one grid square in metres.
    float square_size = 0.0f;
};

struct TerrainSample {
    float height = 0.0f;
    // Not of unit length: (−∂h/∂u, −∂h/∂v, square_size) in grid coordinates
    // u, v, which is square_size × (−∂h/∂x, −∂h/∂y, 1). Always points up.
    assets::Point3 normal;
};

struct TerrainHit {
    // 0..1 along the segment.
    float fraction = 0.0f;
    // x and y on the segment, z the terrain height there.
    assets::Point3 point;
    // Unit length.
    assets::Point3 normal;
};

// The world's copy of a terrain file: every stored height / 32 in metres,
// side = 1 << (block shift mod 64), the grid centred on the world origin. The
// caller picks the square size (the mission's, or 8 without a usable one).
// A file whose height count does not match its block shift panics; the
// terrain reader never gives one.
Heightfield build_world_terrain(const assets::TerrainFile& terrain, float square_size);

// The height and slope normal at world point (x, y). Each grid square is two
// triangles, cut along A–D or B–C by the parity of the square's unwrapped
// indices, so neighbouring squares always meet without seams. Points beyond
// the grid wrap; a non-finite point gives a height from a wrapped square
// (saturated or zero indices) and never fails. Allocates nothing.
TerrainSample terrain_height_normal(const Heightfield& terrain, float x, float y);

// The height of terrain_height_normal alone.
float terrain_height(const Heightfield& terrain, float x, float y);

// Where the segment from `start` to `end` first enters the ground; none when
// it never does or when `start` already lies below the ground. A start exactly
// on the ground that goes down hits at fraction 0. Visits only the squares the
// segment's ground track crosses.
std::optional<TerrainHit> trace_terrain(const Heightfield& terrain, const assets::Point3& start,
                                        const assets::Point3& end);

}  // namespace kr::game
