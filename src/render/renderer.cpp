/*
 * Builds a complete Renderer from a scene and its settings, and holds the few setters that change
 * one afterwards. Creation runs in dependency order: shaders and the scene format, then layouts
 * and pipelines, then the terrain textures and the bind group that joins them, then the static
 * shapes, and last the scene constants. Mip tails are built on workers meanwhile and meet this
 * thread again just before the static upload. The constants are left in the renderer's `globals`
 * member for the frame code to complete.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "render/loadstats/load_stats.h"
#include "render/render_shared.h"
#include "render/shader_module.h"
#include "render/textures/parallel_map.h"
#include "render/textures/texture_arrays.h"
#include "render/world_passes.h"

namespace kr::render {
namespace {

using namespace gpu;

// The texture detail sets the lowest mip that may be sampled: at 2 sampling starts at mip 2, a
// quarter of the full width and height. The limit of 8 holds even if the caller passes more.
// Repeating in u and v lets textures tile over the ground.
Sampler terrain_sampler(const Device& device, const RenderSettings& settings,
                        std::uint16_t anisotropy) {
    SamplerDescriptor d;
    d.address_mode_u = AddressMode::repeat;
    d.address_mode_v = AddressMode::repeat;
    d.mag_filter = FilterMode::linear;
    d.min_filter = FilterMode::linear;
    d.mipmap_filter = FilterMode::linear;
    d.lod_min_clamp = static_cast<float>(std::min<std::uint32_t>(settings.tex_detail, 8));
    d.lod_max_clamp = 32.0f;
    d.anisotropy_clamp = anisotropy;
    return device.create_sampler(d);
}

// The binding numbers here must agree with the entries of globals_group in create_renderer and
// with the shaders. Only the two buffers, 0 and 7, are visible to the vertex stage as well. The
// shape and sprite pipelines are made with this same layout, so a change here reaches them too.
BindGroupLayout create_globals_layout(const Device& device) {
    const std::uint32_t both = ShaderStage::VERTEX | ShaderStage::FRAGMENT;
    const std::uint32_t fragment = ShaderStage::FRAGMENT;
    const TextureBindingLayout flat{};
    const TextureBindingLayout array{TextureSampleType::float_filterable,
                                     TextureViewDimension::d2_array};
    return device.create_bind_group_layout(
        {"",
         {{0, both, BufferBindingLayout{}},
          {1, fragment, flat},
          {2, fragment, flat},
          {3, fragment, array},
          {4, fragment, SamplerBindingLayout{}},
          {5, fragment, flat},
          {6, fragment, flat},
          {7, both, BufferBindingLayout{BufferBindingType::read_only_storage}},
          {8, fragment, flat},
          {9, fragment, array},
          {10, fragment, SamplerBindingLayout{}},
          {11, fragment, flat}}});
}

// The blit pipelines draw the scaled view over the output: 0 replaces,
// 1 blends with premultiplied alpha.
Result<std::array<RenderPipeline, 2>> create_blit_pipelines(const Device& device,
                                                            const ShaderModule& module,
                                                            const BindGroupLayout& layout,
                                                            TextureFormat format) {
    PipelineLayout pipeline_layout = device.create_pipeline_layout({"blit", {layout}});
    std::array<RenderPipeline, 2> out;
    for (std::size_t k = 0; k < 2; ++k) {
        RenderPipelineDescriptor d;
        d.label = "blit";
        d.layout = pipeline_layout;
        d.vertex = {module, "vs_blit", {}};
        ColorTargetState target;
        target.format = format;
        if (k == 1) {
            // The source is added as it is and the target is scaled by one minus the source alpha:
            // 0.3 at alpha 0.5 over 0.8 gives 0.3 + 0.8 * 0.5 = 0.7. Colour that was not already
            // multiplied by its alpha would come out too bright.
            const BlendComponent premultiplied{BlendFactor::one, BlendFactor::one_minus_src_alpha,
                                               BlendOperation::add};
            target.blend = BlendState{premultiplied, premultiplied};
        }
        d.fragment = FragmentState{module, "fs_blit", {target}};
        KR_TRY(pipeline, device.create_render_pipeline(d));
        out[k] = *pipeline;
    }
    return out;
}

}  // namespace

// Any pipeline that fails to build ends the creation with its error, so the caller gets either a
// whole renderer or none. `shared` is kept by pointer in the result and must outlive it.
Result<Renderer> create_renderer(const Device& device, const Queue& queue,
                                 TextureFormat output_format, const RendererScene& scene,
                                 const RenderSettings& settings, RenderShared& shared,
                                 const platform::EnvLookup& env) {
    LoadStats& stats = shared.load_stats;
    const Stopwatch total("renderer: total", stats);
    Renderer r;
    r.shared = &shared;
    r.device = device;
    r.output_format = output_format;
    r.settings = settings;
    // The static shapes' mip tails are built on workers while the pipelines
    // and the terrain's textures are made; their upload below finds them.
    ConcurrentJob static_tails([&scene, &shared] {
        // The job reads `scene` and `shared` by reference on other threads, so the scene must not
        // be changed while it runs. It leaves its tails in shared.textures, the same caches the
        // upload is given.
        mip_tails(scene.static_shapes.textures, LayerFormat::rgba8unorm_srgb, shared.textures);
    });
    const ShaderModule scene_module = create_renderer_shader(device, ShaderBindings::scene);
    // The defines depend on the settings and on the number of fog volumes, so a change in either
    // that alters them needs new shape pipelines.
    const ShaderModule shape_module = create_renderer_shader(
        device, ShaderBindings::shapes, shape_shader_defines(settings, scene.fog_volumes.size()));
    const ShaderModule blit_module = create_renderer_shader(device, ShaderBindings::blit);
    // With the post stage the scene is drawn in linear HDR for its passes to
    // read; without, straight into the output's own format.
    const bool post_stage = wants_post_stage(settings.graphics);
    // Settled before any pipeline is made, because the shape, clear and sprite pipelines are built
    // for this format. The blit pipelines and the post stage take the output format instead.
    r.scene_format = post_stage ? post::post_hdr_format(device.features()) : output_format;

    r.globals_buffer = device.create_buffer(
        {"globals", sizeof(Globals), BufferUsage::UNIFORM | BufferUsage::COPY_DST});
    r.globals_layout = create_globals_layout(device);
    r.shared_layout = device.create_pipeline_layout({"", {r.globals_layout}});

    // The shape pipelines need no texture: their shaders compile here on
    // this thread while the workers build the static shapes' mip tails.
    r.glass = post::create_glass_behind_texture(device, queue);
    r.poses = create_pose_layout(device);
    auto shapes =
        create_shape_pipelines({device, shape_module, r.globals_layout, settings, r.scene_format},
                               r.poses.layout, r.glass.layout);
    if (!shapes.ok()) {
        return err(shapes.error());
    }
    r.shapes = std::move(*shapes);

    TerrainTextures ground = [&] {
        const Stopwatch watch("renderer: terrain textures + mips", stats);
        return create_terrain_textures(device, queue, scene.world, settings, shared.textures);
    }();
    // Capped at three like the copy into g.fog_volumes below, so five volumes count as 3 bands and
    // no band lacks its data.
    ground.counts.fog_bands =
        static_cast<std::uint32_t>(std::min<std::size_t>(scene.fog_volumes.size(), 3));
    // 0 becomes 1 and 32 becomes 16.
    const std::uint16_t anisotropy = std::clamp<std::uint16_t>(settings.anisotropy, 1, 16);
    r.samp = terrain_sampler(device, settings, anisotropy);
    // Normal maps share the mip limit of the colour textures but are sampled without anisotropy,
    // whatever the setting.
    r.normal_samp = terrain_sampler(device, settings, 1);
    // Made before the globals group, which binds both the caster buffer and the atlas.
    r.shadow = create_shadow_resources(device, settings);
    r.shadow_casters = r.shadow.casters;
    r.shadow_atlas = r.shadow.atlas;

    // Every binding of the layout needs a resource even when nothing of the world is drawn. That
    // is why the terrain textures are created above with a null `scene.world` too.
    r.globals_group = device.create_bind_group({"",
                                                r.globals_layout,
                                                {{0, BufferBinding{r.globals_buffer, 0, {}}},
                                                 {1, ground.alpha_lo},
                                                 {2, ground.alpha_hi},
                                                 {3, ground.materials},
                                                 {4, r.samp},
                                                 {5, ground.lightmap},
                                                 {6, ground.detail},
                                                 {7, BufferBinding{r.shadow_casters, 0, {}}},
                                                 {8, r.shadow_atlas},
                                                 {9, ground.terrain_normals},
                                                 {10, r.normal_samp},
                                                 {11, ground.macro}}});

    // It receives a half-built renderer: the static set, the post stage, the timer, the blit and
    // the sprites are still empty at this point.
    KR_CHECK(create_world_passes(r, queue, scene.world, ground.counts));

    // Must come before the upload, which would otherwise look for tails the workers have not
    // finished.
    static_tails.wait();
    if (!scene.static_shapes.draws.empty()) {
        // The label is put together only when load statistics are on, which spares the string work
        // otherwise.
        const Stopwatch watch = Stopwatch::with_label(
            load_stats_enabled(stats)
                ? std::optional<std::string>("renderer: static shapes upload (" +
                                             std::to_string(scene.static_shapes.textures.size()) +
                                             " layers)")
                : std::nullopt,
            stats);
        StaticSet set;
        set.meshes =
            build_static_meshes(device, queue, r.shapes, scene.static_shapes, shared.textures);
        // Copied out of the scene, since the detail-level pass goes on regrouping these records
        // after the scene may be gone.
        set.instances = scene.static_shapes.instances;
        set.instances_buffer = device.create_buffer_init(
            "static instances", BufferUsage::VERTEX | BufferUsage::COPY_DST,
            {reinterpret_cast<const std::uint8_t*>(set.instances.data()),
             std::max<std::size_t>(set.instances.size(), 1) * sizeof(ShapeInstance)});
        r.static_set = std::move(set);
    }

    {
        RenderPipelineDescriptor d;
        d.label = "viewport clear";
        d.layout = r.shared_layout;
        d.vertex = {scene_module, "vs_clear", {}};
        // The clear passes whatever depth is stored and writes none, so it changes colour alone.
        // The format is named because the pipeline must match the depth attachment of the scene
        // pass.
        d.depth_stencil = DepthStencilState{kSceneDepthFormat, false, CompareFunction::always};
        ColorTargetState target;
        target.format = r.scene_format;
        d.fragment = FragmentState{scene_module, "fs_clear", {target}};
        KR_TRY(pipeline, device.create_render_pipeline(d));
        r.viewport_clear = *pipeline;
    }

    // Without the stage `r.post` stays empty, in step with scene_format above: both follow the
    // same flag.
    if (post_stage) {
        KR_TRY(stage, post::create_post_pipelines(device, queue, output_format, settings.graphics));
        r.post = std::move(*stage);
    }
    // The renderer has no log of its own yet: its users so far are tools.
    r.timer = create_gpu_timer(device, queue, standard_error_lines(), env);

    r.blit_layout =
        device.create_bind_group_layout({"blit",
                                         {{0, ShaderStage::FRAGMENT, TextureBindingLayout{}},
                                          {1, ShaderStage::FRAGMENT, SamplerBindingLayout{}}}});
    {
        SamplerDescriptor s;
        // The view is drawn at a size other than the output's, so its texels are interpolated
        // rather than repeated in blocks.
        s.mag_filter = FilterMode::linear;
        s.min_filter = FilterMode::linear;
        r.blit_sampler = device.create_sampler(s);
    }
    KR_TRY(blit, create_blit_pipelines(device, blit_module, r.blit_layout, output_format));
    r.blit = *blit;
    auto sprites =
        create_sprite_pipeline(device, create_renderer_shader(device, ShaderBindings::sprites),
                               r.globals_layout, r.scene_format, kSceneDepthFormat);
    if (!sprites.ok()) {
        return err(sprites.error());
    }
    r.sprites = std::move(*sprites);

    // Scene constants.
    Globals& g = r.globals;
    {
        const auto& s = scene.toward_sun;
        const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Dividing by the length makes {3, 0, 4} into (0.6, 0, 0.8). A zero vector would divide by
        // zero, so the sun then stands straight up.
        g.sun_dir = len > 0.0f ? Vec4{s[0] / len, s[1] / len, s[2] / len, 0.0f}
                               : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    }
    // The fourth components of the scene's sun and ambient colours are ignored and set to 1.
    g.sun_color = {scene.sun_color[0], scene.sun_color[1], scene.sun_color[2], 1.0f};
    g.ambient = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.0f};
    g.fog_color = linear_fog_color(scene.fog_color);
    g.params = {scene.fog_distance, scene.visible_distance, 0.0f, 32.0f};
    if (scene.world != nullptr) {
        write_terrain_globals(g, *scene.world);
    }
    // Volumes after the third are dropped; with fewer, the remaining slots keep their defaults.
    for (std::size_t k = 0; k < std::min<std::size_t>(scene.fog_volumes.size(), 3); ++k) {
        g.fog_volumes[k] = scene.fog_volumes[k];
    }
    // Taken from the converted fog colour, not the mission's own, so that empty background matches
    // geometry lost in the fog.
    r.clear_color = {g.fog_color[0], g.fog_color[1], g.fog_color[2], 1.0};
    r.near = 0.5f;
    r.far = scene_far(scene.visible_distance);
    r.draw_world = true;
    // set_point_lights keeps at most this many, so refilling the list each frame needs no new
    // allocation.
    r.point_lights.reserve(kMaxPointLights);
    return r;
}

// Runs the full creation over an empty scene, so every pipeline and binding exists as in a normal
// renderer. `draw_world` is cleared only afterwards, because create_renderer sets it to true.
Result<Renderer> create_object_view_renderer(const Device& device, const Queue& queue,
                                             TextureFormat output_format, RenderShared& shared) {
    RenderSettings settings;
    settings.graphics.normal_strength = 0.4f;
    // Full light, no sun, and fog that never reaches anything in view.
    RendererScene empty;
    empty.visible_distance = 1.0e6f;
    empty.fog_distance = 1.0e6f;
    KR_TRY(renderer, create_renderer(device, queue, output_format, empty, settings, shared));
    renderer->draw_world = false;
    return renderer;
}

// Replaces the earlier lights rather than adding to them: 20 lights leave the first 16, and an
// empty span leaves none.
void set_point_lights(Renderer& renderer, std::span<const PointLight> lights) {
    const std::size_t n = std::min(lights.size(), kMaxPointLights);
    renderer.point_lights.assign(lights.begin(), lights.begin() + static_cast<std::ptrdiff_t>(n));
}

void set_render_scale(Renderer& renderer, float scale) {
    // The finite test comes first because a NaN would pass through the clamp unchanged. 0.1
    // becomes 0.25 and 3 becomes 1, while either infinity gives 1.
    renderer.settings.render_scale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

}  // namespace kr::render
