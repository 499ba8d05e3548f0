/*
 * Builds the terrain's textures, pipelines and buffers, and picks and draws the cells in view. The
 * steps of a frame share one TerrainGpu and depend on their order: cull_terrain_to_view fills
 * view_runs, choose_terrain_detail turns the runs into an index list and pieces,
 * light_terrain_detail turns the pieces into draws with light masks, and draw_terrain_colour
 * issues them. When the detail step cannot run it leaves its flag false, and the runs or the whole
 * mesh are drawn instead. Shadows are drawn from the full index list over the depth that the
 * colour draws left. Throughout, a cell is six indices and cells are numbered row by row.
 */
#include "render/terrain_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/shape_gpu_meshes.h"
#include "render/shape_pipelines.h"
#include "render/textures/texture_arrays.h"
#include "render/textures/texture_caches.h"

namespace kr::render {
namespace {

using namespace gpu;

// One square layer of `size` texels from exactly that many bytes, or the
// stand-in when the bytes do not fit (the scene build always makes them fit).
TextureView square_texture(const Device& device, const Queue& queue, std::uint32_t size,
                           const std::vector<std::uint8_t>& bytes, LayerFormat format,
                           const LayeredTexture& stand_in) {
    // The product is taken in size_t because 32 bits would overflow from a size of 32768 up.
    if (size == 0 || bytes.size() != std::size_t{size} * size * 4) {
        return create_layered_texture(device, queue, stand_in);
    }
    return create_layered_texture(device, queue, texture_layers_with_mips(size, 1, format, bytes));
}

// Two by two texels of four bytes make the 16 bytes. The value goes into alpha as well as the
// colour channels.
LayeredTexture uniform_layer(std::uint8_t value, LayerFormat format) {
    return texture_layers_with_mips(2, 1, format, std::vector<std::uint8_t>(16, value));
}

// The layers the material array gets from `images` (see material_layers).
std::uint32_t material_layer_count(const std::vector<scene::SceneImage>& images) {
    // Has to count by the same size test as material_layers. The floor of 2 matches the two grey
    // layers made there when no image has the right size.
    const auto whole = static_cast<std::uint32_t>(std::count_if(
        images.begin(), images.end(),
        [](const scene::SceneImage& image) { return image.size() == scene::kSceneImageBytes; }));
    return std::max<std::uint32_t>(whole, 2);
}

// The materials as a 2D array: one 512-texel layer per image, a lone layer
// given twice so the view stays an array.
LayeredTexture material_layers(const std::vector<scene::SceneImage>& images) {
    std::vector<std::uint8_t> level0;
    std::uint32_t count = 0;
    for (const scene::SceneImage& image : images) {
        if (image.size() == scene::kSceneImageBytes) {
            level0.insert(level0.end(), image.begin(), image.end());
            ++count;
        }
    }
    if (count == 0) {
        // Two layers of 2 x 2 texels at four bytes each make the 32 bytes.
        return texture_layers_with_mips(2, 2, LayerFormat::rgba8unorm_srgb,
                                        std::vector<std::uint8_t>(32, 128));
    }
    if (count == 1) {
        level0.insert(level0.end(), level0.begin(), level0.end());
        count = 2;
    }
    return texture_layers_with_mips(scene::kSceneImageEdge, count, LayerFormat::rgba8unorm_srgb,
                                    std::move(level0));
}

TextureView image_or_grey(const Device& device, const Queue& queue,
                          const std::optional<scene::SceneImage>& image) {
    if (!image) {
        return create_layered_texture(device, queue, neutral_grey_layer());
    }
    // rgba8unorm hands the shader the bytes as stored, without sRGB decoding. An image with the
    // wrong number of bytes also ends up as the grey layer.
    return square_texture(device, queue, scene::kSceneImageEdge, *image, LayerFormat::rgba8unorm,
                          neutral_grey_layer());
}

std::span<const std::uint8_t> bytes_of_vertices(std::span<const scene::TerrainVertex> v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size_bytes()};
}

// The channels of an alpha map as the texture gets it: the stand-in of a
// map whose bytes do not fit sets none.
std::uint32_t alpha_channels(std::uint32_t size, const std::vector<std::uint8_t>& bytes) {
    if (size == 0 || bytes.size() != std::size_t{size} * size * 4) {
        return 0;
    }
    return used_weight_channels(bytes);
}

TerrainShaderCounts shader_counts(std::uint32_t weight_channels, std::uint32_t material_layers,
                                  std::uint32_t normal_layers) {
    TerrainShaderCounts c;
    // At least one weight even for blank maps, and at most eight, four channels from each of the
    // two alpha maps. Layers are then cut to the weights: 3 weights with 5 material and 5 normal
    // layers give 3, 3 and 3. fog_bands keeps its default here.
    c.weights = std::clamp<std::uint32_t>(weight_channels, 1, 8);
    c.material_layers = std::min(c.weights, material_layers);
    c.normal_layers = std::min(c.weights, normal_layers);
    return c;
}

}  // namespace

// The counts become part of the shader's text, so textures with other counts need the shader built
// again.
std::string terrain_shader_defines(const TerrainShaderCounts& counts) {
    return "#define KR_TERRAIN_WEIGHTS " + std::to_string(counts.weights) +
           "\n#define KR_MATERIAL_LAYERS " + std::to_string(counts.material_layers) +
           "\n#define KR_NORMAL_LAYERS " + std::to_string(counts.normal_layers) +
           "\n#define KR_FOG_BANDS " + std::to_string(counts.fog_bands) + "\n";
}

// Gives the position of the last channel in use, not how many are in use: with only red and blue
// set the answer is 3, because a channel that is zero throughout still holds its place before a
// later one. An empty map gives 0.
std::uint32_t used_weight_channels(std::span<const std::uint8_t> rgba) {
    std::array<bool, 4> set{};
    for (std::size_t k = 0; k < rgba.size(); ++k) {
        set[k % 4] = set[k % 4] || rgba[k] != 0;
    }
    for (std::uint32_t c = 4; c > 0; --c) {
        if (set[c - 1]) {
            return c;
        }
    }
    return 0;
}

TerrainTextures create_terrain_textures(const Device& device, const Queue& queue,
                                        const scene::RenderScene* scene,
                                        const RenderSettings& settings, TextureCaches& caches) {
    TerrainTextures t;
    const LayeredTexture no_weight = uniform_layer(0, LayerFormat::rgba8unorm);
    // Without a scene each view still gets a texture: no weights, grey materials, a white light
    // map, grey detail and macro, flat normals. The arguments (1, 2, 0) come out as one weight,
    // one material layer and no normal layer.
    if (scene == nullptr) {
        t.alpha_lo = create_layered_texture(device, queue, no_weight);
        t.alpha_hi = t.alpha_lo;
        t.materials = create_layered_texture(device, queue, material_layers({}));
        t.lightmap =
            create_layered_texture(device, queue, uniform_layer(255, LayerFormat::rgba8unorm_srgb));
        t.detail = create_layered_texture(device, queue, neutral_grey_layer());
        t.macro = t.detail;
        t.terrain_normals = create_layered_texture(device, queue, flat_normal_layers());
        t.counts = shader_counts(1, 2, 0);
        return t;
    }
    // Both alpha maps share this edge length. One that does not fit it becomes all zeros, and its
    // channels count as unused further down.
    const std::uint32_t n = scene->terrain_size;
    t.alpha_lo =
        square_texture(device, queue, n, scene->alpha_lo, LayerFormat::rgba8unorm, no_weight);
    t.alpha_hi =
        square_texture(device, queue, n, scene->alpha_hi, LayerFormat::rgba8unorm, no_weight);
    t.materials = create_layered_texture(device, queue, material_layers(scene->material_images));
    t.lightmap = square_texture(device, queue, scene->light_map_size, scene->light_map_rgba,
                                LayerFormat::rgba8unorm_srgb,
                                uniform_layer(255, LayerFormat::rgba8unorm_srgb));
    t.detail = image_or_grey(device, queue, scene->detail_tex);
    t.macro = image_or_grey(device, queue, scene->macro_tex);
    std::uint32_t normal_layers = 0;
    if (settings.graphics.normal_maps) {
        const std::vector<SharedPixels> normals = normal_map_layers(scene->material_paths, caches);
        const SharedPixels flat = flat_normal_map();
        // Flat layers tilt nothing: with only those the shader reads none.
        if (std::any_of(normals.begin(), normals.end(),
                        [&flat](const SharedPixels& layer) { return layer != flat; })) {
            normal_layers = static_cast<std::uint32_t>(normals.size());
        }
        // The array is created even when normal_layers stayed 0, so the view is set either way and
        // only the count tells the shader to leave it unread.
        t.terrain_normals = create_layered_texture(
            device, queue, texture_array_layers(normals, LayerFormat::rgba8unorm, caches));
    } else {
        t.terrain_normals = create_layered_texture(device, queue, flat_normal_layers());
    }
    const std::uint32_t lo = alpha_channels(n, scene->alpha_lo);
    const std::uint32_t hi = alpha_channels(n, scene->alpha_hi);
    // Weights are numbered through both maps, so a used channel in the high map brings in all four
    // low ones: hi = 1 gives 5 weights, while hi = 0 with lo = 3 gives 3. Two blank maps give 0,
    // which shader_counts raises to 1.
    t.counts = shader_counts(hi > 0 ? 4 + hi : lo, material_layer_count(scene->material_images),
                             normal_layers);
    return t;
}

Result<TerrainPipelines> create_terrain_pipelines(const Device& device, const ShaderModule& module,
                                                  const PipelineLayout& layout,
                                                  TextureFormat scene_format) {
    // Has to match the layout of scene::TerrainVertex, whose array is uploaded byte for byte: 12 +
    // 12 + 8 = 32 bytes. The pipelines below all share it.
    const VertexBufferLayout vertex{32,
                                    VertexStepMode::vertex,
                                    {{VertexFormat::float32x3, 0, 0},
                                     {VertexFormat::float32x3, 12, 1},
                                     {VertexFormat::float32x2, 24, 2}}};
    struct Spec {
        const char* label;
        const char* vertex_entry;
        const char* fragment_entry;
        CompareFunction compare;
        bool depth_write;
        std::uint32_t write_mask;
        std::optional<BlendState> blend;
    };
    // destination x (1 - alpha), destination alpha kept
    const BlendState darken{{BlendFactor::zero, BlendFactor::one_minus_src_alpha},
                            {BlendFactor::zero, BlendFactor::one}};
    // The order here is the order in which TerrainPipelines is filled at the end: colour, shadow,
    // unlit colour. The shadow pipeline redraws triangles whose depth is already stored, so it has
    // to pass on equal depth; with plain less it would fail on its own surface. It darkens what is
    // there, a shadow alpha of 0.25 leaving 0.75 of the colour, and leaves the depth as it was.
    const Spec specs[3] = {
        {"vs_terrain",
         "vs_terrain",
         "fs_terrain",
         CompareFunction::less,
         true,
         ColorWrites::ALL,
         {}},
        {"terrain shadows", "vs_terrain_shadow", "fs_terrain_shadow", CompareFunction::less_equal,
         false, ColorWrites::ALL, darken},
        {"terrain unlit",
         "vs_terrain",
         "fs_terrain_unlit",
         CompareFunction::less,
         true,
         ColorWrites::ALL,
         {}},
    };
    RenderPipeline made[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const Spec& s = specs[k];
        RenderPipelineDescriptor d;
        d.label = s.label;
        d.layout = layout;
        d.vertex = {module, s.vertex_entry, {vertex}};
        d.depth_stencil = DepthStencilState{kSceneDepthFormat, s.depth_write, s.compare};
        ColorTargetState target;
        target.format = scene_format;
        target.blend = s.blend;
        target.write_mask = s.write_mask;
        d.fragment = FragmentState{module, s.fragment_entry, {target}};
        KR_TRY(pipeline, device.create_render_pipeline(d));
        made[k] = *pipeline;
    }
    return TerrainPipelines{made[0], made[1], made[2]};
}

void terrain_mesh_window(std::span<const scene::TerrainVertex> vertices, TerrainMesh& mesh) {
    // With zero cells, visible_terrain_runs falls back to one run over the whole mesh and
    // choose_terrain_detail declines.
    if (vertices.empty()) {
        mesh.first_column = mesh.first_row = mesh.cells_per_row = 0;
        return;
    }
    mesh.first_column = static_cast<std::int64_t>(vertices[0].grid[0]);
    mesh.first_row = static_cast<std::int64_t>(vertices[0].grid[1]);
    // Takes the vertices for a square grid that starts at its lowest column and row: 16641
    // vertices give an edge of 129, so 128 cells. Rounding keeps a root that lands just under a
    // whole number from losing a row. A count that is no square is left to the later checks of the
    // cells against index_count.
    const auto edge = static_cast<std::int64_t>(std::llround(std::sqrt(double(vertices.size()))));
    mesh.cells_per_row = std::max<std::int64_t>(edge - 1, 0);
}

std::optional<TerrainMesh> upload_terrain_mesh(const Device& device,
                                               const scene::RenderScene& scene) {
    if (scene.terrain_indices.empty() || scene.terrain_vertices.empty()) {
        return std::nullopt;
    }
    TerrainMesh mesh;
    mesh.vertices = device.create_buffer_init("", BufferUsage::VERTEX,
                                              bytes_of_vertices(scene.terrain_vertices));
    const std::span<const std::uint32_t> indices(scene.terrain_indices);
    mesh.indices = device.create_buffer_init(
        "", BufferUsage::INDEX,
        {reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size_bytes()});
    // As large as the full list, which the detail list cannot outgrow: add_block writes at most 24
    // indices for a block of four cells, and six per cell for a shorter block. Only the room is
    // made here; the contents change with the view, hence COPY_DST.
    mesh.detail_indices = device.create_buffer(
        {"terrain detail", indices.size_bytes(), BufferUsage::INDEX | BufferUsage::COPY_DST});
    mesh.index_count = static_cast<std::uint32_t>(indices.size());
    terrain_mesh_window(scene.terrain_vertices, mesh);
    return mesh;
}

void write_terrain_globals(Globals& globals, const scene::RenderScene& scene) {
    const auto n = static_cast<float>(scene.terrain_size);
    globals.params[2] = n;
    globals.terrain = {scene.terrain_origin, scene.square_size, n, scene.macro_tex ? 1.0f : 0.0f};
}

FrustumCorners frustum_corners(const std::array<float, 3>& position, const Vec4& right,
                               const Vec4& up, const Vec4& forward, float tan_half_fov_x,
                               float tan_half_fov_y, float near, float far) {
    FrustumCorners corners{};
    std::size_t k = 0;
    // The order of the loops is part of the result: near corners fill places 0 to 3 and far
    // corners 4 to 7, which cull_terrain_to_view relies on. At d = 100 and tan_half_fov_x = 0.5,
    // the corners lie 50 to either side of the axis.
    for (const float d : {near, far}) {
        for (const float sy : {-1.0f, 1.0f}) {
            for (const float sx : {-1.0f, 1.0f}) {
                const float x = sx * d * tan_half_fov_x;
                const float y = sy * d * tan_half_fov_y;
                for (std::size_t i = 0; i < 3; ++i) {
                    corners[k][i] = position[i] + forward[i] * d + right[i] * x + up[i] * y;
                }
                ++k;
            }
        }
    }
    return corners;
}

void visible_terrain_runs(const TerrainMesh& mesh, float origin, float square_size,
                          const FrustumCorners& corners, std::vector<TerrainRun>& out) {
    out.clear();
    const std::int64_t cells = mesh.cells_per_row;
    // Height is not looked at, as the culling works on the ground plan: whatever is inside the
    // view volume is also inside its outline seen from above, however high the terrain is.
    bool finite = std::isfinite(origin) && std::isfinite(square_size) && square_size > 0.0f;
    for (const auto& c : corners) {
        finite = finite && std::isfinite(c[0]) && std::isfinite(c[1]);
    }
    // Runs are worked out from cell numbers, which only holds for a full square grid of six
    // indices a cell. Failing that, or with corners that are not finite, the whole mesh becomes
    // one run, so too much may be drawn but nothing is lost.
    if (!finite || cells <= 0 ||
        std::uint64_t(cells) * std::uint64_t(cells) * 6 != mesh.index_count) {
        out.push_back({0, mesh.index_count});
        return;
    }
    // In cell units of the mesh window, so that row r spans r .. r + 1.
    std::array<std::array<double, 2>, 8> p{};
    double y_lo = std::numeric_limits<double>::max();
    double y_hi = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < 8; ++i) {
        // With an origin of -1024, squares of 8 and a first column of 0, an x of -1000 becomes 24
        // / 8 = 3. Subtracting first_column makes the mesh's own first cell column 0.
        p[i][0] = (double(corners[i][0]) - origin) / square_size - double(mesh.first_column);
        p[i][1] = (double(corners[i][1]) - origin) / square_size - double(mesh.first_row);
        y_lo = std::min(y_lo, p[i][1]);
        y_hi = std::max(y_hi, p[i][1]);
    }
    // The clamp comes before the cast because converting a double beyond the integer's range is
    // undefined. The limits -1 and cells lie just outside the grid, so places far away do not pass
    // for cells inside it.
    const auto clamp_cell = [cells](double v) {
        return static_cast<std::int64_t>(std::clamp(v, -1.0, double(cells)));
    };
    // One spare row on either side covers rounding: y from 4.3 to 6.8 gives rows 3 to 7. The
    // maximum and minimum then keep the rows inside the grid.
    const std::int64_t row0 = std::max<std::int64_t>(clamp_cell(std::floor(y_lo)) - 1, 0);
    const std::int64_t row1 = std::min<std::int64_t>(clamp_cell(std::floor(y_hi)) + 1, cells - 1);
    for (std::int64_t row = row0; row <= row1; ++row) {
        // The outline is the hull of the corners, whose edges are among the
        // segments between them: the x reach of those segments inside the
        // row's band is the outline's.
        const double b0 = double(row);
        const double b1 = b0 + 1.0;
        double x_lo = std::numeric_limits<double>::max();
        double x_hi = std::numeric_limits<double>::lowest();
        for (std::size_t i = 0; i < 8; ++i) {
            for (std::size_t j = i; j < 8; ++j) {
                const auto& a = p[i];
                const auto& b = p[j];
                double t0 = 0.0;
                double t1 = 1.0;
                const double dy = b[1] - a[1];
                // A level segment would divide by zero below. It lies at a single y, so it counts
                // in full or not at all.
                if (dy == 0.0) {
                    if (a[1] < b0 || a[1] > b1) {
                        continue;
                    }
                } else {
                    // The part of the segment inside the band, as fractions of its length. From
                    // (0, 2) to (8, 10) in row 4, ta is 2 / 8 = 0.25 and tb is 3 / 8 = 0.375, so x
                    // goes from 2 to 3. A falling segment gives the two the other way round, hence
                    // the swap.
                    double ta = (b0 - a[1]) / dy;
                    double tb = (b1 - a[1]) / dy;
                    if (ta > tb) {
                        std::swap(ta, tb);
                    }
                    t0 = std::max(t0, ta);
                    t1 = std::min(t1, tb);
                    if (t0 > t1) {
                        continue;
                    }
                }
                for (const double t : {t0, t1}) {
                    const double x = a[0] + (b[0] - a[0]) * t;
                    x_lo = std::min(x_lo, x);
                    x_hi = std::max(x_hi, x);
                }
            }
        }
        // Both still hold their starting values when no segment touched the row, which can happen
        // in the spare rows.
        if (x_lo > x_hi) {
            continue;
        }
        // The same margin as for the rows: x from 2 to 3 gives columns 1 to 4.
        const std::int64_t col0 = std::max<std::int64_t>(clamp_cell(std::floor(x_lo)) - 1, 0);
        const std::int64_t col1 =
            std::min<std::int64_t>(clamp_cell(std::floor(x_hi)) + 1, cells - 1);
        if (col1 < col0) {
            continue;
        }
        // The casts lose nothing, since the highest possible end, cells * cells * 6, was found
        // equal to index_count above.
        const auto first = static_cast<std::uint32_t>((row * cells + col0) * 6);
        const auto count = static_cast<std::uint32_t>((col1 - col0 + 1) * 6);
        // Rows join only where one reaches the last column and the next starts at column 0. With 4
        // cells a row, a full row 0 ends at index 24, just where row 1 begins.
        if (!out.empty() && out.back().first + out.back().count == first) {
            out.back().count += count;
        } else {
            out.push_back({first, count});
        }
    }
}

void cull_terrain_to_view(TerrainGpu& terrain, const FrustumCorners& corners) {
    // Cleared first, so a terrain without a mesh does not keep the flag of an earlier view.
    terrain.view_culled = false;
    if (terrain.mesh) {
        visible_terrain_runs(*terrain.mesh, terrain.origin, terrain.square_size, corners,
                             terrain.view_runs);
        // The runs go up the rows; a view towards -y sees the last rows first.
        const float near_y = corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1];
        const float far_y = corners[4][1] + corners[5][1] + corners[6][1] + corners[7][1];
        // Both sums hold four corners, so this compares the average y of the far and near ends.
        // Only the order of the runs is turned round; the cells inside a run still go upwards.
        // choose_terrain_detail reads the direction back from this order.
        if (far_y < near_y) {
            std::reverse(terrain.view_runs.begin(), terrain.view_runs.end());
        }
        terrain.view_culled = true;
    }
}

namespace {

// The blocks of 2 x 2 cells of a square grid of `cells` cells a side.
struct DetailGrid {
    std::int64_t cells = 0;
    std::int64_t blocks = 0;  // a side, the last one short when `cells` is odd
    std::vector<bool> whole;  // per block, row by row: drawn as its own cells

    // A place outside the grid counts as not whole, so a block on the rim keeps its outer edge
    // undivided: no neighbour's vertex has to be met there.
    bool drawn_whole(std::int64_t row, std::int64_t column) const {
        if (row < 0 || column < 0 || row >= blocks || column >= blocks) {
            return false;
        }
        return whole[static_cast<std::size_t>(row * blocks + column)];
    }
};

// Marks the blocks that must keep their own cells, because they are near, short or under a shadow
// span. It uses the mesh and divides by the cell count, so choose_terrain_detail checks both
// before calling.
DetailGrid detail_grid(const TerrainGpu& terrain, const std::array<float, 3>& camera,
                       std::span<const TerrainShadowSpan> spans) {
    const TerrainMesh& mesh = *terrain.mesh;
    DetailGrid grid;
    grid.cells = mesh.cells_per_row;
    // Rounded up, so 5 cells make 3 blocks, the last one a single cell wide.
    grid.blocks = (grid.cells + 1) / 2;
    grid.whole.assign(static_cast<std::size_t>(grid.blocks * grid.blocks), false);
    const double s = terrain.square_size;
    const double x0 = terrain.origin + double(mesh.first_column) * s;
    const double y0 = terrain.origin + double(mesh.first_row) * s;
    const double reach = kFullTerrainDetailDistance;
    for (std::int64_t r = 0; r < grid.blocks; ++r) {
        for (std::int64_t k = 0; k < grid.blocks; ++k) {
            const double lo_x = x0 + double(2 * k) * s;
            const double lo_y = y0 + double(2 * r) * s;
            // The gap between the camera and the nearer side of the block along x, or 0 within its
            // width: a block from 16 to 32 and a camera at 10 give 6. The camera's height plays no
            // part in the distance.
            const double dx = std::max({lo_x - camera[0], camera[0] - (lo_x + 2.0 * s), 0.0});
            const double dy = std::max({lo_y - camera[1], camera[1] - (lo_y + 2.0 * s), 0.0});
            // A short block lacks the vertices two cells on that the coarse triangles use as
            // corners, so it has to stay whole. With 5 cells, block 2 gives 5 >= 5; with 4 cells,
            // the last block gives 3 >= 4, which is false.
            const bool edge = 2 * r + 1 >= grid.cells || 2 * k + 1 >= grid.cells;
            // Not below: a camera at a non-finite place keeps every block whole.
            const bool near = !(dx * dx + dy * dy >= reach * reach);
            grid.whole[static_cast<std::size_t>(r * grid.blocks + k)] = edge || near;
        }
    }
    const auto total = static_cast<std::uint64_t>(grid.cells * grid.cells);
    for (const TerrainShadowSpan& span : spans) {
        // Rounded outwards to whole cells: indices 10 to 20 give cells 1, 2 and 3. The shadows are
        // redrawn with the full mesh's triangles, and over a coarser block their depth would
        // differ from the stored one, so parts of a shadow would vanish. The cap at `total` keeps
        // the writes below inside the grid.
        const std::uint64_t first = span.first_index / 6;
        const std::uint64_t end = std::min<std::uint64_t>((span.end_index + 5) / 6, total);
        for (std::uint64_t cell = first; cell < end; ++cell) {
            const auto row = static_cast<std::int64_t>(cell) / grid.cells;
            const auto column = static_cast<std::int64_t>(cell) % grid.cells;
            grid.whole[static_cast<std::size_t>((row / 2) * grid.blocks + column / 2)] = true;
        }
    }
    return grid;
}

// The columns of each row of cells that the runs reach (first > last when
// none).
std::vector<std::pair<std::int64_t, std::int64_t>> run_columns(std::span<const TerrainRun> runs,
                                                               std::int64_t cells) {
    std::vector<std::pair<std::int64_t, std::int64_t>> columns(static_cast<std::size_t>(cells),
                                                               {cells, -1});
    for (const TerrainRun& run : runs) {
        const std::int64_t c0 = run.first / 6;
        const std::int64_t c1 =
            std::min<std::int64_t>((std::int64_t{run.first} + run.count) / 6, cells * cells);
        // A run can cover several rows once neighbouring rows have been joined. With 4 cells a
        // row, first 12 and count 36 are cells 2 to 7: columns 2 to 3 of row 0 and 0 to 3 of row
        // 1. Runs that share a row widen its range to cover them both, and an empty run changes
        // nothing.
        for (std::int64_t row = c0 / cells; c0 < c1 && row <= (c1 - 1) / cells; ++row) {
            auto& [lo, hi] = columns[static_cast<std::size_t>(row)];
            lo = std::min(lo, std::max(c0, row * cells) - row * cells);
            hi = std::max(hi, std::min(c1, (row + 1) * cells) - 1 - row * cells);
        }
    }
    return columns;
}

// Appends the triangles of one block to `out`. They refer to the mesh's existing vertices, so a
// coarse block needs no vertex data of its own. The block must lie inside the grid.
void add_block(const DetailGrid& grid, std::span<const std::uint32_t> cell_indices, std::int64_t r,
               std::int64_t k, std::vector<std::uint32_t>& out) {
    if (grid.drawn_whole(r, k)) {
        for (std::int64_t row = 2 * r; row < std::min(2 * r + 2, grid.cells); ++row) {
            for (std::int64_t column = 2 * k; column < std::min(2 * k + 2, grid.cells); ++column) {
                const auto at = static_cast<std::size_t>((row * grid.cells + column) * 6);
                out.insert(out.end(), cell_indices.begin() + static_cast<std::ptrdiff_t>(at),
                           cell_indices.begin() + static_cast<std::ptrdiff_t>(at + 6));
            }
        }
        return;
    }
    const std::int64_t stride = grid.cells + 1;
    // Vertices are numbered row by row, with one more to a row than there are cells. With 4 cells
    // the stride is 5, and block row 0, column 1 has the corners 2, 4, 14 and 12 around the centre
    // 8.
    const auto v = [stride](std::int64_t row, std::int64_t column) {
        return static_cast<std::uint32_t>(row * stride + column);
    };
    const std::int64_t r0 = 2 * r;
    const std::int64_t k0 = 2 * k;
    // The corners and the middles of the edges, anticlockwise seen from
    // above as the cells' own triangles go, each edge with the block beyond.
    const std::uint32_t corner[4] = {v(r0, k0), v(r0, k0 + 2), v(r0 + 2, k0 + 2), v(r0 + 2, k0)};
    const std::uint32_t middle[4] = {v(r0, k0 + 1), v(r0 + 1, k0 + 2), v(r0 + 2, k0 + 1),
                                     v(r0 + 1, k0)};
    // Listed in the order of the edges: edge e goes from corner e to the next corner, middle[e]
    // lies on it and beside_whole[e] tells of the block across it.
    const bool beside_whole[4] = {grid.drawn_whole(r - 1, k), grid.drawn_whole(r, k + 1),
                                  grid.drawn_whole(r + 1, k), grid.drawn_whole(r, k - 1)};
    // With no finer neighbour, two triangles replace the eight of the four cells.
    if (!beside_whole[0] && !beside_whole[1] && !beside_whole[2] && !beside_whole[3]) {
        out.insert(out.end(), {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]});
        return;
    }
    const std::uint32_t centre = v(r0 + 1, k0 + 1);
    // A fan around the centre vertex. Next to a whole block the edge is split at its middle
    // vertex, which the neighbour's cells use too; a straight edge would leave a crack wherever
    // that vertex is higher or lower than the line. One split side gives 15 indices and four give
    // 24.
    for (int e = 0; e < 4; ++e) {
        const std::uint32_t a = corner[e];
        const std::uint32_t b = corner[(e + 1) % 4];
        if (beside_whole[e]) {
            out.insert(out.end(), {centre, a, middle[e], centre, middle[e], b});
        } else {
            out.insert(out.end(), {centre, a, b});
        }
    }
}

}  // namespace

void choose_terrain_detail(TerrainGpu& terrain, const std::array<float, 3>& camera,
                           std::span<const TerrainShadowSpan> spans) {
    // Has to come after cull_terrain_to_view, whose runs it reads. After an early return
    // detail_chosen stays false, so light_terrain_detail makes no draws and pieces left from an
    // earlier frame are not used.
    terrain.detail.clear();
    terrain.detail_chosen = false;
    if (!terrain.mesh || !terrain.view_culled) {
        return;
    }
    const TerrainMesh& mesh = *terrain.mesh;
    const std::int64_t cells = mesh.cells_per_row;
    // add_block reads cell_indices at six entries a cell, so a list shorter than the mesh's would
    // be read past its end.
    if (cells <= 0 || std::uint64_t(cells) * std::uint64_t(cells) * 6 != mesh.index_count ||
        terrain.cell_indices.size() != mesh.index_count) {
        return;
    }
    terrain.pieces.clear();
    const DetailGrid grid = detail_grid(terrain, camera, spans);
    const auto columns = run_columns(terrain.view_runs, cells);
    const double s = terrain.square_size;
    const double x0 = terrain.origin + double(mesh.first_column) * s;
    const double y0 = terrain.origin + double(mesh.first_row) * s;
    // The block rows in the order the runs go: nearest first.
    const bool downwards = !terrain.view_runs.empty() && terrain.view_runs.size() > 1 &&
                           terrain.view_runs.front().first > terrain.view_runs.back().first;
    // A single run shows no direction, and the block rows then go upwards.
    for (std::int64_t i = 0; i < grid.blocks; ++i) {
        const std::int64_t r = downwards ? grid.blocks - 1 - i : i;
        std::int64_t lo = cells;
        std::int64_t hi = -1;
        // A block row takes the combined reach of its two rows of cells, so a block partly in view
        // is drawn in full: columns 3 to 8 give blocks 1 to 4. If neither row was reached, lo
        // stays above hi and the loop over k does not start.
        for (std::int64_t row = 2 * r; row < std::min(2 * r + 2, cells); ++row) {
            lo = std::min(lo, columns[static_cast<std::size_t>(row)].first);
            hi = std::max(hi, columns[static_cast<std::size_t>(row)].second);
        }
        for (std::int64_t k = lo / 2; lo <= hi && k <= hi / 2; ++k) {
            const auto first = static_cast<std::uint32_t>(terrain.detail.size());
            add_block(grid, terrain.cell_indices, r, k, terrain.detail);
            const auto count = static_cast<std::uint32_t>(terrain.detail.size()) - first;
            const auto bx = static_cast<float>(x0 + double(2 * k) * s);
            const auto by = static_cast<float>(y0 + double(2 * r) * s);
            const auto side = static_cast<float>(2.0 * s);
            // A piece holds up to kTerrainPieceBlocks neighbouring blocks. k - lo / 2 is 0 at the
            // start of a block row, so a piece never crosses into the next row and only its x1 has
            // to grow. Blocks are appended in the same order, which keeps a piece's indices in one
            // unbroken stretch of `detail`.
            if ((k - lo / 2) % kTerrainPieceBlocks != 0 && !terrain.pieces.empty()) {
                TerrainPiece& piece = terrain.pieces.back();
                piece.count += count;
                piece.x1 = bx + side;
            } else {
                terrain.pieces.push_back({first, count, bx, by, bx + side, by + side});
            }
        }
    }
    terrain.detail_chosen = true;
}

// Runs after choose_terrain_detail, since it works on that step's pieces. Bit k of a mask stands
// for light k in the globals.
void light_terrain_detail(TerrainGpu& terrain, const Globals& globals) {
    terrain.lit_draws.clear();
    if (!terrain.detail_chosen) {
        return;
    }
    // The clamp keeps a count from the globals within the lights' limit before it is used as a
    // loop bound.
    const auto lights =
        static_cast<std::size_t>(std::clamp(globals.light_info[0], 0.0f, float(kMaxPointLights)));
    for (const TerrainPiece& piece : terrain.pieces) {
        std::uint32_t mask = 0;
        for (std::size_t k = 0; k < lights; ++k) {
            // A light takes two entries. Of the first, this reads x, y and, in the fourth place,
            // the light's reach.
            const Vec4& l = globals.lights[2 * k];
            // The distance from the light to the piece's rectangle on the ground plan: a piece
            // from 0 to 16 and a light at x = 20 give dx = 4. It is never longer than the distance
            // in space, so leaving out the height may add a light but does not drop one that
            // reaches the piece.
            const float dx = std::max({piece.x0 - l[0], l[0] - piece.x1, 0.0f});
            const float dy = std::max({piece.y0 - l[1], l[1] - piece.y1, 0.0f});
            // The margin covers the rounding of the pixels' positions; a
            // light at a non-finite place reaches everything.
            const float reach = l[3] * 1.001f + kTerrainLightMargin;
            if (!(dx * dx + dy * dy > reach * reach)) {
                mask |= 1u << k;
            }
        }
        // Neighbouring pieces under the same lights become one draw: masks 1, 1, 0 give two draws.
        // The second test makes sure their indices really follow on, as a draw covers one unbroken
        // stretch.
        if (!terrain.lit_draws.empty() && terrain.lit_draws.back().lights == mask &&
            terrain.lit_draws.back().first + terrain.lit_draws.back().count == piece.first) {
            terrain.lit_draws.back().count += piece.count;
        } else {
            terrain.lit_draws.push_back({piece.first, piece.count, mask});
        }
    }
}

namespace {

bool bind_mesh(const TerrainGpu& terrain, RenderPass& pass) {
    if (!terrain.mesh) {
        return false;
    }
    // Binds the full index list and not the detail one, because the shadow spans are offsets into
    // the full list.
    pass.set_vertex_buffer(0, terrain.mesh->vertices);
    pass.set_index_buffer(terrain.mesh->indices, IndexFormat::uint32);
    return true;
}

// The frame's runs, or the whole mesh before any view chose them.
void draw_view_runs(const TerrainGpu& terrain, RenderPass& pass) {
    // Expects the full index list to be bound already, as the runs are offsets into it.
    if (!terrain.view_culled) {
        pass.draw_indexed(terrain.mesh->index_count, 1, 0, 0, kAllTerrainLights);
        return;
    }
    for (const TerrainRun& run : terrain.view_runs) {
        pass.draw_indexed(run.count, 1, run.first, 0, kAllTerrainLights);
    }
}

}  // namespace

void draw_terrain_colour(const TerrainGpu& terrain, RenderPass& pass) {
    if (!terrain.mesh) {
        return;
    }
    pass.set_pipeline(terrain.pipelines.colour);
    pass.set_vertex_buffer(0, terrain.mesh->vertices);
    // The detail list replaces the runs altogether; if it is empty, nothing is in view and nothing
    // is drawn. The draws read the detail_indices buffer, so terrain.detail has to be in it by the
    // time the pass runs.
    if (terrain.detail_chosen) {
        if (!terrain.detail.empty()) {
            pass.set_index_buffer(terrain.mesh->detail_indices, IndexFormat::uint32);
            // The first instance carries the draw's lights to the shader.
            for (const TerrainLitDraw& d : terrain.lit_draws) {
                // Both pipelines use the same vertex entry and depth state, so switching between
                // them leaves no difference in depth where two draws meet.
                pass.set_pipeline(d.lights == 0 ? terrain.pipelines.colour_unlit
                                                : terrain.pipelines.colour);
                pass.draw_indexed(d.count, 1, d.first, 0, d.lights);
            }
            // Without draws split by lights, the whole detail list goes out at once with all
            // lights on.
            if (terrain.lit_draws.empty()) {
                pass.draw_indexed(static_cast<std::uint32_t>(terrain.detail.size()), 1, 0, 0,
                                  kAllTerrainLights);
            }
        }
        return;
    }
    pass.set_index_buffer(terrain.mesh->indices, IndexFormat::uint32);
    draw_view_runs(terrain, pass);
}

void draw_terrain_shadows(const TerrainGpu& terrain, std::span<const TerrainShadowSpan> spans,
                          RenderPass& pass) {
    // Has to follow the colour draws on the same depth buffer, since the shadow pipeline tests
    // against the depth they stored.
    if (spans.empty() || !bind_mesh(terrain, pass)) {
        return;
    }
    pass.set_pipeline(terrain.pipelines.shadow);
    const std::uint32_t count = terrain.mesh->index_count;
    for (const TerrainShadowSpan& s : spans) {
        // A span is cut to the mesh's indices, and one that starts at or beyond the end is left
        // out. The first instance brings the caster's index to the shader, as it brings the light
        // mask in the colour draws.
        const std::uint32_t end = std::min(s.end_index, count);
        if (s.first_index < end) {
            pass.draw_indexed(end - s.first_index, 1, s.first_index, 0, s.caster_index);
        }
    }
}

}  // namespace kr::render
