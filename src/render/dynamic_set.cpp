/*
 * Turns one frame's list of shape instances into the flat arrays that the buffers and the shadow
 * pass read. A first pass groups instances by shape, loading unknown shapes through DynamicShapes.
 * A second pass appends poses, casters, positions and instance records group by group, so that
 * every batch is one contiguous range. Indices are taken from the current array sizes, so the
 * order of the appends matters. Shadow casters are boxes swept along the light, matched with the
 * terrain cells beneath them. MeshDynamicShapes keeps the built meshes and rigs that later frames
 * pose.
 */
#include "render/dynamic_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "assets/layout.h"
#include "game/saturating.h"
#include "render/render_settings.h"

namespace kr::render {

namespace {

using game::cross;
using game::length;
using game::normalised_or;
using game::usable_inverse_length;

// Matrices are stored column by column, four floats each, so column 3 is the translation. The
// fourth float of the column is dropped.
Vec3 column(const Mat4& m, int c) {
    return {m[static_cast<std::size_t>(c * 4)], m[static_cast<std::size_t>(c * 4 + 1)],
            m[static_cast<std::size_t>(c * 4 + 2)]};
}

Vec3 transform_point(const Mat4& m, const Vec3& p) {
    return column(m, 0) * p.x + column(m, 1) * p.y + column(m, 2) * p.z + column(m, 3);
}

// Flooring before the truncation sends negatives down: -0.5 gives cell -1, where plain truncation
// would give 0.
std::int64_t floor_to_i64(float value) {
    return game::saturating_trunc(std::floor(static_cast<double>(value)));
}

// The bilinear ground height under (x, y); an empty grid stands for flat
// ground at 0 (the renderer over an empty scene has no terrain heights).
float ground_height(const DynamicShadowInputs& in, float x, float y) {
    if (in.terrain == nullptr || in.terrain->heights.empty()) {
        return 0.0f;
    }
    // Positions are measured in cells from the terrain origin: 20 units from it with 8-unit
    // squares gives 2.5, so cell 2 and fraction 0.5.
    const float gx = (x - in.terrain_origin) / in.square_size;
    const float gy = (y - in.terrain_origin) / in.square_size;
    const float floor_x = std::floor(gx);
    const float floor_y = std::floor(gy);
    const std::int64_t cx = floor_to_i64(gx);
    const std::int64_t cy = floor_to_i64(gy);
    const float fx = gx - floor_x;
    const float fy = gy - floor_y;
    const float h00 = assets::terrain_height_at_cell(*in.terrain, cx, cy);
    const float h10 = assets::terrain_height_at_cell(*in.terrain, cx + 1, cy);
    const float h01 = assets::terrain_height_at_cell(*in.terrain, cx, cy + 1);
    const float h11 = assets::terrain_height_at_cell(*in.terrain, cx + 1, cy + 1);
    return (h01 * (1.0f - fx) + h11 * fx) * fy + (h00 * (1.0f - fx) + h10 * fx) * (1.0f - fy);
}

std::int64_t cell_of(const DynamicShadowInputs& in, float coordinate) {
    return floor_to_i64((coordinate - in.terrain_origin) / in.square_size);
}

// Appends one caster with its terrain spans, or nothing at all: both early returns come before the
// first write to the set.
void add_caster(DynamicSet& set, std::uint32_t instance_index, const DynamicInstance& instance,
                const DynamicShapeInfo& info, const DynamicShadowInputs& in) {
    // Scale is read from the first column alone, so the model matrix is taken to scale evenly on
    // its axes. The lower bound keeps a collapsed matrix from giving a zero-sized box.
    const float scale = std::max(length(column(instance.model, 0)), 0.001f);
    const Vec3 d = dynamic_shadow_direction(in.shadows, in.sun_dir);
    const float shadow_length = info.radius * 10.0f * scale;
    // A negative or not-a-number radius leaves the reach no valid range.
    if (!(shadow_length >= 0.0f)) {
        return;
    }
    const Vec3 c = transform_point(instance.model, info.centre);
    const float r = info.half_diagonal * scale;
    // Either choice is perpendicular to d, as its dot product with d cancels out. The first
    // shrinks to nothing as d nears vertical, so beyond 0.9 the second takes over: straight down
    // gives (0, -1, 0).
    const Vec3 a = std::fabs(d.z) <= 0.9f ? Vec3{d.y, -d.x, 0.0f} : Vec3{0.0f, d.z, -d.y};
    const Vec3 u = normalised_or(a, Vec3{});
    const Vec3 v = cross(u, d);

    const float ground = ground_height(in, c.x, c.y);
    // Opacity falls linearly to zero at 10 units above the ground, and light dims it below 0.5. At
    // 4 units up, quality 1 and light 0.25 it is 0.6 * 0.6 * 0.5 = 0.18.
    const float opacity = std::clamp(1.0f - std::max(c.z - ground, 0.0f) / 10.0f, 0.0f, 1.0f) *
                          (in.shadows == 0 ? 0.5f : 0.6f) *
                          std::clamp(2.0f * instance.light, 0.0f, 1.0f);
    // Written as a negation so that a not-a-number opacity is rejected along with zero.
    if (!(opacity > 0.0f)) {
        return;
    }
    // The lowest of five ground samples is used, so that on a slope the box still reaches the
    // downhill side.
    float lowest = std::numeric_limits<float>::max();
    const std::array<std::array<float, 2>, 5> probes{
        {{c.x - r, c.y}, {c.x + r, c.y}, {c.x, c.y - r}, {c.x, c.y + r}, {c.x, c.y}}};
    for (const auto& [px, py] : probes) {
        const float h = ground_height(in, px, py);
        if (!std::isnan(h)) {
            lowest = std::min(lowest, h);
        }
    }
    // Dividing by -d.z turns a vertical drop into a distance along the light, and relies on d
    // pointing down. With the centre 6 above the lowest ground, r = 2 and quality 0, it is 12 /
    // 0.577, about 20.8, capped at the shadow length.
    const float reach = std::clamp((c.z - lowest + 4.0f + r) / (-d.z), 0.0f, shadow_length);

    const auto caster_index = static_cast<std::uint32_t>(set.casters.size());
    // The box begins one radius back towards the light, so that it encloses the shape itself as
    // well as its shadow.
    const Vec3 start = c - d * r;
    const Vec3 end = c + d * reach;
    float min_x = std::numeric_limits<float>::infinity();
    float min_y = min_x;
    float max_x = -min_x;
    float max_y = -min_x;
    // The eight corners of the slanted box give its extent in x and y.
    for (const Vec3& base : {start, end}) {
        for (const float su : {-r, r}) {
            for (const float sv : {-r, r}) {
                const Vec3 corner = base + u * su + v * sv;
                min_x = std::min(min_x, corner.x);
                max_x = std::max(max_x, corner.x);
                min_y = std::min(min_y, corner.y);
                max_y = std::max(max_y, corner.y);
            }
        }
    }
    // Cells become relative to the terrain window and are clamped to it, with both ends inclusive.
    const std::int64_t last = in.cells_per_row - 1;
    const std::int64_t x0 = std::max<std::int64_t>(cell_of(in, min_x) - in.first_column, 0);
    const std::int64_t x1 = std::min<std::int64_t>(cell_of(in, max_x) - in.first_column, last);
    const std::int64_t y0 = std::max<std::int64_t>(cell_of(in, min_y) - in.first_row, 0);
    const std::int64_t y1 = std::min<std::int64_t>(cell_of(in, max_y) - in.first_row, last);
    // A box wholly beside the window leaves x1 below x0, which would produce spans that end before
    // they start. The row loop needs no such test, since it simply doesn't run.
    if (x1 >= x0) {
        for (std::int64_t y = y0; y <= y1; ++y) {
            // One span per row, since a row's cells are contiguous but the rows of the box are
            // not. With 10 cells per row, row 2 and columns 3 to 5 give indices 138 to 156, which
            // is three cells.
            set.terrain_spans.push_back(
                {caster_index, static_cast<std::uint32_t>((y * in.cells_per_row + x0) * 6),
                 static_cast<std::uint32_t>((y * in.cells_per_row + x1) * 6 + 6)});
        }
    }

    CasterRecord record;
    record.instance_index = instance_index;
    record.caster.center = {c.x, c.y, c.z, r};
    record.caster.dir = {d.x, d.y, d.z, shadow_length};
    record.caster.u = {u.x, u.y, u.z, opacity};
    record.caster.v = {v.x, v.y, v.z, static_cast<float>(caster_index)};
    set.casters.push_back(record);
    set.has_casters = true;
}

// When all four lists are empty the precomputed rest pose will do, which saves posing the rig.
bool needs_posing(const DynamicInstance& instance, const InstanceState& state) {
    return !instance.overrides.empty() || !instance.hidden.empty() || !instance.shown.empty() ||
           !state.ifl_states.empty();
}

}  // namespace

std::optional<DynamicShapeInfo> MeshDynamicShapes::load_shape(const std::filesystem::path& path) {
    std::optional<PosedShapeMeshSet> built =
        build_shape_mesh_set(assets::path_to_text(path), host_);
    if (!built) {
        return std::nullopt;
    }
    PoseRig rig = build_pose_rig(built->shape);
    DynamicShapeInfo info;
    info.object_count = static_cast<std::uint32_t>(rig.objects.size());
    info.node_count = static_cast<std::uint32_t>(rig.node_names.size());
    info.shadow_first_index = built->set.shadow_first_index;
    info.shadow_end_index = built->set.shadow_end_index;
    info.radius = built->set.radius;
    info.centre = {built->set.centre[0], built->set.centre[1], built->set.centre[2]};
    info.half_diagonal = built->set.half_diagonal;
    // Must come last: the rig and the info are both read from `built`, which is moved from here. A
    // failed load returns earlier and leaves any entry already held for the path as it was.
    loaded_.insert_or_assign(path, Loaded{std::move(*built), std::move(rig)});
    return info;
}

std::vector<Mat4> MeshDynamicShapes::rest_pose(const std::filesystem::path& path) {
    const auto found = loaded_.find(path);
    return found == loaded_.end() ? std::vector<Mat4>{} : found->second.rig.rest_pose;
}

std::vector<Mat4> MeshDynamicShapes::pose_nodes(const std::filesystem::path& path,
                                                const DynamicInstance& instance,
                                                const InstanceState& state) {
    const auto found = loaded_.find(path);
    if (found == loaded_.end()) {
        return {};
    }
    // The qualifier is needed because the member function of the same name hides the free one.
    return render::pose_nodes(found->second.rig, instance.overrides, instance.hidden,
                              instance.shown, state.ifl_states);
}

// The pointer stays valid as other shapes load, since map entries don't move, but loading the same
// path again overwrites what it points to.
const ShapeMeshSet* MeshDynamicShapes::meshes(const std::filesystem::path& path) const {
    const auto found = loaded_.find(path);
    return found == loaded_.end() ? nullptr : &found->second.meshes.set;
}

// The result has a negative z on each path, which add_caster needs when it divides by -z.
Vec3 dynamic_shadow_direction(std::uint32_t shadows, const Vec3& sun_dir) {
    if (shadows == 0) {
        return {0.57735026f, 0.57735026f, -0.57735026f};
    }
    const Vec3 s = normalised_or(sun_dir, Vec3{0.0f, 0.0f, 1.0f});
    if (s.z >= 0.42f) {
        return Vec3{} - s;
    }
    // A low or set sun keeps its compass direction but gets a fixed slope: 0.9 across to 0.42
    // down, about 0.423 down once normalised. A sun with no horizontal part has no compass
    // direction, so +x is used.
    float inverse = 0.0f;
    const Vec3 flat{-s.x, -s.y, 0.0f};
    const Vec3 h =
        usable_inverse_length(flat, inverse) ? flat * (inverse * 0.9f) : Vec3{0.9f, 0.0f, 0.0f};
    const Vec3 low{h.x, h.y, -0.42f};
    return low * (1.0f / length(low));
}

// Rounding up to a power of two spares a reallocation for each small increase: 65 instances give
// 128, and 0 gives the minimum of 64.
std::size_t dynamic_instance_capacity(std::size_t instance_count) {
    return std::max<std::size_t>(64, std::bit_ceil(instance_count));
}

std::size_t dynamic_pose_capacity(std::size_t matrix_count) {
    return std::max<std::size_t>(1024, std::bit_ceil(matrix_count));
}

void build_dynamic_instances(DynamicSet& set, std::uint32_t set_index,
                             std::span<const DynamicInstance> instances,
                             std::span<const InstanceState> states, DynamicShapeMap& shape_map,
                             DynamicShapes& shapes, const DynamicShadowInputs& shadow) {
    static const InstanceState kDefaultState;
    struct Group {
        std::filesystem::path path;
        // Points into the shape map and is held while later shapes are inserted, which works
        // because std::map insertions leave existing entries in place.
        const DynamicShapeInfo* info = nullptr;
        std::vector<std::size_t> members;
    };
    std::vector<Group> groups;
    std::map<std::filesystem::path, std::size_t> group_of;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const std::filesystem::path path = assets::text_to_path(instances[i].shape);
        auto entry = shape_map.find(path);
        if (entry == shape_map.end()) {
            entry = shape_map.emplace(path, shapes.load_shape(path)).first;
        }
        if (!entry->second) {
            // Instances of a failed shape are dropped, so record indices can differ from input
            // indices. Groups therefore keep input indices, which the state lookup needs.
            continue;
        }
        auto [found, inserted] = group_of.emplace(path, groups.size());
        if (inserted) {
            groups.push_back({path, &*entry->second, {}});
        }
        groups[found->second].members.push_back(i);
    }

    // Clearing keeps the vectors' storage for reuse by the next frame.
    set.batches.clear();
    set.positions.clear();
    set.transforms.clear();
    set.casters.clear();
    set.terrain_spans.clear();
    set.has_casters = false;
    set.instances.clear();
    set.poses.clear();

    for (const Group& group : groups) {
        const auto first = static_cast<std::uint32_t>(set.instances.size());
        for (const std::size_t i : group.members) {
            const DynamicInstance& instance = instances[i];
            const InstanceState& state = i < states.size() ? states[i] : kDefaultState;
            const auto pose_base = static_cast<std::uint32_t>(set.poses.size());
            const std::vector<Mat4> pose = needs_posing(instance, state)
                                               ? shapes.pose_nodes(group.path, instance, state)
                                               : shapes.rest_pose(group.path);
            set.poses.insert(set.poses.end(), pose.begin(), pose.end());

            // Taken before the record is appended, so it is the position that record will have.
            const auto instance_index = static_cast<std::uint32_t>(set.instances.size());
            if (set_index == 0 && shadow.shadow_detail >= kMinShadowDetail && state.casts_shadow &&
                group.info->shadow_first_index < group.info->shadow_end_index &&
                set.casters.size() < kMaxDynamicCasters) {
                add_caster(set, instance_index, instance, *group.info, shadow);
            }
            set.positions.push_back(column(instance.model, 3));
            set.transforms.push_back(instance.model);

            ShapeInstance record;
            record.model = instance.model;
            record.light = {instance.light, 0.0f, 0.0f, 0.0f};
            // An instance's matrices lie in the order objects, nodes, IFL. With a base of 100, 3
            // objects and 5 nodes, bones start at 103 and IFL at 108.
            const std::uint32_t bone_base = pose_base + group.info->object_count;
            // Read after add_caster, so an instance that has just cast gets its own caster. One
            // that did not carries the latest caster's index, or 0, so this field alone doesn't
            // tell whether an instance casts; CasterRecord::instance_index gives the link.
            const auto caster_index =
                set.casters.empty() ? 0u : static_cast<std::uint32_t>(set.casters.size() - 1);
            record.pose = {pose_base, caster_index, bone_base, bone_base + group.info->node_count};
            set.instances.push_back(record);
        }
        // The range is half-open. A group is created together with its first member, so front() is
        // valid.
        set.batches.push_back({instances[group.members.front()].shape, first,
                               static_cast<std::uint32_t>(set.instances.size())});
    }
    // The pose bind group always needs a matrix to point at.
    if (!set.instances.empty() && set.poses.empty()) {
        set.poses.push_back(kIdentity);
    }
}

std::vector<SpriteInstance> prepare_dynamic_frame(DynamicSet& effects_set,
                                                  const EffectsState& effects,
                                                  DynamicShapeMap& shape_map, DynamicShapes& shapes,
                                                  const DynamicShadowInputs& shadow,
                                                  SequencePoser& poser) {
    std::vector<SpriteInstance> sprites = build_effect_sprites(effects);
    std::vector<DynamicInstance> instances;
    std::vector<InstanceState> states;
    // Instances and states are split into two lists of equal length, because
    // build_dynamic_instances pairs them by index.
    for (auto& [instance, state] : build_explosion_shapes(effects, poser)) {
        instances.push_back(std::move(instance));
        state.casts_shadow = false;
        states.push_back(std::move(state));
    }
    build_dynamic_instances(effects_set, 1, instances, states, shape_map, shapes, shadow);
    return sprites;
}

}  // namespace kr::render
