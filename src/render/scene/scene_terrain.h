#pragma once

#include <cstdint>
#include <vector>

#include "assets/data/registry.h"
#include "assets/terrain.h"
#include "render/scene/render_scene.h"

// The terrain of a render scene on the CPU: the grid mesh the terrain pass
// draws, the alpha textures of the eight materials and the detail image's
// brightness normalisation.
namespace kr::render::scene {

inline constexpr float kDefaultSquareSize = 8.0f;
// The grid always spans about this many metres around the world origin.
inline constexpr float kGridSpan = 2048.0f;

// The Terrain object's square size: 8 when absent or not a number, and also
// when it is not finite or so small (under 2 m) that the grid over the
// fixed span would exceed 1,024 squares per edge (a million vertices).
float scene_square_size(const assets::FieldRecord& terrain_object);

// The block's corner: minus half of the block's extent.
float terrain_origin_of(std::uint32_t terrain_size, float square_size);

struct TerrainGrid {
    std::vector<TerrainVertex> vertices;
    std::vector<std::uint32_t> indices;
};

// The grid from the last grid line at or below -1024 m across
// ceil(2048 / square size) squares on both axes, the heights repeating with
// the block, the diagonals alternating in a checkerboard fixed to the world.
TerrainGrid build_terrain_grid(const assets::TerrainFile& terrain, float square_size);

// Alpha maps 0..3 (`lo`) and 4..7 (`hi`) in the R, G, B, A channels of N x N
// RGBA8 texels; a map the file lacks leaves its channel zero.
struct AlphaTextures {
    std::vector<std::uint8_t> lo;
    std::vector<std::uint8_t> hi;
};
AlphaTextures build_alpha_textures(const assets::TerrainFile& terrain);

// Scales the colour so its mean brightness is 128 (the terrain shader
// doubles it); a black image (mean at most 1) stays as it is. Alpha stays.
void normalize_detail_brightness(SceneImage& image);

// The Terrain object's "tile": false when absent, "0" (blanks around it
// ignored) or "false" in any case; any other text, the empty one included,
// is true.
bool terrain_tile_flag(const assets::FieldRecord& terrain_object);

}  // namespace kr::render::scene
