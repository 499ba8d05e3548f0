/*
 * Sorts the static colliders into a uniform grid over world x and y, so that a search can go
 * straight to the cells its box reaches. build_static_grid copies each collider's box and steering
 * facts, sizes the grid from the finite boxes, then lists the colliders per cell in two passes,
 * one counting and one filling. Both passes have to walk the same cell ranges, so these are worked
 * out once and kept. Cells come from static_grid_cell, which visit_static_candidates uses for its
 * queries too, so both sides round alike.
 */
#include "game/static_grid.h"

#include <algorithm>
#include <cmath>

namespace kr::game {

namespace {

// About two cells a side per collider's square root, so that the colliders
// of a map spread over few per cell, and never more than a small table.
constexpr std::uint32_t kMostCellsPerSide = 64;

std::uint32_t cells_per_side(std::size_t colliders) {
    const auto root =
        static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(colliders))));
    // 10 colliders have a root of 3.16, rounded up to 4, which gives 8 cells a side; none at all
    // gives 0, raised to 1.
    return std::clamp<std::uint32_t>(2 * root, 1, kMostCellsPerSide);
}

// A box no cell range can stand for: a coordinate that is not a number, or
// a min above its max.
bool unplaceable(const Bounds& box) {
    // Written as a negated "all in order" because any comparison with a NaN is false, so a NaN on
    // some axis makes the box unplaceable too.
    return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z);
}

// An infinite z does not matter here, since the grid has no cells along z.
bool finite_xy(const Bounds& box) {
    return std::isfinite(box.min.x) && std::isfinite(box.max.x) && std::isfinite(box.min.y) &&
           std::isfinite(box.max.y);
}

}  // namespace

// The centre is in world space, but half is measured in the mesh's own frame, and the axes keep
// any scale the transform has.
StaticSteering static_steering(const StaticCollider& collider) {
    StaticSteering facts;
    facts.centre = bounds_centre(collider.box);
    if (collider.mesh) {
        facts.half = (collider.mesh->bounds.max - collider.mesh->bounds.min) * 0.5f;
    }
    facts.axes = {collider.transform[0], collider.transform[1], collider.transform[2]};
    return facts;
}

StaticGrid build_static_grid(const std::vector<StaticCollider>& statics) {
    StaticGrid grid;
    grid.built_from = statics.data();
    grid.built_count = statics.size();
    grid.boxes.reserve(statics.size());
    grid.steering.reserve(statics.size());
    for (const StaticCollider& collider : statics) {
        grid.boxes.push_back(collider.box);
        grid.steering.push_back(static_steering(collider));
    }

    // The grid spans the finite boxes; an infinite side reaches the edge
    // cells, which take everything beyond them.
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    bool any = false;
    for (const StaticCollider& collider : statics) {
        const Bounds& box = collider.box;
        if (unplaceable(box) || !finite_xy(box)) {
            continue;
        }
        if (!any) {
            min_x = box.min.x;
            min_y = box.min.y;
            max_x = box.max.x;
            max_y = box.max.y;
            any = true;
            continue;
        }
        min_x = std::min(min_x, box.min.x);
        min_y = std::min(min_y, box.min.y);
        max_x = std::max(max_x, box.max.x);
        max_y = std::max(max_y, box.max.y);
    }
    // One scale serves both axes, so the longer side sets it and the shorter side gets fewer
    // cells.
    const float span = std::max(max_x - min_x, max_y - min_y);
    // With no finite box, or only boxes on a single point, the scale stays 0 and the grid keeps
    // its one cell, where static_grid_cell puts everything.
    if (any && std::isfinite(span) && span > 0.0f) {
        const std::uint32_t side = cells_per_side(statics.size());
        grid.origin_x = min_x;
        grid.origin_y = min_y;
        grid.cells_per_metre = static_cast<float>(side) / span;
        if (std::isfinite(grid.cells_per_metre) && grid.cells_per_metre > 0.0f) {
            // With 16 colliders over 128 by 64 metres, side is 8 and the scale 0.0625: max_x comes
            // to 8 and is held to cell 7, giving 8 columns, while max_y falls in cell 4, giving 5
            // rows.
            grid.columns = static_grid_cell(max_x, min_x, grid.cells_per_metre, side) + 1;
            grid.rows = static_grid_cell(max_y, min_y, grid.cells_per_metre, side) + 1;
        } else {
            grid.cells_per_metre = 0.0f;
        }
    }

    // Counted, then filled in collider order, so each cell lists ascending.
    const std::size_t cells = std::size_t{grid.columns} * grid.rows;
    // Counts go one slot above their cell, so that the running sum below turns them into starts:
    // counts of 2, 0 and 3 become 0, 2, 2, 5.
    grid.cell_starts.assign(cells + 1, 0);
    struct Range {
        std::uint32_t x0, x1, y0, y1;
    };
    std::vector<Range> ranges(statics.size());
    for (std::size_t i = 0; i < statics.size(); ++i) {
        const Bounds& box = statics[i].box;
        if (unplaceable(box)) {
            grid.unplaced.push_back(static_cast<std::uint32_t>(i));
            // First above last on both axes, so the filling loops pass over this collider just as
            // the counting did.
            ranges[i] = {1, 0, 1, 0};
            continue;
        }
        Range& r = ranges[i];
        r.x0 = static_grid_cell(box.min.x, grid.origin_x, grid.cells_per_metre, grid.columns);
        r.x1 = static_grid_cell(box.max.x, grid.origin_x, grid.cells_per_metre, grid.columns);
        r.y0 = static_grid_cell(box.min.y, grid.origin_y, grid.cells_per_metre, grid.rows);
        r.y1 = static_grid_cell(box.max.y, grid.origin_y, grid.cells_per_metre, grid.rows);
        for (std::uint32_t y = r.y0; y <= r.y1; ++y) {
            for (std::uint32_t x = r.x0; x <= r.x1; ++x) {
                ++grid.cell_starts[std::size_t{y} * grid.columns + x + 1];
            }
        }
    }
    for (std::size_t c = 0; c < cells; ++c) {
        grid.cell_starts[c + 1] += grid.cell_starts[c];
    }
    grid.cell_entries.resize(grid.cell_starts[cells]);
    // The next free slot of each cell. It is a copy because filling moves these on, while
    // cell_starts must keep the starts.
    std::vector<std::uint32_t> fill(grid.cell_starts.begin(), grid.cell_starts.end() - 1);
    for (std::size_t i = 0; i < statics.size(); ++i) {
        const Range& r = ranges[i];
        for (std::uint32_t y = r.y0; y <= r.y1; ++y) {
            for (std::uint32_t x = r.x0; x <= r.x1; ++x) {
                // A collider reaching several cells is listed in each; the search's mark bits
                // reduce that to one visit.
                grid.cell_entries[fill[std::size_t{y} * grid.columns + x]++] =
                    static_cast<std::uint32_t>(i);
            }
        }
    }
    return grid;
}

}  // namespace kr::game
