/*
 * Checks which terrain cells a view draws, in what detail and with which lights, against slower
 * answers worked out in the tests. visible_terrain_runs turns frustum corners into runs of mesh
 * indices. choose_terrain_detail fills detail and pieces from such runs and the shadow spans, and
 * light_terrain_detail then divides detail into lit_draws, so it has to run after the choice. Runs
 * and spans count mesh indices, six to a cell and row by row, while lit_draws and pieces count
 * positions in detail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "render/globals.h"
#include "render/terrain_draw.h"

// The terrain runs a view draws: every cell that shows anywhere in the
// frustum is among them, at any height, and the cells behind the camera are
// not.
namespace kr::render {
namespace {

constexpr std::int64_t kCells = 24;
constexpr float kSquare = 2.0f;
constexpr float kOrigin = -24.0f;

TerrainMesh square_mesh() {
    TerrainMesh mesh;
    mesh.cells_per_row = kCells;
    // The window does not start at cell 0, so a culler that ignores these offsets picks the wrong
    // cells. cell_x and cell_y repeat the 3 and the -2 and must change with them.
    mesh.first_column = 3;
    mesh.first_row = -2;
    mesh.index_count = static_cast<std::uint32_t>(kCells * kCells * 6);
    return mesh;
}

// The far plane at 20 is shorter than the mesh's 48 units a side, so distance culls cells as well
// as direction.
struct View {
    ViewCamera camera;
    float fov = 60.0f;
    float aspect = 16.0f / 9.0f;
    float near = 0.5f;
    float far = 20.0f;
};

FrustumCorners corners_of(const View& v) {
    const CameraBasis b = camera_basis(v.camera);
    // The field of view is vertical and in degrees; half of it in radians gives the slope of the
    // top plane, and the aspect widens that for the sides. view_projection gets the same numbers
    // in the test, so corners and matrix describe one frustum.
    const float tan_y = std::tan(v.fov * 0.017453292f * 0.5f);
    return frustum_corners(v.camera.position, b.right, b.up, b.forward, tan_y * v.aspect, tan_y,
                           v.near, v.far);
}

// Tests a point in clip space, independently of the corners the culler works from. Depth runs from
// 0 to w, and requiring a positive w rejects points behind the camera.
bool in_frustum(const Mat4& vp, float x, float y, float z) {
    float clip[4];
    for (int row = 0; row < 4; ++row) {
        clip[row] = at(vp, 0, row) * x + at(vp, 1, row) * y + at(vp, 2, row) * z + at(vp, 3, row);
    }
    const float w = clip[3];
    return w > 0.0f && std::abs(clip[0]) <= w && std::abs(clip[1]) <= w && clip[2] >= 0.0f &&
           clip[2] <= w;
}

bool drawn(const std::vector<TerrainRun>& runs, std::int64_t column, std::int64_t row) {
    // Column 5 of row 1 is cell 29, so its indices are 174 to 179. All six have to lie in one run
    // for the cell to count as drawn.
    const auto first = static_cast<std::uint32_t>((row * kCells + column) * 6);
    for (const TerrainRun& r : runs) {
        if (first >= r.first && first + 6 <= r.first + r.count) {
            return true;
        }
    }
    return false;
}

// The world corner of a cell of the mesh window.
float cell_x(std::int64_t column) {
    // Column 0 starts at -24 + 3 * 2 = -18 and the mesh ends at x 30.
    return kOrigin + static_cast<float>(column + 3) * kSquare;
}
float cell_y(std::int64_t row) {
    // Row 0 starts at -24 - 2 * 2 = -28 and the mesh ends at y 20.
    return kOrigin + static_cast<float>(row - 2) * kSquare;
}

TEST(TerrainCull, EveryCellInViewIsDrawnAndTheCellsBehindAreNot) {
    struct Case {
        const char* name;
        View view;
    };
    View ahead;
    ahead.camera = {{0.0f, -10.0f, 3.0f}, 0.0f, -0.1f};
    View turned;
    turned.camera = {{5.0f, 0.0f, 8.0f}, 2.3f, -0.6f};
    View edge;  // looking out over the mesh's corner
    // The mesh ends at y 20, so this camera at y 22 stands just outside it.
    edge.camera = {{20.0f, 22.0f, 1.0f}, 0.8f, 0.2f};
    edge.fov = 90.0f;
    const Case kCases[] = {{"ahead", ahead}, {"turned and down", turned}, {"over the edge", edge}};
    const TerrainMesh mesh = square_mesh();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<TerrainRun> runs;
        visible_terrain_runs(mesh, kOrigin, kSquare, corners_of(c.view), runs);
        const Mat4 vp =
            view_projection(c.view.camera, c.view.aspect, c.view.near, c.view.far, c.view.fov);
        const std::array<float, 3> forward = camera_forward(c.view.camera);
        std::int64_t shown = 0;
        std::int64_t behind_drawn = 0;
        for (std::int64_t row = 0; row < kCells; ++row) {
            for (std::int64_t column = 0; column < kCells; ++column) {
                bool visible = false;
                bool behind = true;
                // Each cell is sampled at 25 points and four heights. One sample in the frustum
                // makes it visible, so a cell seen only between samples is not demanded. The
                // culler gets no heights, hence the wide spread from -30 to 30.
                for (int i = 0; i <= 4; ++i) {
                    for (int j = 0; j <= 4; ++j) {
                        const float x = cell_x(column) + kSquare * static_cast<float>(i) / 4.0f;
                        const float y = cell_y(row) + kSquare * static_cast<float>(j) / 4.0f;
                        for (float z : {-30.0f, 0.0f, 2.0f, 30.0f}) {
                            visible = visible || in_frustum(vp, x, y, z);
                            const float along = (x - c.view.camera.position[0]) * forward[0] +
                                                (y - c.view.camera.position[1]) * forward[1] +
                                                (z - c.view.camera.position[2]) * forward[2];
                            // A cell counts as behind only if all its samples are more than three
                            // cells, 6 units, behind the camera. That leaves the culler free to
                            // keep cells close around the camera.
                            behind = behind && along < -3.0f * kSquare;
                        }
                    }
                }
                if (visible) {
                    ++shown;
                    EXPECT_TRUE(drawn(runs, column, row)) << column << ", " << row;
                }
                if (behind && drawn(runs, column, row)) {
                    ++behind_drawn;
                }
            }
        }
        // Without a visible cell the check inside the loop would never run and the case would pass
        // empty.
        EXPECT_GT(shown, 0);
        EXPECT_EQ(behind_drawn, 0);
        // Runs stay inside the mesh and in order.
        std::uint32_t end = 0;
        // Each run must start at or after the end of the one before, so no cell is drawn twice.
        for (const TerrainRun& r : runs) {
            EXPECT_GE(r.first, end);
            end = r.first + r.count;
        }
        EXPECT_LE(end, mesh.index_count);
    }
}

TEST(TerrainCull, WholeMeshWhenTheViewOrTheMeshCannotBeCulled) {
    View ahead;
    ahead.camera = {{0.0f, -10.0f, 3.0f}, 0.0f, -0.1f};
    FrustumCorners broken = corners_of(ahead);
    // Comparisons with NaN are false, so a single bad corner could make cells vanish. Drawing the
    // whole mesh costs time but loses no ground.
    broken[5][0] = std::numeric_limits<float>::quiet_NaN();
    TerrainMesh odd = square_mesh();
    // One cell short, 3,450 indices instead of 24 * 24 * 6 = 3,456, so a cell's place no longer
    // follows from its row and column.
    odd.index_count -= 6;
    struct Case {
        const char* name;
        TerrainMesh mesh;
        FrustumCorners corners;
    };
    const Case kCases[] = {{"corner not a number", square_mesh(), broken},
                           {"not a square of cells", odd, corners_of(ahead)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<TerrainRun> runs;
        visible_terrain_runs(c.mesh, kOrigin, kSquare, c.corners, runs);
        EXPECT_EQ(runs, (std::vector<TerrainRun>{{0, c.mesh.index_count}}));
    }
}

// The frame's terrain with the distant ground in less detail, over a grid of
// 40 x 40 cells of 8 m with the camera over its corner: the near blocks keep
// their own cells, the far ones are squares of two triangles, and between
// them no gap opens: every edge inside the grid is shared by two triangles
// going opposite ways, and the triangles cover the grid's area once.
TerrainGpu detail_terrain() {
    constexpr std::int64_t kDetailCells = 40;
    TerrainGpu t;
    TerrainMesh mesh;
    mesh.cells_per_row = kDetailCells;
    mesh.index_count = static_cast<std::uint32_t>(kDetailCells * kDetailCells * 6);
    t.mesh = mesh;
    t.origin = 0.0f;
    t.square_size = 8.0f;
    // 40 cells need 41 vertices in a row, so vertex m + stride lies straight above m.
    const auto stride = static_cast<std::uint32_t>(kDetailCells + 1);
    for (std::uint32_t r = 0; r < kDetailCells; ++r) {
        for (std::uint32_t k = 0; k < kDetailCells; ++k) {
            const std::uint32_t m = r * stride + k;
            // The diagonal alternates like a chessboard: even cells split from m to m + stride +
            // 1, odd ones from m + 1 to m + stride. Both kinds wind the same way, which the test's
            // positive cross products rely on.
            if ((r + k) % 2 == 0) {
                t.cell_indices.insert(t.cell_indices.end(),
                                      {m, m + 1, m + stride + 1, m, m + stride + 1, m + stride});
            } else {
                t.cell_indices.insert(t.cell_indices.end(),
                                      {m, m + 1, m + stride, m + 1, m + stride + 1, m + stride});
            }
        }
    }
    // One run over the mesh, marked as culled, leaves the choice of detail to work on the whole
    // grid.
    t.view_runs = {{0, mesh.index_count}};
    t.view_culled = true;
    return t;
}

TEST(TerrainDetail, DistantBlocksAreSquaresAndNoGapOpensBesideTheNearOnes) {
    struct Case {
        const char* name;
        std::vector<TerrainShadowSpan> spans;
    };
    // A shadow span over cells 30 to 33 of row 35, all of them far away.
    const Case kCases[] = {{"no shadow", {}},
                           {"a far shadow", {{0, (35 * 40 + 30) * 6, (35 * 40 + 34) * 6}}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TerrainGpu t = detail_terrain();
        const std::int64_t cells = t.mesh->cells_per_row;
        const std::uint32_t stride = static_cast<std::uint32_t>(cells) + 1;
        // The camera stands over the middle of cell 0, so detail should fall off toward the last
        // row and column.
        choose_terrain_detail(t, {4.0f, 4.0f, 10.0f}, c.spans);
        ASSERT_TRUE(t.detail_chosen);
        ASSERT_EQ(t.detail.size() % 3, 0u);
        EXPECT_LT(t.detail.size(), t.cell_indices.size());
        // The nearest cell, and a shadowed one, drawn as their own triangles.
        const auto has_cell = [&](std::size_t cell) {
            // Looks for the cell's six indices in a row and in their own order; a cell merged into
            // a larger square does not have them.
            const auto first = t.cell_indices.begin() + static_cast<std::ptrdiff_t>(cell * 6);
            return std::search(t.detail.begin(), t.detail.end(), first, first + 6) !=
                   t.detail.end();
        };
        EXPECT_TRUE(has_cell(0));
        // Cell 1,431 lies inside the span, which covers cells 1,430 to 1,433. It keeps its own
        // triangles only in the shadow case, as the span counts in those triangles' indices.
        EXPECT_EQ(has_cell(35 * 40 + 31), !c.spans.empty());
        // The far corner block is two triangles over its corners.
        const std::uint32_t a = 38 * stride + 38;
        const std::vector<std::uint32_t> square = {
            a, a + 2, a + 2 * stride + 2, a, a + 2 * stride + 2, a + 2 * stride};
        EXPECT_NE(std::search(t.detail.begin(), t.detail.end(), square.begin(), square.end()),
                  t.detail.end());

        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        long twice_area = 0;
        for (std::size_t i = 0; i < t.detail.size(); i += 3) {
            const std::uint32_t v[3] = {t.detail[i], t.detail[i + 1], t.detail[i + 2]};
            long x[3], y[3];
            for (int j = 0; j < 3; ++j) {
                x[j] = v[j] % stride;
                y[j] = v[j] / stride;
                // Edges are kept with their direction. Where a large square's edge runs from a to
                // a + 2 beside small cells with edges from a to a + 1 to a + 2, the reverse edge
                // is missing, and that is the gap being looked for.
                ++edges[{v[j], v[(j + 1) % 3]}];
            }
            const long cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
            EXPECT_GT(cross, 0) << "triangle " << i / 3 << " turns the other way";
            twice_area += cross;
        }
        // Cross products are twice the area in cells, so the grid must total 2 * 40 * 40 = 3,200.
        // With every triangle turning the same way, overlaps cannot cancel out.
        EXPECT_EQ(twice_area, 2 * cells * cells);
        const auto on_rim = [&](std::uint32_t v) {
            const std::uint32_t x = v % stride;
            const std::uint32_t y = v / stride;
            return x == 0 || y == 0 || x == stride - 1 || y == stride - 1;
        };
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            // An edge on the grid's border has no triangle on its other side, so edges with both
            // ends there need no partner.
            if (!(on_rim(edge.first) && on_rim(edge.second))) {
                EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
                    << "a gap along " << edge.first << " - " << edge.second;
            }
        }
    }
}

// Each draw has the lights that reach its pieces' ground, seen from above;
// the draws cover the frame's indices once, in order, and neighbours differ.
TEST(TerrainDetail, DrawsCarryTheLightsThatReachTheirGround) {
    struct Light {
        float x, y, radius;
    };
    struct Case {
        const char* name;
        std::vector<Light> lights;
        float count;  // the uniform's light count
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case kCases[] = {
        {"no light", {}, 0.0f},
        {"one light near a corner of a piece", {{100.0f, 100.0f, 10.0f}}, 1.0f},
        {"two lights, one beyond the grid", {{300.0f, 20.0f, 30.0f}, {-50.0f, 0.0f, 20.0f}}, 2.0f},
        {"a light past the uniform's count", {{100.0f, 100.0f, 10.0f}}, 0.0f},
        {"a light at no finite place", {{nan, 0.0f, 5.0f}}, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TerrainGpu t = detail_terrain();
        choose_terrain_detail(t, {4.0f, 4.0f, 10.0f}, {});
        ASSERT_TRUE(t.detail_chosen);
        Globals g{};
        for (std::size_t k = 0; k < c.lights.size(); ++k) {
            // A light takes two entries of the array and its position and radius go in the even
            // one, so light 1 is at index 2.
            g.lights[2 * k] = {c.lights[k].x, c.lights[k].y, 0.0f, c.lights[k].radius};
        }
        g.light_info[0] = c.count;
        light_terrain_detail(t, g);
        ASSERT_FALSE(t.lit_draws.empty());
        std::uint32_t next = 0;
        for (std::size_t i = 0; i < t.lit_draws.size(); ++i) {
            // Starting at the previous end rules out gaps and overlaps, and the total checked
            // after the loop shows that nothing is left off the end.
            EXPECT_EQ(t.lit_draws[i].first, next);
            next += t.lit_draws[i].count;
            if (i > 0) {
                // Neighbours with equal lights should have been joined into one draw.
                EXPECT_NE(t.lit_draws[i].lights, t.lit_draws[i - 1].lights);
            }
        }
        EXPECT_EQ(next, t.detail.size());
        for (const TerrainPiece& piece : t.pieces) {
            const auto draw =
                std::find_if(t.lit_draws.begin(), t.lit_draws.end(), [&](const TerrainLitDraw& d) {
                    return piece.first >= d.first && piece.first < d.first + d.count;
                });
            ASSERT_NE(draw, t.lit_draws.end());
            for (std::size_t k = 0; k < c.lights.size(); ++k) {
                const Light& l = c.lights[k];
                // The distance from the light to the piece's rectangle along x, zero when the
                // light is within its width. The subtraction has to come first in the list:
                // std::max keeps a NaN in first place but would pass over it after the 0.
                const float dx = std::max({piece.x0 - l.x, l.x - piece.x1, 0.0f});
                const float dy = std::max({piece.y0 - l.y, l.y - piece.y1, 0.0f});
                // Written as not greater, so a NaN distance counts as reaching and a light at no
                // finite place goes to every piece. A light at or past the uniform's count reaches
                // nothing.
                const bool reaches =
                    float(k) < c.count && !(std::hypot(dx, dy) > l.radius + kTerrainLightMargin);
                EXPECT_EQ((draw->lights >> k) & 1u, reaches ? 1u : 0u)
                    << "light " << k << " and the piece at " << piece.x0 << ", " << piece.y0;
            }
        }
    }
    // A light a piece's width away from the near corner reaches the pieces
    // around it and not the far ones.
    TerrainGpu t = detail_terrain();
    choose_terrain_detail(t, {4.0f, 4.0f, 10.0f}, {});
    Globals g{};
    g.lights[0] = {100.0f, 100.0f, 0.0f, 10.0f};
    g.light_info[0] = 1.0f;
    light_terrain_detail(t, g);
    // Lighting the whole ground alike would give a single draw, as equal neighbours are joined.
    EXPECT_GT(t.lit_draws.size(), 1u);
    EXPECT_EQ(t.lit_draws.back().lights, 0u);
}

TEST(TerrainDetail, RunsAreDrawnWhenTheMeshIsNotASquareOfCells) {
    TerrainGpu t = detail_terrain();
    // Only the count changes, to 9,594 instead of 9,600. The choice is then declined and detail
    // stays empty, so nothing half built is left behind.
    t.mesh->index_count -= 6;
    choose_terrain_detail(t, {4.0f, 4.0f, 10.0f}, {});
    EXPECT_FALSE(t.detail_chosen);
    EXPECT_TRUE(t.detail.empty());
}

}  // namespace
}  // namespace kr::render
