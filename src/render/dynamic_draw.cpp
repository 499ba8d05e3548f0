/*
 * Builds, uploads and draws the shapes that change from frame to frame, held in two sets: 0 for
 * the world's, 1 for the effects'. An update rebuilds a set's instances, batches and poses on the
 * CPU, loading shapes through RendererShapes, and then writes them to the set's GPU buffers. The
 * opaque and blended passes later walk the same batches and use an instance's index as its
 * record's place in the buffer, so the update must come before the draws. Meshes, sets and buffers
 * all live in the Renderer, and meshes are found by shape path.
 */
#include "render/dynamic_draw.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "assets/layout.h"
#include "render/effects_gpu/sprite_gpu.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/world_passes.h"

namespace kr::render {
namespace {

// What the dynamic sets ask of the renderer: a shape's meshes uploaded and
// its rig built on first sight, and its poses.
class RendererShapes final : public DynamicShapes {
public:
    // Both references are only borrowed, so the object must not outlive the renderer or the queue;
    // the callers here make one for each update.
    RendererShapes(Renderer& renderer, const gpu::Queue& queue) : r_(renderer), queue_(queue) {}

    // A shape that cannot be built leaves no entry in the mesh table, so the draw passes find no
    // mesh for its path and pass over its batches.
    std::optional<DynamicShapeInfo> load_shape(const std::filesystem::path& path) override {
        RegistryShapeHost host(r_.shared->textures, r_.shared->lines);
        const auto built = build_shape_mesh_set(assets::path_to_text(path), host);
        if (!built) {
            return std::nullopt;
        }
        return add_dynamic_mesh(r_, queue_, path, *built);
    }

    std::vector<Mat4> rest_pose(const std::filesystem::path& path) override {
        // at() throws for a path without an entry, so load_shape must have succeeded for this path
        // before either pose method is called.
        return r_.dynamic_meshes.at(path).rig.rest_pose;
    }

    std::vector<Mat4> pose_nodes(const std::filesystem::path& path, const DynamicInstance& instance,
                                 const InstanceState& state) override {
        return render::pose_nodes(r_.dynamic_meshes.at(path).rig, instance.overrides,
                                  instance.hidden, instance.shown, state.ifl_states);
    }

private:
    Renderer& r_;
    const gpu::Queue& queue_;
};

template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
    // The span points into the vector's own storage and is valid only until the vector is changed
    // or destroyed.
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

DynamicShadowInputs shadow_inputs(const Renderer& r) {
    DynamicShadowInputs shadow;
    // Settings above 2 count as 2.
    shadow.shadows = std::min<std::uint32_t>(r.settings.graphics.shadows, 2);
    shadow.shadow_detail = r.settings.shadow_detail;
    shadow.sun_dir = {r.globals.sun_dir[0], r.globals.sun_dir[1], r.globals.sun_dir[2]};
    fill_shadow_inputs(r, shadow);
    return shadow;
}

// Writes a set's casters, instance records and poses, growing its buffers
// (and remaking the pose group) when they do not fit.
void upload_set(Renderer& r, const gpu::Queue& queue, std::uint32_t set_index) {
    const DynamicSet& set = r.dynamic_sets[set_index];
    // Casters are written even for a set without instances, so this must stay ahead of the early
    // return.
    upload_frame_casters(r, queue, set);
    if (set.instances.empty()) {
        return;
    }
    DynamicGpuSet& g = r.dynamic_gpu[set_index];
    // Capacity is kept in records and grows only when exceeded, so most frames can reuse the
    // buffer. A new buffer loses nothing, since the whole set is written again below.
    if (set.instances.size() > g.instance_capacity) {
        g.instance_capacity = dynamic_instance_capacity(set.instances.size());
        g.instances = r.device.create_buffer(
            {"dynamic instances", g.instance_capacity * sizeof(ShapeInstance),
             gpu::BufferUsage::VERTEX | gpu::BufferUsage::COPY_DST});
    }
    if (set.poses.size() > g.pose_capacity) {
        g.pose_capacity = dynamic_pose_capacity(set.poses.size());
        g.poses = r.device.create_buffer({"dynamic poses", g.pose_capacity * sizeof(Mat4),
                                          gpu::BufferUsage::STORAGE | gpu::BufferUsage::COPY_DST});
        // A bind group keeps pointing at the buffer it was made with, so a new pose buffer needs a
        // new group; with the old one the shaders would go on reading old poses.
        g.pose_group = r.device.create_bind_group(
            {"poses", r.poses.layout, {{0, gpu::BufferBinding{g.poses, 0, {}}}}});
    }
    // Instances are known to be present here, while poses may be absent: such a set is drawn with
    // the default pose group.
    queue.write_buffer(g.instances, 0, bytes_of(set.instances));
    if (!set.poses.empty()) {
        queue.write_buffer(g.poses, 0, bytes_of(set.poses));
    }
}

const DynamicMesh* mesh_of(const Renderer& r, const std::string& path) {
    // A missing entry gives null rather than an exception, so that a shape that failed to load
    // costs only its own draws. The pointer refers into the table and must not be kept across a
    // change to it.
    const auto found = r.dynamic_meshes.find(assets::text_to_path(path));
    return found == r.dynamic_meshes.end() ? nullptr : &found->second;
}

bool has_kind(const ShapeGpuMeshes& meshes, bool opaque) {
    // The flag selects one of two questions: true asks for any opaque draw, false for any draw of
    // another kind. A mesh with both kinds takes part in both passes.
    return std::any_of(meshes.draws.begin(), meshes.draws.end(), [opaque](const ShapeDraw& d) {
        return (d.kind == SurfaceKind::Opaque) == opaque;
    });
}

void bind_instance_mesh(const Renderer& r, gpu::RenderPass& pass, std::size_t set_index,
                        const ShapeGpuMeshes& meshes) {
    const DynamicGpuSet& gpu_set = r.dynamic_gpu[set_index];
    // The set's own group may never have been made when it has no poses, hence the default group.
    // The choice depends on the CPU set, so that set must still be the one last uploaded.
    pass.set_bind_group(
        2, r.dynamic_sets[set_index].poses.empty() ? r.poses.default_group : gpu_set.pose_group);
    pass.set_bind_group(1, meshes.bind_group);
    pass.set_vertex_buffer(0, meshes.vertex_buffer);
    // Slot 1 holds the records of the whole set, not of one batch, which is why the draws pass the
    // set-wide instance index as their first instance.
    pass.set_vertex_buffer(1, gpu_set.instances);
    pass.set_index_buffer(meshes.index_buffer, gpu::IndexFormat::uint32);
}

std::uint32_t level_of(const DynamicDrawContext& c, const DynamicSet& set,
                       const ShapeGpuMeshes& meshes, std::uint32_t i) {
    // Level 0 is the fallback where there is no size information or no transform to measure from.
    // A dynamic mesh is built from a single shape, so its information is entry 0.
    if (meshes.lod.empty() || i >= set.transforms.size()) {
        return 0;
    }
    return choose_detail_level(meshes.lod[0], set.transforms[i], c.camera, c.pixel_scale, c.detail);
}

// Whether a moving instance (set 0: the tanks and map objects) cannot reach
// the view: the sphere around its shape's rest box, twice as wide for the
// parts its pose turns or moves, lies beyond a side of the frustum. The
// effects' set is never left out: their animations may scale a shape far
// past its rest box.
bool out_of_view(const DynamicDrawContext& c, std::size_t s, const DynamicSet& set,
                 const ShapeGpuMeshes& meshes, std::uint32_t i) {
    // The negated comparison also catches a NaN half diagonal: an instance without usable bounds
    // is drawn rather than dropped.
    if (s != 0 || i >= set.transforms.size() || !(meshes.half_diagonal > 0.0f)) {
        return false;
    }
    const Mat4& m = set.transforms[i];
    const float scale = largest_axis_scale(m);
    // The box centre need not be the shape's origin, so it goes through the full transform before
    // it serves as the sphere's centre.
    const assets::Point3 centre =
        transform_point(m, {meshes.centre[0], meshes.centre[1], meshes.centre[2]});
    // A half diagonal of 1.5 at scale 2 gives a radius of 2 x 1.5 x 2 = 6. The largest axis scale
    // is used so that an uneven scale cannot make the sphere too small.
    return sphere_outside_view(c.renderer.globals.view_proj, centre,
                               2.0f * meshes.half_diagonal * scale);
}

bool set_drawable(const Renderer& r, std::size_t s) {
    // Instances on the CPU are not enough: the buffer must exist too, which it does not before the
    // set's first upload.
    return !r.dynamic_sets[s].instances.empty() && r.dynamic_gpu[s].instances.valid();
}

}  // namespace

DynamicShapeInfo add_dynamic_mesh(Renderer& r, const gpu::Queue& queue,
                                  const std::filesystem::path& path,
                                  const PosedShapeMeshSet& built) {
    // Both halves come from the same built shape, so the rig's nodes match the uploaded meshes.
    DynamicMesh mesh{build_static_meshes(r.device, queue, r.shapes, built.set, r.shared->textures),
                     build_pose_rig(built.shape)};
    DynamicShapeInfo info;
    info.object_count = static_cast<std::uint32_t>(mesh.rig.objects.size());
    info.node_count = static_cast<std::uint32_t>(mesh.rig.node_names.size());
    info.shadow_first_index = mesh.meshes.shadow_first_index;
    info.shadow_end_index = mesh.meshes.shadow_end_index;
    info.radius = mesh.meshes.radius;
    info.centre = {mesh.meshes.centre[0], mesh.meshes.centre[1], mesh.meshes.centre[2]};
    info.half_diagonal = mesh.meshes.half_diagonal;
    // The information is copied out above because this moves the mesh away. An entry already
    // stored under the path is replaced, and later lookups get the new mesh.
    r.dynamic_meshes.insert_or_assign(path, std::move(mesh));
    return info;
}

void update_dynamic_instances(Renderer& r, const gpu::Queue& queue, std::uint32_t set_index,
                              std::span<const DynamicInstance> instances,
                              std::span<const InstanceState> states) {
    RendererShapes shapes(r, queue);
    // The set is rebuilt in place and may load meshes on the way; the upload has to follow, or the
    // buffers would still hold the previous records under the new batch ranges.
    build_dynamic_instances(r.dynamic_sets[set_index], set_index, instances, states, r.shape_map,
                            shapes, shadow_inputs(r));
    upload_set(r, queue, set_index);
}

void prepare_dynamic_frame(Renderer& r, const gpu::Queue& queue, const EffectsState& effects) {
    RendererShapes shapes(r, queue);
    ShapeSequencePoser poser;
    // Cleared first so that only this frame's sprites are pending; without it a second call would
    // add to those of the first.
    r.pending_sprites.clear();
    r.pending_sprites.push_back(prepare_dynamic_frame(r.dynamic_sets[1], effects, r.shape_map,
                                                      shapes, shadow_inputs(r), poser));
    upload_set(r, queue, 1);
}

void build_dynamic_instances_default(Renderer& r, const gpu::Queue& queue,
                                     std::span<const DynamicInstance> instances,
                                     std::span<const InstanceState> states) {
    update_dynamic_instances(r, queue, 0, instances, states);
}

void draw_dynamic_opaque(const DynamicDrawContext& c, gpu::RenderPass& pass) {
    const Renderer& r = c.renderer;
    // One switch serves the whole pass, so it can carry the bound pipeline over from draw to draw
    // across batches and sets.
    PipelineSwitch bound(r.shapes, pass);
    for (std::size_t s = 0; s < 2; ++s) {
        if (!set_drawable(r, s)) {
            continue;
        }
        const DynamicSet& set = r.dynamic_sets[s];
        for (const DynamicBatch& batch : set.batches) {
            const DynamicMesh* mesh = mesh_of(r, batch.shape_path);
            // Checked before binding, so a mesh with nothing opaque costs no state changes.
            if (mesh == nullptr || !has_kind(mesh->meshes, true)) {
                continue;
            }
            bind_instance_mesh(r, pass, s, mesh->meshes);
            for (std::uint32_t i = batch.first_instance; i < batch.end_instance; ++i) {
                if (out_of_view(c, s, set, mesh->meshes, i)) {
                    continue;
                }
                // The level depends on the single instance's distance, so instances of one batch
                // may need different index ranges. That is why each is drawn by itself and not the
                // batch as one instanced draw.
                const std::uint32_t level = level_of(c, set, mesh->meshes, i);
                for (std::size_t k = 0; k < mesh->meshes.draws.size(); ++k) {
                    const ShapeDraw& d = mesh->meshes.draws[k];
                    // The range test drops empty draws and also keeps the unsigned subtraction
                    // below from wrapping.
                    if (d.kind == SurfaceKind::Opaque && d.level == level &&
                        d.end_index > d.first_index) {
                        // `rigid` runs parallel to `draws`, so the same k must index both.
                        bound.use(SurfaceKind::Opaque, mesh->meshes.rigid[k] != 0);
                        pass.draw_indexed(d.end_index - d.first_index, 1, d.first_index, 0, i);
                    }
                }
            }
        }
    }
}

void draw_dynamic_blended(const DynamicDrawContext& c, gpu::RenderPass& pass) {
    const Renderer& r = c.renderer;
    // Items of both sets go into one list, because blending needs a single far-to-near order
    // across the world's shapes and the effects. Each item carries its set and batch so that its
    // mesh can be found again after sorting.
    std::vector<BlendItem> items;
    for (std::uint32_t s = 0; s < 2; ++s) {
        if (!set_drawable(r, s)) {
            continue;
        }
        const DynamicSet& set = r.dynamic_sets[s];
        for (std::uint32_t b = 0; b < set.batches.size(); ++b) {
            const DynamicMesh* mesh = mesh_of(r, set.batches[b].shape_path);
            if (mesh == nullptr || !has_kind(mesh->meshes, false)) {
                continue;
            }
            for (std::uint32_t i = set.batches[b].first_instance; i < set.batches[b].end_instance;
                 ++i) {
                if (out_of_view(c, s, set, mesh->meshes, i)) {
                    continue;
                }
                // An instance without a position keeps distance 0 and so is drawn last, over the
                // others.
                float distance = 0.0f;
                if (i < set.positions.size()) {
                    const auto& p = set.positions[i];
                    const float dx = p.x - c.camera[0];
                    const float dy = p.y - c.camera[1];
                    const float dz = p.z - c.camera[2];
                    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                }
                items.push_back({b, s, distance, i});
            }
        }
    }
    sort_blend_items(items);
    // The distances keep the order of the batches, because the runs returned by the merge are
    // indices into that same batch list.
    std::vector<float> sprite_distances;
    for (const SpriteBatchRecord& b : r.sprites.batches) {
        sprite_distances.push_back(b.distance);
    }
    for (const BlendStep& step : blend_draw_order(items, sprite_distances)) {
        if (const auto* run = std::get_if<SpriteRun>(&step)) {
            draw_sprite_batches(r.sprites, pass, run->first, run->end);
            continue;
        }
        const BlendItem& item = std::get<BlendItem>(step);
        const DynamicSet& set = r.dynamic_sets[item.set];
        const DynamicMesh* mesh = mesh_of(r, set.batches[item.batch].shape_path);
        if (mesh == nullptr) {
            continue;
        }
        // Bound again for each item: neighbours in distance order may use different meshes or
        // sets, and a sprite run may have been drawn in between.
        bind_instance_mesh(r, pass, item.set, mesh->meshes);
        const std::uint32_t level = level_of(c, set, mesh->meshes, item.instance);
        // Made afresh for each item, since sprites drawn through the same pass may have changed
        // its pipeline after the previous item.
        PipelineSwitch bound(r.shapes, pass);
        // Within one item the order is by kind and then by place in the draw table, not by depth:
        // a shape's additive surfaces follow all its blended ones. Distance orders whole instances
        // only.
        for (SurfaceKind kind :
             {SurfaceKind::Blended, SurfaceKind::BlendedVariant, SurfaceKind::Additive}) {
            for (std::size_t k = 0; k < mesh->meshes.draws.size(); ++k) {
                const ShapeDraw& d = mesh->meshes.draws[k];
                if (d.kind != kind || d.level != level || d.end_index <= d.first_index) {
                    continue;
                }
                bound.use(kind, mesh->meshes.rigid[k] != 0);
                pass.draw_indexed(d.end_index - d.first_index, 1, d.first_index, 0, item.instance);
            }
        }
    }
}

}  // namespace kr::render
