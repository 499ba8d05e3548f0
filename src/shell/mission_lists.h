#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.h"
#include "shell/catalog.h"

// What the map lists, the rotation and the votes share: a glob over the
// asset index's paths, the mission files of one world, mission ids from
// paths, and the number lists of rotation texts.
namespace kr::shell {

// Whether `text` matches `pattern`, character by character (case matters):
// '?' stands for any one character, '*' for any run, '/' included. Linear
// for a pattern with one star; never recurses.
bool glob_match(std::string_view pattern, std::string_view text);

// Every path of the index's tables (the mod-laid files and the user's own),
// each once, sorted by bytes so that every run lists them alike.
std::vector<std::string> index_paths(const assets::AssetIndex& index);

// The paths of index_paths that match `pattern`, in that order.
std::vector<std::string> glob_filter_names(const assets::AssetIndex& index,
                                           std::string_view pattern);

// The mission files of a map list in its order: with `restrict` set those
// of `world`, else every map whose world is not 0.
std::vector<std::string> mission_paths_of_world(std::span<const MapListing> maps, bool restrict,
                                                std::uint8_t world);

// The mission id (file name without folders and extension) of each path.
std::vector<std::string> mission_ids_of_paths(std::span<const std::string> paths);

// The text cut at every `separator`, empty pieces kept, each read leniently
// (0 where no number leads it): "1  2" with a blank gives 1, 0, 2.
std::vector<double> parse_f64_fields(std::string_view text, char separator);

}  // namespace kr::shell
