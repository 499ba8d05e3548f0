#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "assets/image_resample.h"
#include "assets/terrain.h"
#include "platform/result.h"

// The stand-in for a mission's picture when neither a rendered one nor the
// game's own is to be had: a strip across the mission's terrain, shaded by its
// slopes and brightened by its height, in one colour chosen by the terrain's
// materials.
namespace kr::import {

// Red, green and blue, each 0..1.
struct PlaceholderColour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// The size the import makes its placeholders at.
inline constexpr std::uint32_t kPlaceholderWidth = 382;
inline constexpr std::uint32_t kPlaceholderHeight = 132;

// The colour of the terrain's first non-empty material name, in slot order:
// blue (0.55, 0.65, 0.95) when it contains "/blue/", else red (0.95, 0.55, 0.4)
// when it contains "/red/", else green (0.55, 0.9, 0.5); case-sensitive.
PlaceholderColour placeholder_colour(const assets::TerrainFile& terrain);

// The terrain seen from above as an RGB picture of width × height: the whole
// width of the terrain across, centred on its middle row, square cells. Each
// pixel is colour × slope shade × height brightness × 255, in 32-bit floats.
// The terrain holds 4^s heights, as every read one does.
assets::RgbImage render_terrain_placeholder(const assets::TerrainFile& terrain,
                                            const PlaceholderColour& colour, std::uint32_t width,
                                            std::uint32_t height);

// The placeholder of a mission, at the import's size: the terrain
// missions/{mission}.ter of the directory the import writes, in its
// materials' colour. Fails with that path and the system's reason, or the
// terrain reader's.
Result<assets::RgbImage> mission_placeholder(const std::filesystem::path& import_dir,
                                             std::string_view mission);

}  // namespace kr::import
