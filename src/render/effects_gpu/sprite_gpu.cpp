/*
 * Turns lists of sprites into GPU draws with one shared vertex buffer and a texture cache keyed by
 * path. The pipelines are made once; after that each frame runs prepare_sprites and then
 * draw_sprite_batches. Preparing resolves each path to a small handle, rebuilds the batches and
 * uploads the vertices, and drawing turns the handles back into bind groups. Handles are positions
 * in batch_textures, which is cleared at each prepare, so batches are only valid with the texture
 * list of the same prepare.
 */
#include "render/effects_gpu/sprite_gpu.h"

#include <algorithm>
#include <filesystem>

#include "assets/layout.h"
#include "platform/utf8.h"
#include "render/shape_gpu_meshes.h"
#include "render/textures/texture_arrays.h"

namespace kr::render {
namespace {

using namespace gpu;

// The offsets follow from the sizes before them: 12 bytes of three floats, then 8 to reach 20,
// then 16 to reach 36, with the last float ending at 40. A change to the order or types in
// SpriteVertex must be repeated here and in the shader's inputs.
VertexBufferLayout sprite_vertex_layout() {
    return {sizeof(SpriteVertex),
            VertexStepMode::vertex,
            {{VertexFormat::float32x3, 0, 0},
             {VertexFormat::float32x2, 12, 1},
             {VertexFormat::float32x4, 20, 2},
             {VertexFormat::float32, 36, 3}}};
}

}  // namespace

Result<SpriteState> create_sprite_pipeline(const Device& device, const ShaderModule& module,
                                           const BindGroupLayout& group0_layout,
                                           TextureFormat colour_format,
                                           TextureFormat depth_format) {
    SpriteState s;
    s.texture_layout =
        device.create_bind_group_layout({"sprites",
                                         {{0, ShaderStage::FRAGMENT, TextureBindingLayout{}},
                                          {1, ShaderStage::FRAGMENT, SamplerBindingLayout{}}}});
    s.depth_layout = device.create_bind_group_layout(
        {"sprite scene depth",
         {{0, ShaderStage::FRAGMENT, TextureBindingLayout{TextureSampleType::depth}}}});
    // The position in this list is the group index: the caller's group is 0, the sprite's texture
    // 1 and the scene depth 2. draw_sprite_batches binds by these numbers.
    const PipelineLayout layout = device.create_pipeline_layout(
        {"sprites", {group0_layout, s.texture_layout, s.depth_layout}});

    // Both pipelines combine alpha this way: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    const BlendComponent alpha{BlendFactor::one, BlendFactor::one_minus_src_alpha,
                               BlendOperation::add};
    struct Kind {
        const char* entry;
        BlendFactor colour_dst;
        RenderPipeline* out;
    };
    // The pipelines differ in the fragment entry point and in how much of the target's colour
    // stays. A source of 0.8 with alpha 0.5 over 0.4 gives 0.4 + 0.2 = 0.6 when alpha blended and
    // 0.4 + 0.4 = 0.8 when additive.
    const Kind kinds[2] = {{"fs_sprite", BlendFactor::one_minus_src_alpha, &s.alpha_pipeline},
                           {"fs_sprite_add", BlendFactor::one, &s.additive_pipeline}};
    for (const Kind& k : kinds) {
        RenderPipelineDescriptor d;
        d.label = "sprites";
        d.layout = layout;
        d.vertex = {module, "vs_sprite", {sprite_vertex_layout()}};
        d.primitive = {PrimitiveTopology::triangle_list, FrontFace::ccw, CullMode::none};
        // Depth is tested but not written, so nearer surfaces hide sprites while sprites do not
        // hide each other. The draw order therefore decides how alpha blended sprites overlap.
        d.depth_stencil = DepthStencilState{depth_format, false, CompareFunction::less};
        ColorTargetState target;
        target.format = colour_format;
        target.blend =
            BlendState{{BlendFactor::src_alpha, k.colour_dst, BlendOperation::add}, alpha};
        d.fragment = FragmentState{module, k.entry, {target}};
        KR_TRY(pipeline, device.create_render_pipeline(d));
        *k.out = *pipeline;
    }

    SamplerDescriptor sd;
    // Clamping stops linear filtering from mixing in the opposite edge of the image at the
    // borders.
    sd.address_mode_u = AddressMode::clamp_to_edge;
    sd.address_mode_v = AddressMode::clamp_to_edge;
    sd.address_mode_w = AddressMode::clamp_to_edge;
    sd.mag_filter = FilterMode::linear;
    sd.min_filter = FilterMode::linear;
    sd.mipmap_filter = FilterMode::linear;
    sd.lod_min_clamp = 0.0f;
    sd.lod_max_clamp = 32.0f;
    sd.anisotropy_clamp = 1;
    s.sampler = device.create_sampler(sd);
    return s;
}

std::optional<SpriteTexture> sprite_texture(SpriteState& state, const Device& device,
                                            const Queue& queue, ShapeLoadHost& host,
                                            TextureCaches& caches, const std::string& path) {
    // A recorded miss also returns here, as none, with no new search and no second warning.
    if (const auto it = state.texture_cache.find(path); it != state.texture_cache.end()) {
        return it->second;
    }
    std::optional<SpriteTexture> value;
    const std::filesystem::path p = assets::text_to_path(path);
    const std::string file_name = assets::path_to_text(p.filename());
    // A path without a folder or with an empty or badly encoded file name counts as a miss.
    if (p.has_parent_path() && !file_name.empty() && is_valid_utf8(file_name)) {
        if (auto handle = find_registered_texture(host, p.parent_path(), file_name)) {
            const TextureView view = create_texture_array(device, queue, {&*handle, 1},
                                                          LayerFormat::rgba8unorm_srgb, caches);
            value = std::make_shared<const SpriteTextureBinding>(
                SpriteTextureBinding{device.create_bind_group(
                    {"sprite", state.texture_layout, {{0, view}, {1, state.sampler}}})});
        }
    }
    if (!value) {
        host.warn("warning: sprite texture not found: " + path + "\n");
    }
    state.texture_cache.emplace(path, value);
    return value;
}

void prepare_sprites(SpriteState& state, const Device& device, const Queue& queue,
                     ShapeLoadHost& host, TextureCaches& caches,
                     std::span<const std::vector<SpriteInstance>> lists, const Vec3& camera,
                     const Vec3& forward) {
    // Old handles end here. The shared pointers collected below keep this frame's textures alive
    // until the next prepare.
    state.batch_textures.clear();
    // Each distinct texture of the frame gets one handle, so batches compare
    // equal exactly when they share the texture object.
    const SpriteTextureLookup lookup = [&](const std::string& path) -> std::optional<std::size_t> {
        auto texture = sprite_texture(state, device, queue, host, caches, path);
        if (!texture) {
            return std::nullopt;
        }
        // The search compares the shared pointers. The first texture of a frame gets handle 0, the
        // next different one 1, and a repeat gets its earlier number.
        const auto it =
            std::find(state.batch_textures.begin(), state.batch_textures.end(), *texture);
        if (it != state.batch_textures.end()) {
            return static_cast<std::size_t>(it - state.batch_textures.begin());
        }
        state.batch_textures.push_back(*texture);
        return state.batch_textures.size() - 1;
    };
    build_sprite_frame(state.frame, lists, camera, forward, lookup);
    // Copied before the early return, so a frame without sprites leaves no old batches to draw
    // from the vertex buffer that still exists.
    state.batches = state.frame.batches;
    const std::size_t count = state.frame.vertices.size();
    if (count == 0) {
        return;
    }
    // The buffer grows but does not shrink. The capacity chosen must be at least count, as the
    // write below covers count vertices.
    if (!state.vertex_buffer.valid() || state.capacity < count) {
        state.capacity = sprite_buffer_capacity(count);
        state.vertex_buffer =
            device.create_buffer({"sprites", state.capacity * sizeof(SpriteVertex),
                                  BufferUsage::VERTEX | BufferUsage::COPY_DST});
    }
    queue.write_buffer(state.vertex_buffer, 0,
                       {reinterpret_cast<const std::uint8_t*>(state.frame.vertices.data()),
                        count * sizeof(SpriteVertex)});
}

void draw_sprite_batches(const SpriteState& state, RenderPass& pass, std::size_t first,
                         std::size_t end) {
    if (!state.vertex_buffer.valid() || !state.depth_group) {
        return;
    }
    const std::vector<SpriteDraw> draws = merge_sprite_draws(state.batches, first, end);
    if (draws.empty()) {
        return;
    }
    // Both pipelines share one layout, so the depth group stays bound while the loop switches
    // between them.
    pass.set_vertex_buffer(0, state.vertex_buffer);
    pass.set_bind_group(2, *state.depth_group);
    for (const SpriteDraw& d : draws) {
        if (d.texture >= state.batch_textures.size()) {
            continue;
        }
        pass.set_pipeline(d.additive ? state.additive_pipeline : state.alpha_pipeline);
        pass.set_bind_group(1, state.batch_textures[d.texture]->group);
        // A sprite is two triangles, six vertices, so a draw from 2 up to 5 covers 18 vertices
        // starting at vertex 12.
        pass.draw(static_cast<std::uint32_t>((d.end - d.first) * 6), 1,
                  static_cast<std::uint32_t>(d.first * 6), 0);
    }
}

// Recorded misses are adopted too, so such a path is not searched for again. The adopted bind
// groups were made with the old state's texture layout but are drawn with the new state's
// pipelines, so both layouts must have the same entries.
void adopt_sprite_textures(SpriteState& new_state, SpriteState&& old_state) {
    for (auto& [path, texture] : old_state.texture_cache) {
        new_state.texture_cache.try_emplace(path, std::move(texture));
    }
    old_state = SpriteState{};
}

}  // namespace kr::render
