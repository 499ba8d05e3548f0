/*
 * Builds the pipelines, textures and bind groups of the post chain and records its passes each
 * frame. create_post_pipelines comes first and fixes the extras, create_post_targets then makes
 * whatever depends on the scene size, and run_post reads both through PostStage. The scene's depth
 * goes through half-resolution linear depth, occlusion and blur, while its colour goes down and
 * back up the bloom levels; the composite joins the two with the scene. With an effect off, a 1 x
 * 1 placeholder takes its binding, so one layout and one composite shader serve every mix of
 * extras.
 */
#include "render/post/post_stage.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "render/post/post_shader.h"

namespace kr::render::post {

using namespace gpu;

namespace {

constexpr std::uint32_t kFragment = ShaderStage::FRAGMENT;

TextureBindingLayout filterable() {
    return {TextureSampleType::float_filterable};
}

Texture make_texture(const Device& device, const char* label, std::uint32_t width,
                     std::uint32_t height, TextureFormat format, std::uint32_t usage) {
    TextureDescriptor d;
    d.label = label;
    d.size = {width, height, 1};
    d.format = format;
    d.usage = usage;
    return device.create_texture(d);
}

// A 1 x 1 texture holding one RGBA8 pixel, bound through its default view.
TextureView one_pixel(const Device& device, const Queue& queue, const char* label,
                      std::uint8_t value) {
    Texture t = make_texture(device, label, 1, 1, TextureFormat::rgba8unorm,
                             TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST);
    const std::uint8_t texel[4] = {value, value, value, 255};
    queue.write_texture({t, 0, {}}, texel, {0, 4, 1}, {1, 1, 1});
    // Only the view leaves the function. The local texture handle is dropped here, so the pixel
    // lives on through its view, as the occlusion textures do later.
    return t.create_view();
}

// The entry name doubles as the pipeline's label. The module has to be built for the same bindings
// as the layout, and the format has to equal that of the texture drawn into. An empty blend
// overwrites the target.
Result<RenderPipeline> full_screen_pipeline(const Device& device, const PipelineLayout& layout,
                                            const ShaderModule& module, const char* entry,
                                            TextureFormat format,
                                            std::optional<BlendState> blend = {}) {
    RenderPipelineDescriptor d;
    d.label = entry;
    d.layout = layout;
    d.vertex.module = module;
    d.vertex.entry_point = "vs_full";
    // With culling off, the winding of the one triangle does not matter.
    d.primitive = {PrimitiveTopology::triangle_list, FrontFace::ccw, CullMode::none};
    ColorTargetState target;
    target.format = format;
    target.blend = blend;
    target.write_mask = ColorWrites::ALL;
    d.fragment = FragmentState{module, entry, {target}};
    return device.create_render_pipeline(d);
}

// The buffer starts without values. COPY_DST lets write_post fill it whenever its pass is
// recorded.
Buffer post_uniform_buffer(const Device& device) {
    return device.create_buffer(
        {"post", sizeof(Post), BufferUsage::UNIFORM | BufferUsage::COPY_DST});
}

// A pass on layout "post": its source at binding 1, the depth-only view at
// 3 and the placeholders for occlusion and bloom.
PostPass post_pass(const PostStage& stage, const Device& device, const TextureView& source,
                   const TextureView& depth_only, const Texture& target) {
    PostPass pass;
    pass.uniform = post_uniform_buffer(device);
    pass.target = target.create_view();
    pass.width = target.size().width;
    pass.height = target.size().height;
    // The layout has six entries and a bind group has to fill all of them, even those a given
    // shader does not read. Real occlusion and bloom are bound only by the composite, so no pass
    // here can sample the texture it is drawing into through bindings 4 or 5.
    pass.bind_group = device.create_bind_group({"post",
                                                stage.layout,
                                                {{0, BufferBinding{pass.uniform, 0, {}}},
                                                 {1, source},
                                                 {2, stage.sampler},
                                                 {3, depth_only},
                                                 {4, stage.dummy_ao},
                                                 {5, stage.dummy}}});
    return pass;
}

void write_post(const Queue& queue, const Buffer& buffer, const Post& values) {
    std::uint8_t bytes[sizeof(Post)];
    std::memcpy(bytes, &values, sizeof bytes);
    queue.write_buffer(buffer, 0, bytes);
}

// Neither side may be zero. The callers pass sizes already clamped to at least 1; 960 x 540 gives
// about 0.00104 and 0.00185.
std::array<float, 2> inverse_size(std::uint32_t width, std::uint32_t height) {
    return {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
}

}  // namespace

// The packed format takes 4 bytes a texel against 8, but it has no alpha channel and no negative
// values, so nothing may count on reading scene alpha back from the target. The bloom pipelines
// and textures use the same choice.
TextureFormat post_hdr_format(const Features& features) {
    return features.rg11b10ufloat_renderable ? TextureFormat::rg11b10ufloat
                                             : TextureFormat::rgba16float;
}

std::array<Extent3d, kBloomLevels> bloom_level_sizes(std::uint32_t width, std::uint32_t height) {
    // This first halving is not stored, which is why level 0 is a quarter of the scene. For 1920 x
    // 1080 it gives 960 x 540, and the loop then yields 480 x 270, 240 x 135, 120 x 67 and 60 x
    // 33. Clamping at each step keeps a narrow scene from reaching a zero side.
    std::uint32_t w = std::max(width / 2, 1u);
    std::uint32_t h = std::max(height / 2, 1u);
    std::array<Extent3d, kBloomLevels> sizes;
    for (Extent3d& size : sizes) {
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
        size = {w, h, 1};
    }
    return sizes;
}

Post make_post_uniform(const GraphicsExtras& extras, const PostView& view,
                       std::array<float, 2> bloom_texel) {
    // Zeros are the off state: with no occlusion the factor stays 0, so the strength comes out as
    // 0 whatever ao_strength holds.
    float samples = 0.0f;
    float radius = 0.0f;
    float factor = 0.0f;
    if (extras.ssao == 1) {
        samples = 8.0f;
        radius = 3.0f;
        factor = 3.2f;
    } else if (extras.ssao != 0) {
        samples = 12.0f;
        radius = 3.5f;
        factor = 3.4f;
    }
    // The clamp comes before the factor, so the result may exceed 2: ao_strength 0.5 gives 1.6 at
    // setting 1 and 1.7 above it.
    const float ssao_strength = std::clamp(extras.ao_strength, 0.0f, 2.0f) * factor;
    const float tone_map = extras.hdr ? 1.0f : 0.0f;
    // A bloom setting of 0.4 becomes 0.75, and the full setting 1.875. Without HDR the value is
    // exactly 0, which run_post tests to skip the bloom passes.
    const float bloom = extras.hdr ? std::clamp(extras.bloom, 0.0f, 1.0f) * 1.5f * 1.25f : 0.0f;
    Post p;
    p.params = {bloom, tone_map, ssao_strength, samples};
    p.proj = {view.near, view.far, view.tan_half_fov_x, view.tan_half_fov_y};
    p.texel = {0.0f, 0.0f, radius, view.visible_distance};
    p.extra = {bloom_texel[0], bloom_texel[1], 0.0f, 0.0f};
    p.fog = {view.fog_distance, view.camera_z, 0.0f, 0.0f};
    p.up = {view.view_axes_z[0], view.view_axes_z[1], view.view_axes_z[2], 0.0f};
    p.vols = view.fog_volumes;
    return p;
}

// All pipelines are built whatever the extras say; here the extras only choose the linear depth
// format. They are then stored in the stage, where the later calls read them.
Result<PostStage> create_post_pipelines(const Device& device, const Queue& queue,
                                        TextureFormat output_format, const GraphicsExtras& extras) {
    PostStage stage;
    const ShaderModule module = create_post_shader(device, PostBindings::post);
    const ShaderModule ssao_module = create_post_shader(device, PostBindings::ssao);
    // The binding numbers and types have to agree with post_pass, with the composite's bind group
    // and with the shader source. A change to one needs the same change in the others.
    stage.layout = device.create_bind_group_layout(
        {"post",
         {{0, kFragment, BufferBindingLayout{BufferBindingType::uniform}},
          {1, kFragment, filterable()},
          {2, kFragment, SamplerBindingLayout{SamplerBindingType::filtering}},
          {3, kFragment, TextureBindingLayout{TextureSampleType::depth}},
          {4, kFragment, filterable()},
          {5, kFragment, filterable()}}});
    // r32float cannot be filtered without an optional device feature, so the linear depth needs an
    // unfilterable binding and therefore a layout of its own.
    stage.ssao_layout = device.create_bind_group_layout(
        {"post ssao",
         {{0, kFragment, BufferBindingLayout{BufferBindingType::uniform}},
          {1, kFragment, TextureBindingLayout{TextureSampleType::float_unfilterable}}}});
    const PipelineLayout layout = device.create_pipeline_layout({"post", {stage.layout}});
    const PipelineLayout ssao_layout =
        device.create_pipeline_layout({"post ssao", {stage.ssao_layout}});
    // Has to be set before the bloom pipelines below, which are built for this format.
    stage.hdr_format = post_hdr_format(device.features());
    SamplerDescriptor s;
    s.mag_filter = FilterMode::linear;
    s.min_filter = FilterMode::linear;
    s.mipmap_filter = FilterMode::nearest;
    stage.sampler = device.create_sampler(s);

    // The depth pipeline is never run without SSAO; r8unorm keeps it small.
    const TextureFormat linear_depth_format =
        extras.ssao != 0 ? TextureFormat::r32float : TextureFormat::r8unorm;
    // Colour is summed and the target's alpha is kept: 0.3 drawn over 0.2 gives 0.5. The
    // upsampling passes use this to add a smaller level to the one already there.
    const BlendState add{{BlendFactor::one, BlendFactor::one, BlendOperation::add},
                         {BlendFactor::zero, BlendFactor::one, BlendOperation::add}};
    // For colour already multiplied by its alpha: a source of 0.1 with alpha 0.25 over 0.8 gives
    // 0.1 + 0.8 * 0.75 = 0.7.
    const BlendComponent over{BlendFactor::one, BlendFactor::one_minus_src_alpha,
                              BlendOperation::add};
    PostPipelines& p = stage.pipelines;
    KR_TRY(ssao_depth,
           full_screen_pipeline(device, layout, module, "fs_ssao_depth", linear_depth_format));
    KR_TRY(ssao, full_screen_pipeline(device, ssao_layout, ssao_module, "fs_ssao",
                                      TextureFormat::r8unorm));
    KR_TRY(ssao_blur,
           full_screen_pipeline(device, layout, module, "fs_ssao_blur", TextureFormat::r8unorm));
    KR_TRY(bloom_pre,
           full_screen_pipeline(device, layout, module, "fs_bloom_pre", stage.hdr_format));
    KR_TRY(bloom_down,
           full_screen_pipeline(device, layout, module, "fs_bloom_down", stage.hdr_format));
    KR_TRY(bloom_up,
           full_screen_pipeline(device, layout, module, "fs_bloom_up", stage.hdr_format, add));
    KR_TRY(replace, full_screen_pipeline(device, layout, module, "fs_composite", output_format));
    KR_TRY(blend, full_screen_pipeline(device, layout, module, "fs_composite", output_format,
                                       BlendState{over, over}));
    KR_TRY(replace_unscaled,
           full_screen_pipeline(device, layout, module, "fs_composite_unscaled", output_format));
    KR_TRY(blend_unscaled, full_screen_pipeline(device, layout, module, "fs_composite_unscaled",
                                                output_format, BlendState{over, over}));
    p.ssao_depth = *ssao_depth;
    p.ssao = *ssao;
    p.ssao_blur = *ssao_blur;
    p.bloom_pre = *bloom_pre;
    p.bloom_down = *bloom_down;
    p.bloom_up = *bloom_up;
    // The order follows the values of CompositeMode, replace at 0 and blend at 1, because run_post
    // picks by that index.
    p.composite = {*replace, *blend};
    p.composite_unscaled = {*replace_unscaled, *blend_unscaled};

    // Both placeholders have to exist before create_post_targets, which binds them in each pass on
    // the "post" layout.
    stage.dummy = one_pixel(device, queue, "post dummy", 0);
    stage.dummy_ao = one_pixel(device, queue, "post dummy ao", 255);
    stage.extras = extras;
    return stage;
}

void create_post_targets(PostStage& stage, const Device& device, std::uint32_t width,
                         std::uint32_t height, TextureFormat depth_format,
                         const BindGroupLayout& glass_layout, const Sampler& glass_sampler) {
    const std::uint32_t w = std::max(width, 1u);
    const std::uint32_t h = std::max(height, 1u);
    // Only the size is compared, after clamping, so 0 x 0 matches existing 1 x 1 targets. New
    // extras, another depth format or another glass layout at the same size do not cause a
    // rebuild; stage.targets has to be reset for that.
    if (stage.targets && stage.targets->width == w && stage.targets->height == h) {
        return;
    }
    // The old targets go only once the new ones exist: views and bind groups
    // recorded earlier keep what they use alive anyway.
    PostTargets t;
    t.width = w;
    t.height = h;
    t.hdr_scene = make_texture(
        device, "hdr scene", w, h, stage.hdr_format,
        TextureUsage::COPY_SRC | TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT);
    t.hdr_scene_view = t.hdr_scene.create_view();
    t.depth = make_texture(
        device, "post depth", w, h, depth_format,
        TextureUsage::COPY_SRC | TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT);
    t.depth_view = t.depth.create_view();
    // The depth format may also carry stencil, and a sampled view may show only one aspect. The
    // full view is kept for drawing.
    TextureViewDescriptor depth_only;
    depth_only.aspect = TextureAspect::depth_only;
    t.depth_only_view = t.depth.create_view(depth_only);

    if (stage.extras.glass_jar) {
        // Has the size and format of the HDR scene, so that a plain texture copy can fill it.
        t.glass_behind = make_texture(device, "glass behind", w, h, stage.hdr_format,
                                      TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING);
        t.glass_behind_group =
            device.create_bind_group({"glass behind",
                                      glass_layout,
                                      {{0, t.glass_behind.create_view()}, {1, glass_sampler}}});
    }

    const std::uint32_t w2 = std::max(w / 2, 1u);
    const std::uint32_t h2 = std::max(h / 2, 1u);
    // Stays the white placeholder unless the blur pass below supplies its target.
    TextureView blurred_ao = stage.dummy_ao;
    if (stage.extras.ssao != 0) {
        const std::uint32_t usage = TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT;
        // The format has to match the one create_post_pipelines chose for the linear depth
        // pipeline from the same extras.
        Texture linear = make_texture(device, "ssao depth", w2, h2, TextureFormat::r32float, usage);
        Texture raw = make_texture(device, "ssao", w2, h2, TextureFormat::r8unorm, usage);
        Texture blurred =
            make_texture(device, "ssao blurred", w2, h2, TextureFormat::r8unorm, usage);
        // This pass works from the scene depth at binding 3, so its source slot gets a
        // placeholder. The passes are made in the order they run, each reading the target of the
        // one before.
        t.ssao_depth = post_pass(stage, device, stage.dummy, t.depth_only_view, linear);
        // The estimator reads the linear depth texel by texel: its own layout.
        PostPass ssao;
        ssao.uniform = post_uniform_buffer(device);
        ssao.target = raw.create_view();
        ssao.width = w2;
        ssao.height = h2;
        ssao.bind_group = device.create_bind_group(
            {"post ssao",
             stage.ssao_layout,
             {{0, BufferBinding{ssao.uniform, 0, {}}}, {1, t.ssao_depth->target}}});
        t.ssao = std::move(ssao);
        t.ssao_blur = post_pass(stage, device, t.ssao->target, t.depth_only_view, blurred);
        blurred_ao = t.ssao_blur->target;
        // The composite gets this as its source texel size; without occlusion it stays at 1, 1.
        t.ao_texel = inverse_size(w2, h2);
    }

    TextureView bloom_result = stage.dummy;
    if (stage.extras.hdr) {
        for (const Extent3d& size : bloom_level_sizes(w, h)) {
            t.bloom.push_back(
                make_texture(device, "bloom", size.width, size.height, stage.hdr_format,
                             TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT));
        }
        t.bloom_pre = post_pass(stage, device, t.hdr_scene_view, t.depth_only_view, t.bloom[0]);
        // Pass i - 1 in the list reads level i - 1 and writes level i, so source and target are
        // never the same texture.
        for (std::size_t i = 1; i < kBloomLevels; ++i) {
            t.bloom_down.push_back(post_pass(stage, device, t.bloom[i - 1].create_view(),
                                             t.depth_only_view, t.bloom[i]));
        }
        // Goes from the smallest level to the largest, because each pass has to read a level that
        // already holds the sum of those below it.
        for (std::size_t i = kBloomLevels - 1; i > 0; --i) {
            t.bloom_up.push_back(post_pass(stage, device, t.bloom[i].create_view(),
                                           t.depth_only_view, t.bloom[i - 1]));
        }
        // The bright-pass target is level 0, which is also where the last upsampling pass adds its
        // result, so this view shows the finished bloom.
        bloom_result = t.bloom_pre->target;
        t.bloom_texel = inverse_size(t.bloom[0].size().width, t.bloom[0].size().height);
    }

    t.composite_uniform = post_uniform_buffer(device);
    t.composite_group = device.create_bind_group({"post",
                                                  stage.layout,
                                                  {{0, BufferBinding{t.composite_uniform, 0, {}}},
                                                   {1, t.hdr_scene_view},
                                                   {2, stage.sampler},
                                                   {3, t.depth_only_view},
                                                   {4, blurred_ao},
                                                   {5, bloom_result}}});
    stage.targets = std::move(t);
}

void run_fullscreen_pass(const Post& frame, const Queue& queue, CommandEncoder& encoder,
                         const PostPass& pass, const RenderPipeline& pipeline, LoadOp load,
                         std::array<float, 2> source_texel) {
    // Works on a copy, so the frame's values stay the same for the next pass. Only the first two
    // texel components change; the occlusion radius and visible distance beside them have to
    // survive.
    Post values = frame;
    values.texel[0] = source_texel[0];
    values.texel[1] = source_texel[1];
    write_post(queue, pass.uniform, values);
    RenderPassColorAttachment colour;
    colour.view = pass.target;
    colour.load = load;
    // Used only with LoadOp::clear; a pass that loads keeps what its target holds.
    colour.clear_value = {0.0, 0.0, 0.0, 1.0};
    colour.store = StoreOp::store;
    RenderPass rp = encoder.begin_render_pass({"post", {colour}, std::nullopt});
    rp.set_viewport(0.0f, 0.0f, static_cast<float>(pass.width), static_cast<float>(pass.height),
                    0.0f, 1.0f);
    rp.set_pipeline(pipeline);
    rp.set_bind_group(0, pass.bind_group);
    // No vertex buffer is bound: the vertex shader makes the triangle from the vertex index.
    rp.draw(3, 1, 0, 0);
    rp.end();
}

void run_post(const PostStage& stage, const Queue& queue, CommandEncoder& encoder,
              const PostOutput& output, const PostView& view, const PostMark& mark) {
    if (!stage.targets) {
        return;
    }
    const PostTargets& t = *stage.targets;
    const Post frame = make_post_uniform(stage.extras, view, t.bloom_texel);
    const auto report = [&](const char* label) {
        // The callback is optional, and calling an empty std::function would throw.
        if (mark) {
            mark(encoder, label);
        }
    };
    const PostPipelines& p = stage.pipelines;

    // create_post_targets makes the three together or not at all. The test is on the records and
    // not on the strength, so the passes also run when ao_strength is 0.
    if (t.ssao_depth && t.ssao && t.ssao_blur) {
        const auto texel = inverse_size(t.ssao->width, t.ssao->height);
        run_fullscreen_pass(frame, queue, encoder, *t.ssao_depth, p.ssao_depth, LoadOp::clear,
                            texel);
        run_fullscreen_pass(frame, queue, encoder, *t.ssao, p.ssao, LoadOp::clear, texel);
        run_fullscreen_pass(frame, queue, encoder, *t.ssao_blur, p.ssao_blur, LoadOp::clear, texel);
        report("ssao");
    }

    // False without HDR and with a bloom setting of 0. The composite still binds level 0 in the
    // second case, but its uniform then carries a strength of 0.
    if (frame.params[0] > 0.0f) {
        if (t.bloom_pre) {
            run_fullscreen_pass(frame, queue, encoder, *t.bloom_pre, p.bloom_pre, LoadOp::clear,
                                inverse_size(t.width, t.height));
        }
        for (const PostPass& pass : t.bloom_down) {
            // The source is about twice the target, so its texel is half the target's: for a
            // target 240 wide, 0.5 / 240 equals 1 / 480.
            run_fullscreen_pass(
                frame, queue, encoder, pass, p.bloom_down, LoadOp::clear,
                {0.5f / static_cast<float>(pass.width), 0.5f / static_cast<float>(pass.height)});
        }
        for (const PostPass& pass : t.bloom_up) {
            // The source is the next smaller level: about half the target.
            run_fullscreen_pass(
                frame, queue, encoder, pass, p.bloom_up, LoadOp::load,
                inverse_size(std::max(pass.width / 2, 1u), std::max(pass.height / 2, 1u)));
        }
        report("bloom");
    }

    Post composite = frame;
    // Here the texel size is that of the blurred occlusion, not of the scene; the bloom's own is
    // already in extra.
    composite.texel[0] = t.ao_texel[0];
    composite.texel[1] = t.ao_texel[1];
    write_post(queue, t.composite_uniform, composite);
    RenderPassColorAttachment colour;
    colour.view = output.view;
    // A clear would cover the whole attachment regardless of the scissor, wiping the output around
    // the rectangle and the content that blend mode draws over.
    colour.load = LoadOp::load;
    colour.store = StoreOp::store;
    RenderPass rp = encoder.begin_render_pass({"post composite", {colour}, std::nullopt});
    rp.set_viewport(static_cast<float>(output.x), static_cast<float>(output.y),
                    static_cast<float>(output.width), static_cast<float>(output.height), 0.0f,
                    1.0f);
    rp.set_scissor_rect(output.x, output.y, output.width, output.height);
    // Only the sizes count, not the offset. A 1280 x 720 scene for a 1920 x 1080 rectangle takes
    // the scaling pipelines.
    const bool unscaled = t.width == output.width && t.height == output.height;
    rp.set_pipeline((unscaled ? p.composite_unscaled
                              : p.composite)[output.mode == CompositeMode::blend ? 1 : 0]);
    rp.set_bind_group(0, t.composite_group);
    rp.draw(3, 1, 0, 0);
    rp.end();
    report("composite");
}

}  // namespace kr::render::post
