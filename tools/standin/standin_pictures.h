#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// The stand-in's pictures: painted from their game path alone, so the same
// path always gives the same pixels, and encoded in the earlier game's file
// formats.
namespace kr::standin {

// 8-bit RGB rows, top first.
struct RgbPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The size the stand-in gives the picture of a game path: at least 17
// pixels a side, so every picture makes a normal map.
RgbPixels picture_size(std::string_view game_path);

// A picture for the game path: a colour of its own with stripes and grain,
// so that normal maps made from it have relief.
RgbPixels paint_picture(std::string_view game_path);

// The transparency mask of a picture: grey, bright in the middle and dark at
// the rim, the size of the picture it belongs to.
RgbPixels paint_mask(std::string_view picture_game_path);

// The pixels in a file format told by the extension (".jpg", ".png",
// ".bmp" or ".gif", letter case ignored); another extension is an error.
Result<std::string> encode_picture(const RgbPixels& pixels, std::string_view extension);

}  // namespace kr::standin
