#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kr::render {

// The detail levels a shape is drawn with: up to its first detail of negative
// size (at least one level; every detail when none is negative, one when it
// has none), and no further than its smallest visible detail level.
std::uint32_t shape_level_count(std::span<const float> detail_sizes,
                                std::int32_t smallest_visible_detail);

// For each shape and each of its `level_counts[shape]` levels, the indices of
// the draws at that level in draw order. A draw is (shape index, level); one
// whose shape or level is out of range is in no list.
using DrawLists = std::vector<std::vector<std::vector<std::uint32_t>>>;
DrawLists build_draw_lists(std::span<const std::uint32_t> level_counts,
                           std::span<const std::pair<std::uint32_t, std::uint32_t>> draws);

}  // namespace kr::render
