#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The five sky box faces (four walls, then the top) are separate pictures;
// blending them across their shared edges keeps the seams from showing.
namespace kr::render::scene {

// Blends the first five of `count` faces, each n x n RGBA8, in place across
// the eight edges they share: a cosine band of n / 16 texels carries a
// smoothed half of the difference into each side, and a narrow band makes the
// two edge texels equal. Alpha is never changed. Nothing happens with fewer
// than five faces, n below 8, or a face of another size.
void smooth_sky_seams(std::vector<std::vector<std::uint8_t>>& faces, std::size_t count,
                      std::size_t n);

}  // namespace kr::render::scene
