#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/angles.h"
#include "platform/step_math.h"
#include "render/dynamic_draw.h"
#include "render/glass_region.h"
#include "render/instance_draw.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/terrain_draw.h"
#include "render/world_passes.h"

namespace kr::render {
namespace {

using namespace gpu;

std::uint32_t saturate_u32(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 4294967295.0) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(v);
}

DepthTarget& cached_depth(const Device& device, std::vector<DepthTarget>& cache, const char* label,
                          std::uint32_t usage, std::uint32_t width, std::uint32_t height) {
    for (DepthTarget& t : cache) {
        if (t.width == width && t.height == height) {
            return t;
        }
    }
    TextureDescriptor d;
    d.label = label;
    d.size = {width, height, 1};
    d.format = kSceneDepthFormat;
    d.usage = usage;
    Texture texture = device.create_texture(d);
    TextureViewDescriptor depth_only;
    depth_only.aspect = TextureAspect::depth_only;
    DepthTarget entry{texture.create_view(), width, height, texture.create_view(depth_only)};
    if (cache.size() >= kDepthCacheSize) {
        cache.erase(cache.begin());
    }
    cache.push_back(entry);
    return cache.back();
}

DepthTarget& depth_target(Renderer& r, std::uint32_t width, std::uint32_t height) {
    return cached_depth(
        r.device, r.depth_cache, "depth",
        TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_SRC,
        width, height);
}

ScaledView& scaled_view(Renderer& r, std::uint32_t width, std::uint32_t height) {
    if (!r.scaled_view || r.scaled_view->width != width || r.scaled_view->height != height) {
        TextureDescriptor d;
        d.label = "scaled view";
        d.size = {width, height, 1};
        d.format = r.output_format;
        d.usage = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
        TextureView view = r.device.create_texture(d).create_view();
        BindGroup group =
            r.device.create_bind_group({"blit", r.blit_layout, {{0, view}, {1, r.blit_sampler}}});
        r.scaled_view = ScaledView{view, width, height, group};
    }
    return *r.scaled_view;
}

// The pending sprites sorted far to near into batches and written to the
// sprite vertex buffer; with a batch, the "sprite scene depth" group on the
// copy of the frame's depth that the sprites read for their soft edges,
// which is returned.
//
// They read a copy because the scene's depth is their pass's depth
// attachment. Reading an attachment is a feedback loop in GL even where
// nothing writes it, and a software rasteriser hands on all the work drawn
// so far, and waits for its older parts, each time the sprites bind it
// again: after every blended shape drawn among them. The blended pass never
// writes depth, so the copy holds what the attachment does.
std::optional<DepthTarget> prepare_frame_sprites(Renderer& r, const Queue& queue,
                                                 const RenderView& view,
                                                 const DepthTarget& scene_depth) {
    TextureCaches& caches = r.shared->textures;
    RegistryShapeHost host(caches, r.shared->lines);
    const Vec4& f = r.globals.cam_forward;
    prepare_sprites(r.sprites, r.device, queue, host, caches, r.pending_sprites,
                    {view.position[0], view.position[1], view.position[2]}, {f[0], f[1], f[2]});
    if (r.sprites.batches.empty()) {
        return std::nullopt;
    }
    const DepthTarget& read = cached_depth(r.device, r.sprite_depth_cache, "sprite depth",
                                           TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST,
                                           scene_depth.width, scene_depth.height);
    // The group stays while the copy it reads does.
    if (!r.sprites.depth_group || r.sprites.depth_view.impl_ != read.depth_only.impl_) {
        r.sprites.depth_group = r.device.create_bind_group(
            {"sprite scene depth", r.sprites.depth_layout, {{0, read.depth_only}}});
        r.sprites.depth_view = read.depth_only;
    }
    return read;
}

void copy_depth(CommandEncoder& encoder, const DepthTarget& from, const DepthTarget& to) {
    ImageCopyTexture source;
    source.texture = from.attachment.level0_texture();
    ImageCopyTexture destination;
    destination.texture = to.attachment.level0_texture();
    encoder.copy_texture_to_texture(source, destination, {from.width, from.height, 1});
}

void mark(Renderer& r, CommandEncoder& encoder, const char* label) {
    if (r.timer) {
        write_gpu_timestamp(*r.timer, encoder, label);
    }
}

}  // namespace

std::optional<ViewportRect> clamp_viewport(const std::optional<ViewportRect>& viewport,
                                           std::uint32_t width, std::uint32_t height) {
    ViewportRect v{0, 0, width, height};
    if (viewport) {
        v.x = std::min(viewport->x, width);
        v.y = std::min(viewport->y, height);
        v.width = std::min(viewport->width, width - v.x);
        v.height = std::min(viewport->height, height - v.y);
    }
    if (v.width == 0 || v.height == 0) {
        return std::nullopt;
    }
    return v;
}

bool render_scale_in_force(float scale) {
    return scale < 0.999f;
}

std::array<std::uint32_t, 2> scaled_size(std::uint32_t width, std::uint32_t height, float scale) {
    auto side = [scale](std::uint32_t v) {
        return std::max<std::uint32_t>(
            1, saturate_u32(std::round(static_cast<double>(v) * static_cast<double>(scale))));
    };
    return {side(width), side(height)};
}

namespace {

// Where one frame's scene is drawn. With the post stage the scene goes into
// its "hdr scene" and its composite applies the render scale; without, a
// scaled view takes the scaled scene and the depth comes from the cache.
struct FrameTargets {
    ViewportRect scene_vp;  // the viewport in the colour target's pixels
    TextureView colour_view;
    DepthTarget depth;
    bool scaled = false;        // the render scale is in force
    bool intermediate = false;  // the colour target is not the output
    bool covered = false;       // the scene fills the whole colour target
};

FrameTargets frame_targets(Renderer& r, const FrameOutput& output, const ViewportRect& vp) {
    FrameTargets t;
    t.scaled = render_scale_in_force(r.settings.render_scale);
    const auto size = t.scaled ? scaled_size(vp.width, vp.height, r.settings.render_scale)
                               : std::array<std::uint32_t, 2>{vp.width, vp.height};
    t.colour_view = output.view;
    t.scene_vp = vp;
    t.covered = vp == ViewportRect{0, 0, output.width, output.height};
    if (r.post) {
        post::create_post_targets(*r.post, r.device, size[0], size[1], kSceneDepthFormat,
                                  r.glass.layout, r.glass.sampler);
        const post::PostTargets& p = *r.post->targets;
        t.colour_view = p.hdr_scene_view;
        t.depth = DepthTarget{p.depth_view, p.width, p.height, p.depth_only_view};
        t.scene_vp = {0, 0, p.width, p.height};
        t.intermediate = true;
        t.covered = true;
    } else {
        std::array<std::uint32_t, 2> depth_size{output.width, output.height};
        if (t.scaled) {
            t.colour_view = scaled_view(r, size[0], size[1]).view;
            t.scene_vp = {0, 0, size[0], size[1]};
            t.intermediate = true;
            t.covered = true;
            depth_size = size;
        }
        t.depth = depth_target(r, depth_size[0], depth_size[1]);
    }
    return t;
}

// Static instances in the frame's view (its globals written), regrouped by
// detail level into the frame's draw list and the "static instances" buffer.
void regroup_static_instances(Renderer& r, const Queue& queue, const RenderView& view,
                              float pixel_scale, const DetailSettings& detail) {
    if (!r.draw_world) {
        return;
    }
    r.static_draws.clear();
    if (!r.static_set) {
        return;
    }
    StaticLodFrame lod = static_lod_pass(
        r.static_set->meshes.lod, r.static_set->meshes.draw_lists, r.static_set->instances,
        view.position, pixel_scale, detail,
        view.every_static ? std::nullopt : std::optional<Mat4>(r.globals.view_proj));
    r.static_draws = std::move(lod.draws);
    if (!lod.instances.empty()) {
        queue.write_buffer(r.static_set->instances_buffer, 0,
                           {reinterpret_cast<const std::uint8_t*>(lod.instances.data()),
                            lod.instances.size() * sizeof(ShapeInstance)});
    }
}

// The tangent of half the projection's own vertical field of view, for the
// culling and the post stage.
float tan_half_fov_y(const RenderView& view) {
    return platform::tan(std::clamp(view.fov, 1.0f, 179.0f) * game::kDegToRad * 0.5f);
}

// Fills the frame's part of the uniform (camera, time, lights, shadow
// settings), culls the terrain to the view and writes the uniform.
void write_frame_globals(Renderer& r, const Queue& queue, const RenderView& view,
                         const ViewportRect& vp, float seconds) {
    Globals& g = r.globals;
    const ViewCamera camera{view.position, view.yaw, view.pitch};
    const float aspect = static_cast<float>(vp.width) / static_cast<float>(vp.height);
    g.view_proj = view_projection(camera, aspect, r.near, r.far, view.fov);
    g.camera = {view.position[0], view.position[1], view.position[2], 1.0f};
    g.time = {seconds, 30.0f, frame_caster_count(r), std::max(r.near, 0.001f)};
    const CameraBasis basis = camera_basis(camera);
    g.cam_right = basis.right;
    g.cam_up = basis.up;
    g.cam_forward = basis.forward;
    const float tan_y = tan_half_fov_y(view);
    write_point_lights(g, r.point_lights);
    if (r.draw_world) {
        cull_terrain_to_view(
            r.terrain, frustum_corners(view.position, g.cam_right, g.cam_up, g.cam_forward,
                                       tan_y * aspect, tan_y, std::max(r.near, 0.001f), r.far));
        const DynamicSet& moving = r.dynamic_sets[0];
        choose_terrain_detail(r.terrain, view.position,
                              moving.has_casters
                                  ? std::span<const TerrainShadowSpan>(moving.terrain_spans)
                                  : std::span<const TerrainShadowSpan>());
        light_terrain_detail(r.terrain, g);
        if (!r.terrain.detail.empty()) {
            queue.write_buffer(r.terrain.mesh->detail_indices, 0,
                               {reinterpret_cast<const std::uint8_t*>(r.terrain.detail.data()),
                                r.terrain.detail.size() * sizeof(std::uint32_t)});
        }
    }
    g.extras = globals_extras(r.settings.graphics, r.post.has_value());
    const std::uint32_t shadows = std::min<std::uint32_t>(r.settings.graphics.shadows, 2);
    g.light_info[1] = static_cast<float>(64u << shadows);
    g.light_info[2] = static_cast<float>(shadows);
    g.light_info[3] = r.far;
    queue.write_buffer(r.globals_buffer, 0, globals_bytes(g));
}

// Glass refracts a copy of the opaque scene, which only the post stage's
// HDR target can give: the rectangle of the target to copy, or none.
std::optional<ViewportRect> frame_glass(const Renderer& r, const FrameTargets& t) {
    if (!r.post || !r.settings.graphics.glass_jar) {
        return std::nullopt;
    }
    return frame_glass_region(r, r.globals.view_proj, t.scene_vp.width, t.scene_vp.height);
}

// The earlier frames' GPU times reported, then the shadow atlas pass.
void record_frame_shadows(Renderer& r, const Device& device, CommandEncoder& encoder) {
    if (r.timer) {
        gpu_timing_report(*r.timer, device, encoder);
    }
    record_world_shadows(r, encoder);
    mark(r, encoder, "shadows");
}

// The scene pass's colour: cleared to the clear colour when the view owns
// the whole target, to transparent in an intermediate target, else kept.
RenderPassColorAttachment scene_colour(const Renderer& r, const RenderView& view,
                                       const FrameTargets& t) {
    RenderPassColorAttachment colour;
    colour.view = t.colour_view;
    if (view.clear && t.covered) {
        colour.load = LoadOp::clear;
        colour.clear_value = {r.clear_color[0], r.clear_color[1], r.clear_color[2],
                              r.clear_color[3]};
    } else if (t.intermediate) {
        colour.load = LoadOp::clear;
        colour.clear_value = {0.0, 0.0, 0.0, 0.0};
    } else {
        colour.load = LoadOp::load;
    }
    return colour;
}

// Whether the scene pass starts from the fog colour, opaque, over its whole
// target: the colour the sky has below the horizon.
bool cleared_to_fog(const Renderer& r, const RenderPassColorAttachment& colour) {
    const Vec4& fog = r.globals.fog_color;
    const gpu::Color& c = colour.clear_value;
    return colour.load == LoadOp::clear && c.r == static_cast<double>(fog[0]) &&
           c.g == static_cast<double>(fog[1]) && c.b == static_cast<double>(fog[2]) && c.a == 1.0;
}

// What both scene passes draw with.
struct ScenePassInputs {
    const FrameTargets& targets;
    StaticDrawContext statics;
    DynamicDrawContext dynamics;
};

// Both scene passes draw into the scene viewport with the globals and no
// glass backdrop.
RenderPass begin_scene_pass(const Renderer& r, CommandEncoder& encoder, const char* label,
                            const RenderPassColorAttachment& target,
                            const RenderPassDepthStencilAttachment& depth_attachment,
                            const ViewportRect& scene_vp) {
    RenderPass pass = encoder.begin_render_pass({label, {target}, depth_attachment});
    pass.set_viewport(static_cast<float>(scene_vp.x), static_cast<float>(scene_vp.y),
                      static_cast<float>(scene_vp.width), static_cast<float>(scene_vp.height), 0.0f,
                      1.0f);
    pass.set_scissor_rect(scene_vp.x, scene_vp.y, scene_vp.width, scene_vp.height);
    pass.set_bind_group(0, r.globals_group);
    pass.set_bind_group(3, r.glass.none);
    return pass;
}

// The opaque scene: the viewport clear, the terrain, the moving opaque
// shapes, the static opaque shapes and the rest of the world; without a
// blended pass, the blended surfaces too.
void record_scene_pass(Renderer& r, CommandEncoder& encoder, const RenderView& view,
                       const ScenePassInputs& in, bool blended_pass) {
    const FrameTargets& t = in.targets;
    const RenderPassColorAttachment colour = scene_colour(r, view, t);
    RenderPass pass =
        begin_scene_pass(r, encoder, "scene", colour,
                         RenderPassDepthStencilAttachment{t.depth.attachment, DepthOperations{},
                                                          StencilOperations{}},
                         t.scene_vp);
    if (view.clear && !t.covered) {
        pass.set_pipeline(r.viewport_clear);
        pass.draw(3, 1);
    }
    // The ground first, handed on at once: a rasteriser on the CPU shades it
    // on its threads while the drawing thread works through the tanks'
    // vertices. The tanks cover little of the screen, so the ground shaded
    // under them costs less than that overlap gains.
    draw_world_terrain(r, pass);
    pass.flush();
    // Then the nearest first, so that hidden pixels fail the depth test
    // before they are shaded: the moving instances (the tanks close around
    // the camera), then the static shapes, which the ground's hills hide.
    draw_dynamic_opaque(in.dynamics, pass);
    draw_static_kind(r.shapes, in.statics, pass, SurfaceKind::Opaque);
    // No hand-on here: the sky after them is a few draws, and what comes
    // next (the depth's copy for the sprites, the post stage or the end of
    // the frame) hands everything on anyway, while each hand-on more makes
    // such a rasteriser's threads meet once more.
    draw_world_colour(r, pass, !cleared_to_fog(r, colour));
    // No sprites: the blended surfaces go in this pass.
    if (!blended_pass) {
        draw_blended(r.shapes, in.statics, pass);
        draw_dynamic_blended(in.dynamics, pass);
    }
}

// The sprites read the scene's depth, so they and the blended surfaces they
// sort among get a pass of their own with read-only depth; glass first
// copies the opaque scene behind it.
void record_blended_pass(Renderer& r, CommandEncoder& encoder, const ScenePassInputs& in,
                         const std::optional<ViewportRect>& glass) {
    BindGroup backdrop = r.glass.none;
    if (glass) {
        if (post::copy_glass_behind(*r.post, encoder, glass->x, glass->y, glass->width,
                                    glass->height)) {
            mark(r, encoder, "glass copy");
        }
        if (r.post->targets->glass_behind_group) {
            backdrop = *r.post->targets->glass_behind_group;
        }
    }
    RenderPassColorAttachment target;
    target.view = in.targets.colour_view;
    target.load = LoadOp::load;
    RenderPass pass = begin_scene_pass(
        r, encoder, "scene (blended)", target,
        RenderPassDepthStencilAttachment{in.targets.depth.attachment, std::nullopt, std::nullopt},
        in.targets.scene_vp);
    pass.set_bind_group(3, backdrop);
    draw_blended(r.shapes, in.statics, pass);
    draw_dynamic_blended(in.dynamics, pass);
    pass.end();
    mark(r, encoder, "blended");
}

// The post stage's passes from the HDR scene to the output's viewport.
void record_post(Renderer& r, const FrameOutput& output, CommandEncoder& encoder,
                 const RenderView& view, const ViewportRect& vp) {
    const Globals& g = r.globals;
    const float tan_y = tan_half_fov_y(view);
    post::PostOutput out{
        output.view, vp.x,
        vp.y,        vp.width,
        vp.height,   view.clear ? post::CompositeMode::replace : post::CompositeMode::blend};
    post::PostView pv;
    pv.fog_volumes = {g.fog_volumes[0], g.fog_volumes[1], g.fog_volumes[2]};
    pv.near = r.near;
    pv.far = r.far;
    pv.tan_half_fov_x = tan_y * static_cast<float>(vp.width) / static_cast<float>(vp.height);
    pv.tan_half_fov_y = tan_y;
    pv.visible_distance = g.params[1];
    pv.fog_distance = g.params[0];
    pv.camera_z = view.position[2];
    pv.view_axes_z = {g.cam_right[2], g.cam_up[2], -g.cam_forward[2]};
    post::run_post(*r.post, output.queue, encoder, out, pv,
                   [&r](CommandEncoder& e, const std::string& label) {
                       if (r.timer) {
                           write_gpu_timestamp(*r.timer, e, label);
                       }
                   });
}

// The scaled view stretched over the output's viewport, replacing it when
// the view clears and blending over it otherwise.
void record_upscale(Renderer& r, const FrameOutput& output, CommandEncoder& encoder,
                    const RenderView& view, const ViewportRect& vp) {
    RenderPassColorAttachment out;
    out.view = output.view;
    out.load = LoadOp::load;
    RenderPass pass = encoder.begin_render_pass({"upscale", {out}, std::nullopt});
    pass.set_viewport(static_cast<float>(vp.x), static_cast<float>(vp.y),
                      static_cast<float>(vp.width), static_cast<float>(vp.height), 0.0f, 1.0f);
    pass.set_scissor_rect(vp.x, vp.y, vp.width, vp.height);
    pass.set_pipeline(r.blit[view.clear ? 0 : 1]);
    pass.set_bind_group(0, r.scaled_view->blit_group);
    pass.draw(3, 1);
    pass.end();
    mark(r, encoder, "upscale");
}

// Resolves the frame's timestamps, submits the encoder and maps the
// timestamps for a later frame to read.
void submit_frame(Renderer& r, const Queue& queue, CommandEncoder& encoder) {
    if (r.timer) {
        resolve_frame_timestamps(*r.timer, encoder);
    }
    queue.submit(encoder.finish());
    if (r.timer) {
        map_frame_timestamps(*r.timer);
    }
}

}  // namespace

bool render_frame(Renderer& r, const FrameOutput& output, const RenderView& view, float seconds) {
    if (output.width == 0 || output.height == 0) {
        return false;
    }
    const auto clipped = clamp_viewport(view.viewport, output.width, output.height);
    if (!clipped) {
        return false;
    }
    const ViewportRect vp = *clipped;
    const FrameTargets targets = frame_targets(r, output, vp);

    const float pixel_scale =
        lod_pixel_scale(static_cast<float>(vp.width), static_cast<float>(vp.height), view.fov);
    const DetailSettings detail{r.settings.detail_adjust, r.settings.skip_render_dls};
    write_frame_globals(r, output.queue, view, vp, seconds);
    regroup_static_instances(r, output.queue, view, pixel_scale, detail);
    const std::optional<DepthTarget> sprite_depth =
        prepare_frame_sprites(r, output.queue, view, targets.depth);
    const std::optional<ViewportRect> glass = frame_glass(r, targets);
    const bool blended_pass = !r.sprites.batches.empty() || glass.has_value();

    CommandEncoder encoder = output.device.create_command_encoder();
    record_frame_shadows(r, output.device, encoder);

    const ScenePassInputs scene{targets,
                                {r.poses.default_group, r.static_set ? &*r.static_set : nullptr,
                                 r.static_draws, r.draw_world},
                                {r, view.position, pixel_scale, detail}};
    record_scene_pass(r, encoder, view, scene, blended_pass);
    mark(r, encoder, "scene");
    if (sprite_depth) {
        copy_depth(encoder, targets.depth, *sprite_depth);
    }
    if (blended_pass) {
        record_blended_pass(r, encoder, scene, glass);
    }

    if (r.post) {
        record_post(r, output, encoder, view, vp);
    } else if (targets.scaled) {
        record_upscale(r, output, encoder, view, vp);
    }
    submit_frame(r, output.queue, encoder);
    return true;
}

bool render_view(Renderer& renderer, const FrameOutput& output, const ViewCamera& camera,
                 float seconds) {
    RenderView view;
    view.position = camera.position;
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    view.fov = 60.0f;
    view.clear = true;
    return render_frame(renderer, output, view, seconds);
}

std::uint32_t warm_up_side(std::uint32_t window_side) {
    const bool power_of_two = window_side != 0 && (window_side & (window_side - 1)) == 0;
    return power_of_two ? 16 : 24;
}

bool render_warm_up_frame(Renderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                          gpu::TextureFormat format, std::uint32_t window_width,
                          std::uint32_t window_height, const RenderView& view,
                          std::size_t new_states) {
    gpu::TextureDescriptor d;
    d.label = "warm-up target";
    d.size = {warm_up_side(window_width), warm_up_side(window_height), 1};
    d.format = format;
    d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::TEXTURE_BINDING;
    const gpu::Texture target = device.create_texture(d);
    RenderView every = view;
    every.every_static = true;
    device.begin_warm_up(new_states);
    (void)render_frame(renderer, {device, queue, target.create_view(), d.size.width, d.size.height},
                       every, 0.0f);
    return device.end_warm_up();
}

}  // namespace kr::render
