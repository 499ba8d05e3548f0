#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/mapping.h"

// How the import sorts the mapping's entries: the stage an entry is
// reported in, whether it may lack its install files, which install files it
// reads, and which assets are the tutorial's art.
namespace kr::import {

// The progress stage of an entry: models, sounds (every other Copy),
// textures, maps, weapon effects, normal maps or mission pictures.
std::uint8_t entry_stage(const Entry& entry);

// Whether an entry may miss its install files without failing the import:
// every Picture, and everything under ui/, sound/ui/, sound/music/ and
// sound/voice/.
bool is_optional_entry(const Entry& entry);

// Whether the asset is one of the tutorial's pictures,
// ui/backgrounds/marquee1.png to ui/backgrounds/marquee8.png.
bool is_tutorial_art(std::string_view asset);

// The install files an entry reads, in order; none for the kinds that read
// assets made earlier.
std::vector<std::string> entry_game_files(const How& how);

// The same without an Image's `alpha`: a missing mask never fails an entry.
std::vector<std::string> required_game_files(const How& how);

}  // namespace kr::import
