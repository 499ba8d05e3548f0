/*
 * Settles how many detail levels a shape gets and files draw indices under their shape and level;
 * the counts from shape_level_count fit build_draw_lists, which sizes its lists by them.
 */
#include "render/draw_lists.h"

#include <algorithm>

namespace kr::render {

std::uint32_t shape_level_count(std::span<const float> detail_sizes,
                                std::int32_t smallest_visible_detail) {
    std::size_t v = detail_sizes.size();
    for (std::size_t i = 0; i < detail_sizes.size(); ++i) {
        if (detail_sizes[i] < 0.0f) {
            v = i;
            break;
        }
    }
    v = std::max<std::size_t>(v, 1);
    // An index becomes a count by adding 1. Sizes {80, 30, 10, -1} give v = 3; a smallest visible
    // detail of 1 gives d = 2, so 2 levels remain.
    const std::size_t d = static_cast<std::size_t>(std::max(smallest_visible_detail, 0)) + 1;
    return static_cast<std::uint32_t>(std::min(v, d));
}

DrawLists build_draw_lists(std::span<const std::uint32_t> level_counts,
                           std::span<const std::pair<std::uint32_t, std::uint32_t>> draws) {
    DrawLists lists(level_counts.size());
    for (std::size_t s = 0; s < level_counts.size(); ++s) {
        lists[s].resize(level_counts[s]);
    }
    for (std::size_t j = 0; j < draws.size(); ++j) {
        const auto [shape, level] = draws[j];
        if (shape < lists.size() && level < lists[shape].size()) {
            lists[shape][level].push_back(static_cast<std::uint32_t>(j));
        }
    }
    return lists;
}

}  // namespace kr::render
