#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/statics.h"

// The broad phase over the static colliders: a uniform grid over the x and y
// of their world boxes, each cell listing the colliders whose box reaches
// it. The statics do not move, so it is built once over them and used by
// every trace and tank move until they change, instead of every search
// testing every collider's box. A search gets the colliders whose box
// overlaps in ascending order, exactly those the full scan finds, so that a
// search that keeps its first or nearest hit keeps the same one.
namespace kr::game {

// What a bot's steering reads of a collider, taken once with the grid: the
// search then streams these small records instead of reaching into each
// collider and its mesh.
struct StaticSteering {
    // bounds_centre of the collider's box.
    Vec3 centre;
    // Half the extent of the mesh's own bounds; zero without a mesh.
    Vec3 half;
    // The first three columns of the collider's transform.
    std::array<Vec3, 3> axes{};
};

struct StaticGrid {
    // What the grid was built over: the list's storage and length. A list
    // found anywhere else or of another length is built over again.
    const StaticCollider* built_from = nullptr;
    std::size_t built_count = 0;
    // World x and y of the grid's lowest corner, and cells per metre.
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    float cells_per_metre = 0.0f;
    std::uint32_t columns = 1;
    std::uint32_t rows = 1;
    // Cell c (column + row × columns) lists cell_entries[cell_starts[c] ..
    // cell_starts[c + 1]), in ascending collider order.
    std::vector<std::uint32_t> cell_starts;
    std::vector<std::uint32_t> cell_entries;
    // Colliders whose box has a coordinate that is not a number or is empty
    // on some axis: no cell can stand for them, so every search gets them.
    std::vector<std::uint32_t> unplaced;
    // Each collider's box, copied: a search tests these, packed, instead of
    // touching every collider's own memory.
    std::vector<Bounds> boxes;
    std::vector<StaticSteering> steering;
};

// The most colliders a search marks on the stack; a longer list is
// scanned whole.
inline constexpr std::size_t kStaticGridMarkWords = 64;

// The steering facts of a collider as it is now.
StaticSteering static_steering(const StaticCollider& collider);

// The grid over `statics` as they are now.
StaticGrid build_static_grid(const std::vector<StaticCollider>& statics);

// Whether the grid was built over this list as it is now. The statics only
// ever grow or are replaced as a whole; a collider changed in place needs
// the grid built again.
inline bool static_grid_current(const StaticGrid& grid,
                                const std::vector<StaticCollider>& statics) {
    return grid.built_from == statics.data() && grid.built_count == statics.size();
}

// The cell of a coordinate on one axis of `cells`: rising with the
// coordinate, the ends taking everything beyond them (and a NaN the first).
inline std::uint32_t static_grid_cell(float value, float origin, float cells_per_metre,
                                      std::uint32_t cells) {
    const float t = (value - origin) * cells_per_metre;
    if (!(t >= 1.0f)) {
        return 0;
    }
    if (t >= static_cast<float>(cells)) {
        return cells - 1;
    }
    return static_cast<std::uint32_t>(t);
}

// Calls visit(index) for every collider index, in ascending order, whose box
// may overlap `query`: each collider whose box overlaps it is among them.
// The grid must be current for the list the indices are taken from.
template <typename Visit>
void visit_static_candidates(const StaticGrid& grid, const Bounds& query, Visit&& visit) {
    const std::size_t count = grid.built_count;
    // A box whose min passes its max on an axis still overlaps a collider
    // that holds the whole gap there, so the cells run between the two ends
    // whichever is lower.
    const auto cells = [&](float a, float b, float origin, std::uint32_t n, std::uint32_t& lo,
                           std::uint32_t& hi) {
        lo = static_grid_cell(b < a ? b : a, origin, grid.cells_per_metre, n);
        hi = static_grid_cell(b < a ? a : b, origin, grid.cells_per_metre, n);
        // Only a NaN end gets here, and such a box overlaps nothing.
        if (hi < lo) {
            hi = lo;
        }
    };
    std::uint32_t x0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;
    cells(query.min.x, query.max.x, grid.origin_x, grid.columns, x0, x1);
    cells(query.min.y, query.max.y, grid.origin_y, grid.rows, y0, y1);
    const std::size_t words = (count + 63) / 64;
    // A search over about as many cells as there are colliders gains nothing
    // by them.
    const bool wide = std::size_t{x1 - x0 + 1} * std::size_t{y1 - y0 + 1} >= count;
    if (words > kStaticGridMarkWords || wide) {
        for (std::size_t i = 0; i < count; ++i) {
            visit(i);
        }
        return;
    }
    std::array<std::uint64_t, kStaticGridMarkWords> marks;
    for (std::size_t w = 0; w < words; ++w) {
        marks[w] = 0;
    }
    const auto mark = [&](std::uint32_t i) { marks[i >> 6] |= std::uint64_t{1} << (i & 63); };
    for (const std::uint32_t i : grid.unplaced) {
        mark(i);
    }
    for (std::uint32_t y = y0; y <= y1; ++y) {
        const std::size_t row = std::size_t{y} * grid.columns;
        const std::uint32_t* entries = grid.cell_entries.data();
        const std::uint32_t begin = grid.cell_starts[row + x0];
        const std::uint32_t end = grid.cell_starts[row + x1 + 1];
        // A row's cells lie one after another, so its entries from x0 to x1
        // do too.
        for (std::uint32_t e = begin; e < end; ++e) {
            mark(entries[e]);
        }
    }
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t bits = marks[w];
        while (bits != 0) {
            visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    }
}

}  // namespace kr::game
