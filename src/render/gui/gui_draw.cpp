/*
 * Draws a list of texts and rectangles over a picture that is already in the target. gui_pipeline
 * builds the pipeline, a white texture and the glyph atlas texture once, and draw_gui uses them
 * for each list. Texts are laid out into glyph quads, and push_quad turns quads into vertices and
 * scissored batches that go out in one render pass. The GuiRenderer keeps these vectors between
 * draws, along with the atlas, whose pixels are uploaded again when its generation has changed.
 * frame_passes fixes the order of a frame: clear, scene, overlay.
 */
#include "render/gui/gui_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/panic.h"

namespace kr::render {

extern const char* const kGuiShaderGlsl;

// The answer decides both the format of the GUI's own textures and whether push_quad converts its
// colours, so the two stay in step.
bool is_srgb_format(gpu::TextureFormat format) {
    return format == gpu::TextureFormat::rgba8unorm_srgb ||
           format == gpu::TextureFormat::bgra8unorm_srgb;
}

// Binding 0 is the texture and binding 1 the sampler; gui_texture_over fills the same two numbers
// and must change together with this layout.
gpu::BindGroupLayout gui_texture_layout(const gpu::Device& device, const std::string& label) {
    return device.create_bind_group_layout(
        {label,
         {{0, gpu::ShaderStage::FRAGMENT, gpu::TextureBindingLayout{}},
          {1, gpu::ShaderStage::FRAGMENT, gpu::SamplerBindingLayout{}}}});
}

gpu::Sampler gui_sampler(const gpu::Device& device, const std::string& label,
                         GuiSampling sampling) {
    gpu::SamplerDescriptor sampler;
    sampler.label = label;
    // One filter serves enlarging and shrinking, and one address mode serves all three axes, so
    // the two switches give four possible samplers.
    const gpu::FilterMode filter =
        sampling.nearest ? gpu::FilterMode::nearest : gpu::FilterMode::linear;
    const gpu::AddressMode address =
        sampling.repeat ? gpu::AddressMode::repeat : gpu::AddressMode::clamp_to_edge;
    sampler.address_mode_u = address;
    sampler.address_mode_v = address;
    sampler.address_mode_w = address;
    sampler.mag_filter = filter;
    sampler.min_filter = filter;
    sampler.mipmap_filter = gpu::FilterMode::nearest;
    return device.create_sampler(sampler);
}

GuiTexture new_gui_texture(const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler,
                           bool srgb, std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> pixels) {
    gpu::TextureDescriptor descriptor;
    descriptor.label = "gui texture";
    // A zero side is raised to 1 and the upload is skipped: a 0 by 20 image becomes a 1 by 20
    // texture with nothing written to it. The caller still gets a texture that can be bound.
    descriptor.size = {std::max(width, 1u), std::max(height, 1u), 1};
    descriptor.format = srgb ? gpu::TextureFormat::rgba8unorm_srgb : gpu::TextureFormat::rgba8unorm;
    descriptor.usage = gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING;
    const gpu::Texture texture = device.create_texture(descriptor);
    if (width != 0 && height != 0) {
        // Rows are tightly packed at 4 bytes a pixel, so pixels must hold width * height * 4
        // bytes; a 256 pixel row takes 1024.
        queue.write_texture({texture, 0, {}}, pixels, {0, width * 4, height}, {width, height, 1});
    }
    return gui_texture_over(device, layout, sampler, texture, texture.create_view(),
                            descriptor.size.width, descriptor.size.height);
}

GuiTexture gui_texture_over(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                            const gpu::Sampler& sampler, const gpu::Texture& texture,
                            const gpu::TextureView& view, std::uint32_t width,
                            std::uint32_t height) {
    GuiTexture out;
    out.texture = texture;
    out.view = view;
    out.bind_group = device.create_bind_group({"gui texture", layout, {{0, view}, {1, sampler}}});
    // The size comes from the caller and is not read from the texture. push_glyph_quads divides by
    // it to get texture coordinates, so it is kept as a float and never falls below 1.
    out.width = static_cast<float>(std::max(width, 1u));
    out.height = static_cast<float>(std::max(height, 1u));
    return out;
}

std::unique_ptr<GuiRenderer> gui_pipeline(const gpu::Device& device, const gpu::Queue& queue,
                                          gpu::TextureFormat surface_format) {
    auto renderer = std::make_unique<GuiRenderer>();
    const gpu::ShaderModule module =
        device.create_shader_module({"gui", kGuiShaderGlsl, {{"tex", 0, 0, 1u}}});
    renderer->layout = gui_texture_layout(device, "gui");
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "gui";
    descriptor.layout = device.create_pipeline_layout({"gui", {renderer->layout}});
    descriptor.vertex.module = module;
    descriptor.vertex.entry_point = "vs";
    // The offsets must match GuiVertex and the order in which push_quad fills it: position at byte
    // 0, texture coordinates at 8, colour at 16.
    descriptor.vertex.buffers = {{sizeof(GuiVertex),
                                  gpu::VertexStepMode::vertex,
                                  {{gpu::VertexFormat::float32x2, 0, 0},
                                   {gpu::VertexFormat::float32x2, 8, 1},
                                   {gpu::VertexFormat::float32x4, 16, 2}}}};
    gpu::ColorTargetState target;
    target.format = surface_format;
    // Colours are not premultiplied: the source is weighted by its alpha and the target by the
    // rest. Alpha itself accumulates, so 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    target.blend = gpu::BlendState{
        {gpu::BlendFactor::src_alpha, gpu::BlendFactor::one_minus_src_alpha,
         gpu::BlendOperation::add},
        {gpu::BlendFactor::one, gpu::BlendFactor::one_minus_src_alpha, gpu::BlendOperation::add}};
    descriptor.fragment = gpu::FragmentState{module, "fs", {target}};
    auto pipeline = device.create_render_pipeline(descriptor);
    // The function has no error result, so a pipeline that cannot be built ends in a panic
    // carrying the error text.
    if (!pipeline.ok()) {
        platform::panic("graphics: " + pipeline.error());
    }
    renderer->pipeline = *pipeline;
    renderer->sampler = gui_sampler(device, "gui");
    // This must be set before the two textures below are made, since both take their format from
    // it.
    renderer->srgb = is_srgb_format(surface_format);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // Rectangles are drawn with this one white pixel bound in place of the atlas, which lets them
    // share the pipeline with the glyphs.
    renderer->white = new_gui_texture(device, queue, renderer->layout, renderer->sampler,
                                      renderer->srgb, 1, 1, white);
    renderer->atlas_texture =
        new_gui_texture(device, queue, renderer->layout, renderer->sampler, renderer->srgb,
                        kAtlasSize, kAtlasSize, renderer->atlas.image);
    // The atlas image has just been uploaded, so noting its generation spares the first draw a
    // second upload unless glyphs are added.
    renderer->uploaded_generation = renderer->atlas.generation;
    return renderer;
}

// The corners arrive in clip space, already scaled, while the clip arrives in canvas units and is
// scaled here. The quad itself is not cut: the scissor rectangle does that when the batch is
// drawn. A quad whose scissor is empty adds neither vertices nor a batch.
void push_quad(GuiBatchState& state, bool textured, float x0, float y0, float x1, float y1,
               float s0, float t0, float s1, float t1, std::uint32_t colour, const GuiClip& clip) {
    const float cx = static_cast<float>(clip.x);
    const float cy = static_cast<float>(clip.y);
    const float cw = static_cast<float>(clip.width);
    const float ch = static_cast<float>(clip.height);
    // The edges round outwards so that a partly covered pixel is kept: at scale 1.5 and offset 0,
    // a clip at x 1 with width 2 spans 1.5 to 4.5 and becomes 1 to 5. Clamping keeps the scissor
    // inside the target.
    const float left = std::clamp(std::floor(cx * state.scale + state.offset_x), 0.0f, state.width);
    const float top = std::clamp(std::floor(cy * state.scale + state.offset_y), 0.0f, state.height);
    const float right =
        std::clamp(std::ceil(state.offset_x + (cx + cw) * state.scale), 0.0f, state.width);
    const float bottom =
        std::clamp(std::ceil((cy + ch) * state.scale + state.offset_y), 0.0f, state.height);
    // A clip that is not a number clamps to nothing rather than everything.
    if (!(left < right) || !(top < bottom)) {
        return;
    }
    // The edges are whole and not negative after the rounding and clamping above, so these casts
    // lose nothing.
    const auto sl = static_cast<std::uint32_t>(left);
    const auto st = static_cast<std::uint32_t>(top);
    const auto sr = static_cast<std::uint32_t>(right);
    const auto sb = static_cast<std::uint32_t>(bottom);
    if (sl >= sr || st >= sb) {
        return;
    }
    // Red sits in the lowest byte and alpha in the highest: 0x80ff0000 is full blue with alpha 128
    // / 255, about 0.5.
    float r = static_cast<float>(colour & 0xff) / 255.0f;
    float g = static_cast<float>((colour >> 8) & 0xff) / 255.0f;
    float b = static_cast<float>((colour >> 16) & 0xff) / 255.0f;
    const float a = static_cast<float>(colour >> 24) / 255.0f;
    // An sRGB target encodes what the shader writes, so the colours must be linear first or they
    // would come out too light. Alpha is not encoded and stays as it is.
    if (state.srgb) {
        r = srgb_to_linear(r);
        g = srgb_to_linear(g);
        b = srgb_to_linear(b);
    }
    std::vector<GuiVertex>& vertices = *state.vertices;
    const auto first = static_cast<std::uint32_t>(vertices.size());
    // Two triangles share the diagonal from (x0, y0) to (x1, y1). There is no index buffer, so
    // those two corners are stored twice.
    vertices.push_back({x0, y0, s0, t0, r, g, b, a});
    vertices.push_back({x1, y0, s1, t0, r, g, b, a});
    vertices.push_back({x1, y1, s1, t1, r, g, b, a});
    vertices.push_back({x0, y0, s0, t0, r, g, b, a});
    vertices.push_back({x1, y1, s1, t1, r, g, b, a});
    vertices.push_back({x0, y1, s0, t1, r, g, b, a});
    std::vector<GuiBatch>& batches = *state.batches;
    // Only the last batch may grow, because joining an earlier one would change the painting
    // order, which matters for blended quads. Ten glyphs in a row under the same clip end up as
    // one batch of 60 vertices.
    if (!batches.empty()) {
        GuiBatch& last = batches.back();
        if (last.textured == textured && last.scissor_x == sl && last.scissor_y == st &&
            last.scissor_width == sr - sl && last.scissor_height == sb - st && last.end == first) {
            last.end += 6;
            return;
        }
    }
    batches.push_back({sl, st, sr - sl, sb - st, textured, first, first + 6});
}

namespace {

// Maps target pixels to the range -1 to 1: at width 800, x 0 gives -1, 400 gives 0 and 800 gives
// 1. draw_gui keeps the width and height at 1 or more, so neither helper divides by zero.
float clip_x(const GuiBatchState& state, float x) {
    return 2.0f * x / state.width - 1.0f;
}

// Pixel rows grow downwards and clip space grows upwards, hence the flipped sign: at height 600, y
// 0 gives 1 and 600 gives -1.
float clip_y(const GuiBatchState& state, float y) {
    return 1.0f - 2.0f * y / state.height;
}

// The layout was given the scale and offsets, so glyph positions are already target pixels and
// only need mapping to clip space. Atlas places are in texels and are divided by the texture size
// to reach 0 to 1.
void push_glyph_quads(GuiRenderer& renderer, GuiBatchState& state, const GuiClip& clip) {
    const float aw = renderer.atlas_texture.width;
    const float ah = renderer.atlas_texture.height;
    for (const GlyphQuad& q : renderer.quads) {
        const float x = static_cast<float>(q.x);
        const float y = static_cast<float>(q.y);
        push_quad(state, true, clip_x(state, x), clip_y(state, y),
                  clip_x(state, x + static_cast<float>(q.width)),
                  clip_y(state, y + static_cast<float>(q.height)),
                  static_cast<float>(q.atlas_x) / aw, static_cast<float>(q.atlas_y) / ah,
                  static_cast<float>(q.atlas_x + q.atlas_width) / aw,
                  static_cast<float>(q.atlas_y + q.atlas_height) / ah, q.colour, clip);
    }
}

// Lays every text of the list out and turns its glyphs into quads; the
// painted record gets the texts that produced any.
void push_texts(GuiRenderer& renderer, GuiBatchState& state, const GuiDrawList& list, bool record) {
    for (const GuiText& text : list.texts) {
        // The quads vector is scratch space for one text; without the clear, earlier glyphs would
        // be drawn again under this text's clip.
        renderer.quads.clear();
        layout_gui_text(renderer.atlas, text, state.scale, state.offset_x, state.offset_y,
                        renderer.quads);
        const std::size_t before = renderer.vertices.size();
        push_glyph_quads(renderer, state, text.clip);
        // Comparing vertex counts shows whether anything survived: a text without glyphs, or one
        // whose clip is empty, is not recorded. The recorded position and size are in target
        // pixels.
        if (record && renderer.vertices.size() != before) {
            renderer.painted.push_back({text.text, text.x * state.scale + state.offset_x,
                                        text.y * state.scale + state.offset_y,
                                        text.size * state.scale});
        }
    }
}

}  // namespace

GuiDrawStats draw_gui(GuiRenderer& renderer, const DrawTarget& target, const GuiDrawList& list) {
    const float cw = static_cast<float>(std::max(list.canvas_width, 1u));
    const float ch = static_cast<float>(std::max(list.canvas_height, 1u));
    const float width = static_cast<float>(target.width);
    const float height = static_cast<float>(target.height);
    const float height_ratio = height / ch;
    const float width_ratio = width / cw;
    GuiBatchState state;
    // The smaller ratio lets the whole canvas fit, and the offsets centre it. A canvas of 800 by
    // 600 on a target of 1920 by 1080 has ratios 2.4 and 1.8, so the scale is 1.8, offset_x is
    // (1920 - 1440) / 2 = 240 and offset_y is 0.
    state.scale = std::isnan(height_ratio) ? width_ratio : std::min(height_ratio, width_ratio);
    state.offset_x = (width - cw * state.scale) * 0.5f;
    state.offset_y = (height - ch * state.scale) * 0.5f;
    // The floor of 1 keeps the clip space division valid for an empty target. The scale is then 0,
    // so the scissors come out empty and nothing is drawn.
    state.width = static_cast<float>(std::max(target.width, 1u));
    state.height = static_cast<float>(std::max(target.height, 1u));
    state.srgb = renderer.srgb;
    // Clearing keeps the vectors' capacity, so later draws can reuse the memory. It has to happen
    // here, since push_quad only appends.
    renderer.vertices.clear();
    renderer.batches.clear();
    state.vertices = &renderer.vertices;
    state.batches = &renderer.batches;

    // A text laid out after the atlas filled up may point at places the
    // clear emptied: when it happened during this draw, the texts are laid
    // out again against the emptied atlas, so no frame shows stale glyphs.
    const std::uint64_t clears = renderer.atlas.clears;
    const std::size_t painted_before = renderer.painted.size();
    push_texts(renderer, state, list, true);
    if (renderer.atlas.clears != clears) {
        renderer.vertices.clear();
        renderer.batches.clear();
        // The record may hold texts from earlier draws, so it is cut back to its length before
        // this draw instead of being cleared; otherwise the second layout would list texts twice.
        renderer.painted.resize(painted_before);
        push_texts(renderer, state, list, true);
    }
    const GuiClip canvas{0, 0, static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch)};
    for (const GuiRect& rect : list.rects) {
        const float x = static_cast<float>(rect.x);
        const float y = static_cast<float>(rect.y);
        push_quad(state, false, clip_x(state, x), clip_y(state, y),
                  clip_x(state, x + static_cast<float>(rect.width)),
                  clip_y(state, y + static_cast<float>(rect.height)), 0.0f, 0.0f, 1.0f, 1.0f,
                  rect.colour, canvas);
    }

    // The upload waits until all texts are laid out, since layout can add glyphs, and precedes the
    // submit that samples them. It also stands before the early return, so glyphs added by a draw
    // without vertices are not left behind.
    if (renderer.atlas.generation != renderer.uploaded_generation) {
        target.queue.write_texture({renderer.atlas_texture.texture, 0, {}}, renderer.atlas.image,
                                   {0, kAtlasSize * 4, kAtlasSize}, {kAtlasSize, kAtlasSize, 1});
        renderer.uploaded_generation = renderer.atlas.generation;
    }
    GuiDrawStats stats;
    stats.vertices = static_cast<std::uint32_t>(renderer.vertices.size());
    stats.batches = static_cast<std::uint32_t>(renderer.batches.size());
    if (renderer.vertices.empty()) {
        return stats;
    }
    // The vertices are handed over as raw bytes, which relies on GuiVertex having exactly the
    // layout declared in gui_pipeline.
    const gpu::Buffer buffer = target.device.create_buffer_init(
        "gui vertices", gpu::BufferUsage::VERTEX,
        {reinterpret_cast<const std::uint8_t*>(renderer.vertices.data()),
         renderer.vertices.size() * sizeof(GuiVertex)});
    gpu::CommandEncoder encoder = target.device.create_command_encoder("gui");
    {
        gpu::RenderPassColorAttachment colour;
        colour.view = target.view;
        // Loading keeps the picture already in the target, over which the GUI is blended; a clear
        // here would wipe the scene.
        colour.load = gpu::LoadOp::load;
        colour.store = gpu::StoreOp::store;
        gpu::RenderPass pass = encoder.begin_render_pass({"gui", {colour}, {}});
        pass.set_pipeline(renderer.pipeline);
        pass.set_vertex_buffer(0, buffer);
        for (const GuiBatch& batch : renderer.batches) {
            pass.set_bind_group(
                0, batch.textured ? renderer.atlas_texture.bind_group : renderer.white.bind_group);
            pass.set_scissor_rect(batch.scissor_x, batch.scissor_y, batch.scissor_width,
                                  batch.scissor_height);
            // Batches index one shared vertex buffer: a batch from 12 to 30 draws 18 vertices
            // starting at vertex 12.
            pass.draw(batch.end - batch.first, 1, batch.first, 0);
        }
        // The pass must end before the encoder is finished below.
        pass.end();
    }
    target.queue.submit(encoder.finish());
    stats.passes = 1;
    return stats;
}

// The pass draws nothing; beginning it with the clear load operation is what fills the view. It is
// submitted on its own, ahead of whatever the caller submits next.
void clear_pass(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& view) {
    gpu::CommandEncoder encoder = device.create_command_encoder("clear");
    {
        gpu::RenderPassColorAttachment colour;
        colour.view = view;
        colour.load = gpu::LoadOp::clear;
        colour.clear_value = kFrameClearColour;
        colour.store = gpu::StoreOp::store;
        gpu::RenderPass pass = encoder.begin_render_pass({"clear", {colour}, {}});
        pass.end();
    }
    queue.submit(encoder.finish());
}

void frame_passes(const DrawTarget& target, const ScenePass& scene, const GuiDrawList* overlay,
                  GuiRenderer& gui) {
    // The clear comes first because draw_gui loads the existing contents, so even a frame with
    // neither scene nor overlay starts from the clear colour. An empty scene or a null overlay is
    // simply skipped.
    clear_pass(target.device, target.queue, target.view);
    if (scene) {
        scene(target);
    }
    if (overlay != nullptr) {
        draw_gui(gui, target, *overlay);
    }
}

}  // namespace kr::render
