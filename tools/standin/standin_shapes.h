#pragma once

#include <string>
#include <string_view>

// The props the development asset set lacks (the blue, green and red
// worlds' rocks, trees and bones), made here as small shape files.
namespace kr::standin {

// The shape file of the prop at a game path: a tree (a trunk and a crown)
// when its name begins with "tree", else a rock-like lump, its size and
// jaggedness drawn from the path. Its materials name the world's pictures of
// the mapping (the bark and branches, the rock's, the bones').
std::string prop_shape(std::string_view game_path);

}  // namespace kr::standin
