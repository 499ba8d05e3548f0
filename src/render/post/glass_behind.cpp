/*
 * Sets up what the glass shading binds as its backdrop and records the copy that fills it.
 * create_glass_behind_texture builds the placeholder group from the same layout and sampler it
 * returns, so a group made from those two can take its place. copy_glass_behind works on the
 * textures of the stage's targets, and its result tells the caller whether a copy was recorded.
 */
#include "render/post/glass_behind.h"

#include <algorithm>

namespace kr::render::post {

using namespace gpu;

GlassBehind create_glass_behind_texture(const Device& device, const Queue& queue) {
    GlassBehind out;
    out.layout = device.create_bind_group_layout(
        {"glass behind",
         {{0, ShaderStage::FRAGMENT, TextureBindingLayout{TextureSampleType::float_filterable}},
          {1, ShaderStage::FRAGMENT, SamplerBindingLayout{SamplerBindingType::filtering}}}});
    SamplerDescriptor s;
    s.mag_filter = FilterMode::linear;
    s.min_filter = FilterMode::linear;
    s.mipmap_filter = FilterMode::nearest;
    out.sampler = device.create_sampler(s);
    TextureDescriptor t;
    t.label = "glass behind (none)";
    t.size = {1, 1, 1};
    t.format = TextureFormat::rgba8unorm;
    t.usage = TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST;
    Texture black = device.create_texture(t);
    const std::uint8_t texel[4] = {0, 0, 0, 255};
    queue.write_texture({black, 0, {}}, texel, {0, 4, 1}, {1, 1, 1});
    out.none = device.create_bind_group(
        {"glass behind (none)", out.layout, {{0, black.create_view()}, {1, out.sampler}}});
    return out;
}

bool copy_glass_behind(const PostStage& stage, CommandEncoder& encoder, std::uint32_t x,
                       std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (!stage.targets || !stage.targets->glass_behind.valid()) {
        return false;
    }
    const PostTargets& t = *stage.targets;
    // The subtractions stop at 0: a region starting outside copies nothing.
    const std::uint32_t w = std::min(t.width - std::min(x, t.width), width);
    // With targets 1080 high, y 1000 and height 200 give 80 rows, and y 1200 gives none.
    const std::uint32_t h = std::min(t.height - std::min(y, t.height), height);
    if (w == 0 || h == 0) {
        return false;
    }
    // Both sides use the same origin, so a fragment finds the scene behind it at its own screen
    // position.
    encoder.copy_texture_to_texture({t.hdr_scene, 0, {x, y, 0}}, {t.glass_behind, 0, {x, y, 0}},
                                    {w, h, 1});
    return true;
}

}  // namespace kr::render::post
