#include "render/frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/angles.h"
#include "render/dynamic_draw.h"
#include "render/glass_region.h"
#include "render/instance_draw.h"
#include "render/registry_shape_host.h"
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

DepthTarget& depth_target(Renderer& r, std::uint32_t width, std::uint32_t height) {
    for (DepthTarget& t : r.depth_cache) {
        if (t.width == width && t.height == height) {
            return t;
        }
    }
    TextureDescriptor d;
    d.label = "depth";
    d.size = {width, height, 1};
    d.format = kSceneDepthFormat;
    d.usage = TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING;
    Texture texture = r.device.create_texture(d);
    TextureViewDescriptor depth_only;
    depth_only.aspect = TextureAspect::depth_only;
    DepthTarget entry{texture.create_view(), width, height, texture.create_view(depth_only)};
    if (r.depth_cache.size() >= kDepthCacheSize) {
        r.depth_cache.erase(r.depth_cache.begin());
    }
    r.depth_cache.push_back(entry);
    return r.depth_cache.back();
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
// frame's depth, which the sprites read for their soft edges.
void prepare_frame_sprites(Renderer& r, const Queue& queue, const RenderView& view,
                           const TextureView& depth_only) {
    RegistryShapeHost host;
    const Vec4& f = r.globals.cam_forward;
    prepare_sprites(r.sprites, r.device, queue, host, r.pending_sprites,
                    {view.position[0], view.position[1], view.position[2]}, {f[0], f[1], f[2]});
    if (!r.sprites.batches.empty()) {
        r.sprites.depth_group = r.device.create_bind_group(
            {"sprite scene depth", r.sprites.depth_layout, {{0, depth_only}}});
    }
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

bool render_frame(Renderer& r, const FrameOutput& output, const RenderView& view, float seconds) {
    if (output.width == 0 || output.height == 0) {
        return false;
    }
    const auto clipped = clamp_viewport(view.viewport, output.width, output.height);
    if (!clipped) {
        return false;
    }
    const ViewportRect vp = *clipped;

    // Targets. With the post stage the scene goes into its "hdr scene" and
    // its composite applies the render scale; without, a scaled view takes
    // the scaled scene and the depth comes from the cache.
    const bool scaled = render_scale_in_force(r.settings.render_scale);
    const auto size = scaled ? scaled_size(vp.width, vp.height, r.settings.render_scale)
                             : std::array<std::uint32_t, 2>{vp.width, vp.height};
    TextureView colour_view = output.view;
    ViewportRect scene_vp = vp;
    bool intermediate = false;
    bool covered = vp == ViewportRect{0, 0, output.width, output.height};
    DepthTarget depth;
    if (r.post) {
        post::create_post_targets(*r.post, r.device, size[0], size[1], kSceneDepthFormat,
                                  r.glass.layout, r.glass.sampler);
        const post::PostTargets& t = *r.post->targets;
        colour_view = t.hdr_scene_view;
        depth = DepthTarget{t.depth_view, t.width, t.height, t.depth_only_view};
        scene_vp = {0, 0, t.width, t.height};
        intermediate = true;
        covered = true;
    } else {
        std::array<std::uint32_t, 2> depth_size{output.width, output.height};
        if (scaled) {
            colour_view = scaled_view(r, size[0], size[1]).view;
            scene_vp = {0, 0, size[0], size[1]};
            intermediate = true;
            covered = true;
            depth_size = size;
        }
        depth = depth_target(r, depth_size[0], depth_size[1]);
    }

    const float pixel_scale =
        lod_pixel_scale(static_cast<float>(vp.width), static_cast<float>(vp.height), view.fov);
    const ViewCamera camera{view.position, view.yaw, view.pitch};
    const DetailSettings detail{r.settings.detail_adjust, r.settings.skip_render_dls};

    // Static instances, regrouped by detail level.
    if (r.draw_world) {
        r.static_draws.clear();
        if (r.static_set) {
            StaticLodFrame lod =
                static_lod_pass(r.static_set->meshes.lod, r.static_set->meshes.draw_lists,
                                r.static_set->instances, view.position, pixel_scale, detail);
            r.static_draws = std::move(lod.draws);
            if (!lod.instances.empty()) {
                output.queue.write_buffer(
                    r.static_set->instances_buffer, 0,
                    {reinterpret_cast<const std::uint8_t*>(lod.instances.data()),
                     lod.instances.size() * sizeof(ShapeInstance)});
            }
        }
    }

    // The uniform.
    Globals& g = r.globals;
    const float aspect = static_cast<float>(vp.width) / static_cast<float>(vp.height);
    g.view_proj = view_projection(camera, aspect, r.near, r.far, view.fov);
    g.camera = {view.position[0], view.position[1], view.position[2], 1.0f};
    g.time = {seconds, 30.0f, frame_caster_count(r), std::max(r.near, 0.001f)};
    const CameraBasis basis = camera_basis(camera);
    g.cam_right = basis.right;
    g.cam_up = basis.up;
    g.cam_forward = basis.forward;
    // The projection's own field of view, for the culling and the post stage.
    const float tan_y = std::tan(std::clamp(view.fov, 1.0f, 179.0f) * game::kDegToRad * 0.5f);
    if (r.draw_world) {
        cull_terrain_to_view(
            r.terrain, frustum_corners(view.position, g.cam_right, g.cam_up, g.cam_forward,
                                       tan_y * aspect, tan_y, std::max(r.near, 0.001f), r.far));
    }
    g.extras = globals_extras(r.settings.graphics, r.post.has_value());
    const std::uint32_t shadows = std::min<std::uint32_t>(r.settings.graphics.shadows, 2);
    write_point_lights(g, r.point_lights);
    g.light_info[1] = static_cast<float>(64u << shadows);
    g.light_info[2] = static_cast<float>(shadows);
    g.light_info[3] = r.far;
    output.queue.write_buffer(r.globals_buffer, 0, globals_bytes(g));
    prepare_frame_sprites(r, output.queue, view, depth.depth_only);
    // Glass refracts a copy of the opaque scene, which only the post
    // stage's HDR target can give.
    std::optional<ViewportRect> glass;
    if (r.post && r.settings.graphics.glass_jar) {
        glass = frame_glass_region(r, g.view_proj, scene_vp.width, scene_vp.height);
    }
    const bool blended_pass = !r.sprites.batches.empty() || glass.has_value();

    RenderPassColorAttachment colour;
    colour.view = colour_view;
    if (view.clear && covered) {
        colour.load = LoadOp::clear;
        colour.clear_value = {r.clear_color[0], r.clear_color[1], r.clear_color[2],
                              r.clear_color[3]};
    } else if (intermediate) {
        colour.load = LoadOp::clear;
        colour.clear_value = {0.0, 0.0, 0.0, 0.0};
    } else {
        colour.load = LoadOp::load;
    }

    CommandEncoder encoder = output.device.create_command_encoder();
    if (r.timer) {
        gpu_timing_report(*r.timer, output.device, encoder);
    }
    record_world_shadows(r, encoder);
    mark(r, encoder, "shadows");

    // Both scene passes draw into the scene viewport with the globals and no
    // glass backdrop.
    const auto begin_scene_pass = [&](const char* label, const RenderPassColorAttachment& target,
                                      const RenderPassDepthStencilAttachment& depth_attachment) {
        RenderPass pass = encoder.begin_render_pass({label, {target}, depth_attachment});
        pass.set_viewport(static_cast<float>(scene_vp.x), static_cast<float>(scene_vp.y),
                          static_cast<float>(scene_vp.width), static_cast<float>(scene_vp.height),
                          0.0f, 1.0f);
        pass.set_scissor_rect(scene_vp.x, scene_vp.y, scene_vp.width, scene_vp.height);
        pass.set_bind_group(0, r.globals_group);
        pass.set_bind_group(3, r.glass.none);
        return pass;
    };
    const StaticDrawContext statics{r.poses.default_group, r.static_set ? &*r.static_set : nullptr,
                                    r.static_draws, r.draw_world};
    const DynamicDrawContext dynamics{r, view.position, pixel_scale, detail};
    {
        RenderPass pass =
            begin_scene_pass("scene", colour,
                             RenderPassDepthStencilAttachment{depth.attachment, DepthOperations{},
                                                              StencilOperations{}});
        if (view.clear && !covered) {
            pass.set_pipeline(r.viewport_clear);
            pass.draw(3, 1);
        }
        draw_world_depth(r, pass);
        pass.set_pipeline(r.shapes.pipelines[0]);
        draw_static_kind(statics, pass, SurfaceKind::Opaque);
        draw_dynamic_opaque(dynamics, pass);
        draw_world_colour(r, pass);
        // No sprites: the blended surfaces go in this pass.
        if (!blended_pass) {
            draw_blended(r.shapes, statics, pass);
            draw_dynamic_blended(dynamics, pass);
        }
    }
    mark(r, encoder, "scene");

    // The sprites read the scene's depth, so they and the blended surfaces
    // they sort among get a pass of their own with read-only depth.
    if (blended_pass) {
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
        target.view = colour_view;
        target.load = LoadOp::load;
        RenderPass pass = begin_scene_pass(
            "scene (blended)", target,
            RenderPassDepthStencilAttachment{depth.attachment, std::nullopt, std::nullopt});
        pass.set_bind_group(3, backdrop);
        draw_blended(r.shapes, statics, pass);
        draw_dynamic_blended(dynamics, pass);
        pass.end();
        mark(r, encoder, "blended");
    }

    if (r.post) {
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
    } else if (scaled) {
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

    if (r.timer) {
        resolve_frame_timestamps(*r.timer, encoder);
    }
    output.queue.submit(encoder.finish());
    if (r.timer) {
        map_frame_timestamps(*r.timer);
    }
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

}  // namespace kr::render
