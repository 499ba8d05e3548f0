/*
 * Carries moving shapes and effect sprites from the CPU to the GPU and draws them. The build and
 * prepare functions fill a CPU set, loading shapes through an adapter, and then upload its
 * casters, instances and poses. prepare_dynamic_frame also leaves pending sprites, which
 * prepare_frame_sprites must turn into batches before draw_scene_blended reads them. Drawing finds
 * the uploaded shape again by the batch's path. Opaque or single-kind draws go into the caller's
 * pass, while blended shapes and sprites share a pass of their own, ordered by distance.
 */
#include "render/effects_gpu/dynamic_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "render/detail_level.h"
#include "render/registry_shape_host.h"
#include "render/shader_module.h"

namespace kr::render {
namespace {

using namespace gpu;

// The renderer's shape loading for the CPU sets: a new shape is built,
// uploaded with the renderer's shape pipelines and rigged.
class RendererDynamicShapes : public DynamicShapes {
public:
    // Holds references only, so an adapter must not outlive the dynamics, device, queue or
    // pipelines. The functions below make one on the stack for each call.
    RendererDynamicShapes(SceneDynamics& dynamics, const Device& device, const Queue& queue,
                          const ShapePipelines& pipelines)
        : dynamics_(dynamics), device_(device), queue_(queue), pipelines_(pipelines) {}

    // On failure nothing is stored under the path. On success the meshes and the pose rig are kept
    // together, so drawing and posing use the same loaded shape.
    std::optional<DynamicShapeInfo> load_shape(const std::filesystem::path& path) override {
        auto built = build_shape_mesh_set(path.string(), *dynamics_.host);
        if (!built) {
            return std::nullopt;
        }
        auto entry = std::make_shared<DynamicShapeGpu>();
        entry->meshes = build_static_meshes(device_, queue_, pipelines_, built->set);
        entry->rig = build_pose_rig(built->shape);
        // Must come before the move below, which leaves entry null.
        const DynamicShapeInfo info = dynamic_shape_info(*entry);
        dynamics_.shape_gpu[path] = std::move(entry);
        return info;
    }
    std::vector<Mat4> rest_pose(const std::filesystem::path& path) override {
        return entry(path).rig.rest_pose;
    }
    std::vector<Mat4> pose_nodes(const std::filesystem::path& path, const DynamicInstance& instance,
                                 const InstanceState& state) override {
        // The qualifier is needed: inside the class the plain name finds this member and hides the
        // free function.
        return render::pose_nodes(entry(path).rig, instance.overrides, instance.hidden,
                                  instance.shown, state.ifl_states);
    }

private:
    const DynamicShapeGpu& entry(const std::filesystem::path& path) const {
        // There is no fallback for an unknown path, so load_shape must have succeeded for it
        // before a pose is asked for.
        return *dynamics_.shape_gpu.at(path);
    }
    SceneDynamics& dynamics_;
    const Device& device_;
    const Queue& queue_;
    const ShapePipelines& pipelines_;
};

DynamicShadowInputs shadow_inputs(const Renderer& r) {
    DynamicShadowInputs in;
    // Settings above 2 are treated as 2, so a value of 5 gives the same shadows as 2.
    in.shadows = std::min<std::uint32_t>(r.settings.graphics.shadows, 2);
    in.shadow_detail = r.settings.shadow_detail;
    in.sun_dir = {r.globals.sun_dir[0], r.globals.sun_dir[1], r.globals.sun_dir[2]};
    return in;
}

template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& v) {
    // A view of the vector's memory, not a copy; it is valid only until the vector is resized or
    // destroyed.
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}

// Call it after the CPU set is rebuilt and before anything draws from it. The buffers belong to
// the set and are reused from one upload to the next.
void upload_set(const Renderer& r, const Device& device, const Queue& queue, DynamicGpuSet& g) {
    DynamicSet& set = g.set;
    if (set.has_casters && !set.casters.empty()) {
        std::vector<ShadowCaster> casters;
        for (const CasterRecord& c : set.casters) {
            casters.push_back(c.caster);
        }
        // The caster buffer holds what the renderer made room for.
        const std::size_t room = 256 / sizeof(ShadowCaster);
        // Casters past the room are dropped from the end of the list, which keeps the write within
        // the 256 bytes.
        casters.resize(std::min(casters.size(), room));
        queue.write_buffer(r.shadow_casters, 0, bytes_of(casters));
    }
    if (set.instances.empty()) {
        return;
    }
    // The buffer is replaced only when it is missing or too small. A smaller set reuses it and
    // overwrites the front, and the batch ranges keep draws away from old entries behind.
    if (!g.instance_buffer.valid() || g.instance_capacity < set.instances.size()) {
        g.instance_capacity = dynamic_instance_capacity(set.instances.size());
        g.instance_buffer = device.create_buffer({"dynamic instances",
                                                  g.instance_capacity * sizeof(set.instances[0]),
                                                  BufferUsage::VERTEX | BufferUsage::COPY_DST});
    }
    queue.write_buffer(g.instance_buffer, 0, bytes_of(set.instances));
    // bind_shape binds the pose group for every shape, so a set with instances but no poses still
    // needs a buffer with something in it.
    if (set.poses.empty()) {
        set.poses.push_back(kIdentity);
    }
    if (!g.pose_buffer.valid() || g.pose_capacity < set.poses.size()) {
        g.pose_capacity = dynamic_pose_capacity(set.poses.size());
        g.pose_buffer = device.create_buffer({"dynamic poses", g.pose_capacity * sizeof(Mat4),
                                              BufferUsage::STORAGE | BufferUsage::COPY_DST});
        // The group refers to one particular buffer, so it is made again whenever the buffer is;
        // otherwise draws would go on reading the old poses.
        g.pose_group = device.create_bind_group(
            {"poses", r.poses.layout, {{0, BufferBinding{g.pose_buffer, 0, {}}}}});
    }
    queue.write_buffer(g.pose_buffer, 0, bytes_of(set.poses));
}

// The draws of one instance at its detail level, of one kind.
void draw_instance(const ShapeGpuMeshes& meshes, RenderPass& pass, SurfaceKind kind,
                   std::uint32_t instance, const Mat4& transform, const RenderView& view,
                   float pixel_scale, const DetailSettings& detail) {
    if (meshes.lod.empty() || meshes.draw_lists.empty()) {
        return;
    }
    // The level comes from the first entry of the detail table, and the draw list below is taken
    // from the matching first entry.
    const std::uint32_t level =
        choose_detail_level(meshes.lod[0], transform, view.position, pixel_scale, detail);
    // A level without a draw list draws nothing, rather than falling back to another level.
    if (level >= meshes.draw_lists[0].size()) {
        return;
    }
    for (const std::uint32_t d : meshes.draw_lists[0][level]) {
        if (d >= meshes.draws.size()) {
            continue;
        }
        const ShapeDraw& draw = meshes.draws[d];
        // An empty or reversed range is skipped, because the unsigned subtraction below would wrap
        // to a huge index count.
        if (draw.kind != kind || draw.end_index <= draw.first_index) {
            continue;
        }
        // Draws a single instance, with its number as the first instance so that the instance
        // buffer supplies that record. A draw from index 30 up to 66 submits 36 indices starting
        // at 30.
        pass.draw_indexed(draw.end_index - draw.first_index, 1, draw.first_index, 0, instance);
    }
}

// Sets only what depends on the shape and the set. Groups 0 and 3 and the pipeline must already be
// set on the pass or be set by the caller before drawing.
void bind_shape(const DynamicGpuSet& g, const ShapeGpuMeshes& meshes, RenderPass& pass) {
    pass.set_bind_group(1, meshes.bind_group);
    pass.set_bind_group(2, g.pose_group);
    pass.set_vertex_buffer(0, meshes.vertex_buffer);
    pass.set_vertex_buffer(1, g.instance_buffer);
    pass.set_index_buffer(meshes.index_buffer, IndexFormat::uint32);
}

const DynamicShapeGpu* shape_of(const Renderer& r, const std::string& path) {
    const auto it = r.dynamics.shape_gpu.find(path);
    return it == r.dynamics.shape_gpu.end() ? nullptr : it->second.get();
}

// Looks at all draws whatever their detail level, so a shape can pass here and still draw nothing
// at the level chosen later.
bool has_blended(const ShapeGpuMeshes& meshes) {
    return std::any_of(meshes.draws.begin(), meshes.draws.end(),
                       [](const ShapeDraw& d) { return d.kind != SurfaceKind::Opaque; });
}

float distance_to(const Vec3& p, const std::array<float, 3>& camera) {
    const float dx = p.x - camera[0];
    const float dy = p.y - camera[1];
    const float dz = p.z - camera[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

DynamicShapeInfo dynamic_shape_info(const DynamicShapeGpu& entry) {
    DynamicShapeInfo info;
    info.object_count = static_cast<std::uint32_t>(entry.rig.objects.size());
    info.node_count = static_cast<std::uint32_t>(entry.rig.node_names.size());
    info.shadow_first_index = entry.meshes.shadow_first_index;
    info.shadow_end_index = entry.meshes.shadow_end_index;
    info.radius = entry.meshes.radius;
    info.centre = {entry.meshes.centre[0], entry.meshes.centre[1], entry.meshes.centre[2]};
    info.half_diagonal = entry.meshes.half_diagonal;
    return info;
}

Result<SceneDynamics> create_scene_dynamics(const Renderer& r) {
    SceneDynamics out;
    // Loading a shape and preparing sprites both dereference the host, so it has to exist before
    // either is called.
    out.host = std::make_shared<RegistryShapeHost>();
    const ShaderModule module = r.device.create_shader_module(
        {kShaderLabel,
         std::string(renderer_shader_source()),
         {{"Globals", 0, 0, {}}, {"sprite_tex", 1, 0, 1u}, {"sprite_depth", 2, 0, {}}}});
    auto sprites = create_sprite_pipeline(r.device, module, r.globals_layout, r.scene_format,
                                          kSceneDepthFormat);
    // A sprite pipeline that cannot be created fails the whole call, and the partly filled
    // dynamics are discarded.
    if (!sprites.ok()) {
        return err(sprites.error());
    }
    out.sprites = std::move(*sprites);
    return out;
}

void build_dynamic_instances(Renderer& r, const Device& device, const Queue& queue,
                             std::uint32_t set_index, std::span<const DynamicInstance> instances,
                             std::span<const InstanceState> states) {
    SceneDynamics& dyn = r.dynamics;
    // An index above 1 is clamped to the last set used here, so 7 selects set 1.
    DynamicGpuSet& g = dyn.sets[std::min<std::uint32_t>(set_index, 1)];
    RendererDynamicShapes shapes(dyn, device, queue, r.shapes);
    // This overload works on the CPU set and loads shapes through the adapter. It has to finish
    // before the upload, which reads the set's instances, poses and casters.
    build_dynamic_instances(g.set, set_index, instances, states, dyn.shape_info, shapes,
                            shadow_inputs(r));
    upload_set(r, device, queue, g);
}

void build_dynamic_instances_default(Renderer& r, const Device& device, const Queue& queue,
                                     std::span<const DynamicInstance> instances,
                                     std::span<const InstanceState> states) {
    build_dynamic_instances(r, device, queue, 0, instances, states);
}

// Works on set 1, leaving the instances that the default build puts in set 0 untouched.
void prepare_dynamic_frame(Renderer& r, const Device& device, const Queue& queue,
                           const EffectsState& effects) {
    SceneDynamics& dyn = r.dynamics;
    RendererDynamicShapes shapes(dyn, device, queue, r.shapes);
    // Sprites left from the previous call go first; otherwise they would be drawn again with the
    // new ones.
    dyn.pending_sprites.clear();
    dyn.pending_sprites.push_back(
        prepare_dynamic_frame(dyn.sets[1].set, effects, dyn.shape_info, shapes, shadow_inputs(r)));
    upload_set(r, device, queue, dyn.sets[1]);
}

// Call it after prepare_dynamic_frame, which supplies the pending sprites, and once the globals
// hold this frame's camera direction, as that is read here.
void prepare_frame_sprites(Renderer& r, const Queue& queue, const RenderView& view,
                           const TextureView& depth_only) {
    SceneDynamics& dyn = r.dynamics;
    const Vec4& f = r.globals.cam_forward;
    prepare_sprites(dyn.sprites, r.device, queue, *dyn.host, dyn.pending_sprites,
                    {view.position[0], view.position[1], view.position[2]}, {f[0], f[1], f[2]});
    // The depth group is made anew on each call from the view passed in, so it follows a replaced
    // depth texture. Without batches nothing is drawn that would need it.
    if (!dyn.sprites.batches.empty()) {
        dyn.sprites.depth_group = r.device.create_bind_group(
            {"sprite scene depth", dyn.sprites.depth_layout, {{0, depth_only}}});
    }
}

void draw_dynamic_kind(const Renderer& r, RenderPass& pass, SurfaceKind kind,
                       const RenderView& view, float pixel_scale) {
    const DetailSettings detail{r.settings.detail_adjust, r.settings.skip_render_dls};
    for (const DynamicGpuSet& g : r.dynamics.sets) {
        // A set that has never had an instance has no buffers to bind.
        if (!g.instance_buffer.valid()) {
            continue;
        }
        for (const DynamicBatch& batch : g.set.batches) {
            const DynamicShapeGpu* shape = shape_of(r, batch.shape_path);
            if (shape == nullptr) {
                continue;
            }
            bind_shape(g, shape->meshes, pass);
            // The end is exclusive and also limited by the transforms: a batch from 3 to 6 with
            // five transforms draws instances 3 and 4.
            for (std::uint32_t i = batch.first_instance;
                 i < batch.end_instance && i < g.set.transforms.size(); ++i) {
                draw_instance(shape->meshes, pass, kind, i, g.set.transforms[i], view, pixel_scale,
                              detail);
            }
        }
    }
}

void draw_scene_blended(const Renderer& r, CommandEncoder& encoder, const TextureView& colour,
                        const TextureView& depth, const ViewportRect& vp, const RenderView& view,
                        float pixel_scale) {
    // The blended instances, each at its distance, among the sprites.
    std::vector<BlendItem> items;
    for (std::uint32_t s = 0; s < r.dynamics.sets.size(); ++s) {
        const DynamicGpuSet& g = r.dynamics.sets[s];
        if (!g.instance_buffer.valid()) {
            continue;
        }
        for (std::uint32_t b = 0; b < g.set.batches.size(); ++b) {
            const DynamicBatch& batch = g.set.batches[b];
            const DynamicShapeGpu* shape = shape_of(r, batch.shape_path);
            // Shapes with only opaque surfaces are left out, as they would add steps to the order
            // without drawing anything here.
            if (shape == nullptr || !has_blended(shape->meshes)) {
                continue;
            }
            for (std::uint32_t i = batch.first_instance;
                 i < batch.end_instance && i < g.set.positions.size(); ++i) {
                // An item keeps indices rather than pointers, so the sets must not change until
                // the draw loop below has used them.
                items.push_back({b, s, distance_to(g.set.positions[i], view.position), i});
            }
        }
    }
    const SpriteState& sprites = r.dynamics.sprites;
    // With nothing to blend, no render pass is opened at all.
    if (items.empty() && sprites.batches.empty()) {
        return;
    }
    sort_blend_items(items);
    // Kept in batch order, so the first and end of each sprite run can be used directly as batch
    // indices when drawing.
    std::vector<float> sprite_distances;
    for (const SpriteBatchRecord& b : sprites.batches) {
        sprite_distances.push_back(b.distance);
    }

    RenderPassColorAttachment target;
    target.view = colour;
    // Loading keeps the picture drawn so far, which the blended surfaces have to mix with;
    // clearing would lose it.
    target.load = LoadOp::load;
    RenderPass pass = encoder.begin_render_pass(
        {"blended", {target}, RenderPassDepthStencilAttachment{depth, std::nullopt, std::nullopt}});
    pass.set_viewport(static_cast<float>(vp.x), static_cast<float>(vp.y),
                      static_cast<float>(vp.width), static_cast<float>(vp.height), 0.0f, 1.0f);
    pass.set_scissor_rect(vp.x, vp.y, vp.width, vp.height);
    // Groups 0 and 3 are set once for the whole pass, while the other groups and the pipeline
    // change from step to step.
    pass.set_bind_group(0, r.globals_group);
    pass.set_bind_group(3, r.glass.none);
    const DetailSettings detail{r.settings.detail_adjust, r.settings.skip_render_dls};
    for (const BlendStep& step : blend_draw_order(items, sprite_distances)) {
        if (const auto* run = std::get_if<SpriteRun>(&step)) {
            draw_sprite_batches(sprites, pass, run->first, run->end);
            continue;
        }
        const BlendItem& item = std::get<BlendItem>(step);
        const DynamicGpuSet& g = r.dynamics.sets[item.set];
        // Not null here: items were made only from batches whose shape was found, and the renderer
        // is const throughout.
        const DynamicShapeGpu* shape = shape_of(r, g.set.batches[item.batch].shape_path);
        // Bound again for each item, since the step before may have been a sprite run or another
        // shape.
        bind_shape(g, shape->meshes, pass);
        // Within one instance the kinds are drawn in this fixed order; distance orders whole
        // instances, not their surfaces. The enum value picks the pipeline, so the pipeline array
        // must follow the order of SurfaceKind.
        for (SurfaceKind kind :
             {SurfaceKind::Blended, SurfaceKind::BlendedVariant, SurfaceKind::Additive}) {
            pass.set_pipeline(r.shapes.pipelines[static_cast<std::size_t>(kind)]);
            draw_instance(shape->meshes, pass, kind, item.instance, g.set.transforms[item.instance],
                          view, pixel_scale, detail);
        }
    }
    pass.end();
}

}  // namespace kr::render
