/*
 * Turns a mission's terrain into a small top-down picture. The terrain file is read and decoded,
 * its materials choose one tint, and each pixel multiplies that tint by a slope shade and a height
 * brightness. A failed read or decode ends mission_placeholder before anything is drawn.
 */
#include "import/terrain_placeholder.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "platform/byte_round.h"
#include "platform/file_read.h"

namespace kr::import {

PlaceholderColour placeholder_colour(const assets::TerrainFile& terrain) {
    std::string name;
    // Later slots are not looked at, even when the first filled one matches neither path below.
    // With every slot empty the name stays empty and the colour falls through to green.
    for (const std::string& slot : terrain.material_names) {
        if (!slot.empty()) {
            name = slot;
            break;
        }
    }
    if (name.find("/blue/") != std::string::npos) {
        return {0.55f, 0.65f, 0.95f};
    }
    if (name.find("/red/") != std::string::npos) {
        return {0.95f, 0.55f, 0.4f};
    }
    return {0.55f, 0.9f, 0.5f};
}

assets::RgbImage render_terrain_placeholder(const assets::TerrainFile& terrain,
                                            const PlaceholderColour& colour, std::uint32_t width,
                                            std::uint32_t height) {
    assets::RgbImage image{width, height,
                           std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
    const float side = static_cast<float>(std::uint64_t{1} << terrain.block_shift);
    // Cells per pixel, taken from the width and used for the rows too, which keeps the cells
    // square. A block shift of 8 at 382 × 132 gives 256 / 382 = 0.67, so pixel row 0 reads cell
    // row 83 and pixel row 131 reads 171.
    const float k = side / static_cast<float>(width);
    const float half_height = static_cast<float>(height) * 0.5f;
    const float half_side = side * 0.5f;
    for (std::uint32_t y = 0; y < height; ++y) {
        // With a side of at most 2^12 cells and a width of at least one pixel
        // the coordinates stay far inside the 64-bit range.
        const auto cy =
            static_cast<std::int64_t>((static_cast<float>(y) - half_height) * k + half_side);
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto cx = static_cast<std::int64_t>(static_cast<float>(x) * k);
            const float h0 = assets::terrain_height_at_cell(terrain, cx, cy);
            const float he = assets::terrain_height_at_cell(terrain, cx + 1, cy);
            const float hw = assets::terrain_height_at_cell(terrain, cx - 1, cy);
            const float hn = assets::terrain_height_at_cell(terrain, cx, cy + 1);
            const float hs = assets::terrain_height_at_cell(terrain, cx, cy - 1);
            // Flat ground gives 0.6. A summed rise of 4 towards +x and +y darkens it to 0.4; the
            // clamp holds from a rise of 9 (0.15) and from a fall of 8 (1.0).
            const float t = std::clamp(0.6f - 0.05f * ((he - hw) + (hn - hs)), 0.15f, 1.0f);
            // Height 0 and below gives 0.6, 100 gives 0.8, 200 and above gives 1.0.
            const float b = std::clamp(h0 / 200.0f, 0.0f, 1.0f) * 0.4f + 0.6f;
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * width + x) * 3;
            p[0] = platform::rounded_byte(colour.red * t * b * 255.0f);
            p[1] = platform::rounded_byte(colour.green * t * b * 255.0f);
            p[2] = platform::rounded_byte(colour.blue * t * b * 255.0f);
        }
    }
    return image;
}

Result<assets::RgbImage> mission_placeholder(const std::filesystem::path& import_dir,
                                             std::string_view mission) {
    const std::filesystem::path path = import_dir / "missions" / (std::string(mission) + ".ter");
    Result<std::string> bytes = platform::read_whole_file(path);
    if (!bytes) {
        return err(path.string() + ": " + bytes.error());
    }
    const std::string& b = *bytes;
    Result<assets::TerrainFile> terrain = assets::read_terrain_file(
        std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    if (!terrain) {
        return err(path.string() + ": " + terrain.error());
    }
    return render_terrain_placeholder(*terrain, placeholder_colour(*terrain), kPlaceholderWidth,
                                      kPlaceholderHeight);
}

}  // namespace kr::import
