/*
 * Turns a scene's sky into GPU objects once, then draws it from them. create_sky_pipeline packs
 * the faces and the sprites into two array textures, puts both in one bind group with a sampler
 * and a uniform buffer, and builds a pipeline for the box and one for the sprites over it.
 * draw_sky uses that group for both, after the caller has bound the globals as group 0. The vertex
 * counts worked out at creation decide how much of the box is drawn.
 */
#include "render/sky_draw.h"

#include <algorithm>
#include <vector>

#include "render/globals.h"
#include "render/scene/scene_sky.h"
#include "render/scene/sky_upload.h"
#include "render/shape_gpu_meshes.h"
#include "render/shape_pipelines.h"
#include "render/textures/texture_arrays.h"

namespace kr::render {

using namespace gpu;

// An empty optional means the scene has no usable sky, which is not an error; a pipeline that
// can't be made is one.
Result<std::optional<SkyRenderer>> create_sky_pipeline(const Device& device, const Queue& queue,
                                                       const ShaderModule& module,
                                                       const BindGroupLayout& globals_layout,
                                                       TextureFormat scene_format,
                                                       const RenderSettings& settings,
                                                       const scene::RenderScene& scene) {
    if (scene.sky_faces.empty()) {
        return std::optional<SkyRenderer>{};
    }
    // Every face must be a whole 512-texel image; a scene with fewer than
    // five keeps the ones it has, repeated, so the box still samples layers.
    std::vector<std::uint8_t> faces;
    // With 2 faces, k = 3 picks min(3, 1) = 1, so the last face fills the remaining layers. The
    // subtraction can't wrap because an empty list has already returned. Faces after the fifth are
    // not looked at.
    for (std::size_t k = 0; k < 5; ++k) {
        const scene::SceneImage& face = scene.sky_faces[std::min(k, scene.sky_faces.size() - 1)];
        // One face of the wrong size gives up the whole sky, since the layers are cut from one run
        // of bytes and a short face would shift those after it.
        if (face.size() != scene::kSceneImageBytes) {
            return std::optional<SkyRenderer>{};
        }
        faces.insert(faces.end(), face.begin(), face.end());
    }
    const TextureView face_view = create_layered_texture(
        device, queue,
        texture_layers_with_mips(scene::kSceneImageEdge, 5, LayerFormat::rgba8unorm_srgb,
                                 std::move(faces)));

    SamplerDescriptor s;
    s.mag_filter = FilterMode::linear;
    s.min_filter = FilterMode::linear;
    s.mipmap_filter = FilterMode::linear;
    // The sky has a mip reduction of its own, limited to 8 like that of the shapes; anisotropy
    // comes from the shared setting.
    s.lod_min_clamp = static_cast<float>(std::min<std::uint32_t>(settings.sky_mip_reduction, 8));
    s.lod_max_clamp = 32.0f;
    s.anisotropy_clamp = std::clamp<std::uint16_t>(settings.anisotropy, 1, 16);
    const Sampler sampler = device.create_sampler(s);

    const TextureBindingLayout array{TextureSampleType::float_filterable,
                                     TextureViewDimension::d2_array};
    // This is group 1 of both sky pipelines. The uniform buffer at binding 3 is visible to both
    // stages, the textures and the sampler to the fragment stage only.
    const BindGroupLayout layout = device.create_bind_group_layout(
        {"sky",
         {{0, ShaderStage::FRAGMENT, array},
          {1, ShaderStage::FRAGMENT, SamplerBindingLayout{}},
          {2, ShaderStage::FRAGMENT, array},
          {3, ShaderStage::VERTEX | ShaderStage::FRAGMENT, BufferBindingLayout{}}}});

    // The layers are joined in order into one buffer, so the size and layer count passed with it
    // must come from the same result.
    const scene::SkySpriteLayers sprites = scene::sky_sprite_layers(scene.sky_sprites);
    std::vector<std::uint8_t> sprite_bytes;
    for (const auto& layer : sprites.layers) {
        sprite_bytes.insert(sprite_bytes.end(), layer.begin(), layer.end());
    }
    const TextureView sprite_view = create_layered_texture(
        device, queue,
        texture_layers_with_mips(sprites.size, static_cast<std::uint32_t>(sprites.layers.size()),
                                 LayerFormat::rgba8unorm_srgb, std::move(sprite_bytes)));

    const auto uniform = scene::sky_sprite_uniform(scene.sky_sprites);
    const Buffer sprite_buffer = device.create_buffer_init(
        "sky sprites", BufferUsage::UNIFORM,
        {reinterpret_cast<const std::uint8_t*>(uniform.data()), sizeof(uniform)});

    SkyRenderer sky;
    sky.group = device.create_bind_group({"sky",
                                          layout,
                                          {{0, face_view},
                                           {1, sampler},
                                           {2, sprite_view},
                                           {3, BufferBinding{sprite_buffer, 0, {}}}}});
    RenderPipelineDescriptor d;
    d.label = "sky";
    d.layout = device.create_pipeline_layout({"sky", {globals_layout, layout}});
    // The attributes fill the record without gaps: 12 bytes, then 8 at offset 12, then 4 at offset
    // 20, making the stride of 24.
    d.vertex = {module,
                "vs_sky",
                {{24,
                  VertexStepMode::vertex,
                  {{VertexFormat::float32x3, 0, 0},
                   {VertexFormat::float32x2, 12, 1},
                   {VertexFormat::uint32, 20, 2}}}}};
    // The box is tested but leaves the depth as it was. less_equal lets it through where its depth
    // equals the stored one, which the shapes' less would reject.
    d.depth_stencil = DepthStencilState{kSceneDepthFormat, false, CompareFunction::less_equal};
    ColorTargetState target;
    target.format = scene_format;
    d.fragment = FragmentState{module, "fs_sky", {target}};
    KR_TRY(pipeline, device.create_render_pipeline(d));
    sky.pipeline = *pipeline;

    // The sprites over the box where their images lie; the box's alpha
    // is kept.
    sky.sprite_count =
        static_cast<std::uint32_t>(std::min<std::size_t>(scene.sky_sprites.size(), 2));
    // The sprites have no vertex buffer, so the vertex shader has to work out the corners itself.
    // They share the box's pipeline layout, which keeps the bound groups valid when draw_sky
    // changes pipeline.
    RenderPipelineDescriptor sd;
    sd.label = "sky sprites";
    sd.layout = d.layout;
    sd.vertex = {module, "vs_sky_sprite", {}};
    sd.depth_stencil = d.depth_stencil;
    ColorTargetState over;
    over.format = scene_format;
    over.blend = BlendState{{BlendFactor::src_alpha, BlendFactor::one_minus_src_alpha},
                            {BlendFactor::zero, BlendFactor::one}};
    sd.fragment = FragmentState{module, "fs_sky_sprite", {over}};
    KR_TRY(sprite_pipeline, device.create_render_pipeline(sd));
    sky.sprite_pipeline = *sprite_pipeline;
    // Ties the struct to the stride written by hand above; a new field in SkyVertex stops the
    // build until both agree.
    static_assert(sizeof(scene::SkyVertex) == 24);
    // A buffer is never empty: a box without vertices gets one unused one.
    std::vector<scene::SkyVertex> v = scene.sky_vertices;
    // Both counts are taken before the resize, so the filler vertex of an empty box is not counted
    // and draw_sky returns early for it.
    sky.vertex_count = static_cast<std::uint32_t>(v.size());
    // draw_sky uses this as a count from the start of the buffer, so the vertices above the
    // horizon have to come first.
    sky.above_horizon_count = static_cast<std::uint32_t>(scene::sky_vertices_above_horizon(v));
    v.resize(std::max<std::size_t>(v.size(), 1));
    sky.vertices = device.create_buffer_init(
        "sky", BufferUsage::VERTEX,
        {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(scene::SkyVertex)});
    return std::optional<SkyRenderer>{std::move(sky)};
}

// The switch follows the fourth value of globals_extras rather than a setting of its own: above
// zero it gives KR_SUN_GLOW 1, otherwise 0.
std::string sky_shader_defines(const RenderSettings& settings, const scene::RenderScene&) {
    const bool glow =
        globals_extras(settings.graphics, wants_post_stage(settings.graphics))[3] > 0.0f;
    return std::string("#define KR_SUN_GLOW ") + (glow ? "1" : "0") + "\n";
}

// Without below_horizon only the leading part of the box is drawn. A count of zero skips the
// sprites as well.
void draw_sky(const SkyRenderer& sky, RenderPass& pass, bool below_horizon) {
    const std::uint32_t count = below_horizon ? sky.vertex_count : sky.above_horizon_count;
    if (count == 0) {
        return;
    }
    pass.set_pipeline(sky.pipeline);
    pass.set_bind_group(1, sky.group);
    pass.set_vertex_buffer(0, sky.vertices);
    pass.draw(count, 1);
    // Group 1 is still bound from the box. Each sprite takes six vertices, so two of them make one
    // draw of 12.
    if (sky.sprite_count > 0) {
        pass.set_pipeline(sky.sprite_pipeline);
        pass.draw(6 * sky.sprite_count, 1);
    }
}

}  // namespace kr::render
