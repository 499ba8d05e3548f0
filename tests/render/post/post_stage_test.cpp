/*
 * Paints known colours and depths into a post stage's scene targets, runs the stage on a headless
 * device and compares the pixels read back with values worked out on the CPU. PostRig carries the
 * common path: it builds the fill pipeline once, makes a stage for a set of extras, then records a
 * clear, the scene paint and the post passes on one encoder, submits it and reads the output. The
 * glass tests go round that path and record paints and copies by hand, because their result
 * depends on the order within the encoder. The remaining tests check target sizes, the passes
 * reported and the uniform's values.
 */
#include "render/post/post_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/device_setup.h"
#include "render/post/glass_behind.h"
#include "support/headless_gpu.h"

// The post stage drawn on a headless device: a test pipeline paints the
// "hdr scene" and "post depth" targets as the frame's scene pass would, the
// stage composites into an RGBA8 output, and the output is read back.
namespace kr::render::post {
namespace {

using gpu::TextureFormat;

// The scene shader repeats both values to encode its depth, and test_view hands them to the stage
// to decode it. All three places have to agree, or the stage would see surfaces at the wrong
// distance.
constexpr float kNear = 0.1f;
constexpr float kFar = 100.0f;

// Paints a colour, a rectangle of another colour, and a depth: sky, a plane
// facing the camera, a plane tilted up the screen, or a V-shaped crease
// whose floor runs down the middle of the screen.
const char* const kSceneShader = R"(
layout(std140) uniform Fill {
    vec4 colour;
    vec4 spot_colour;
    vec4 spot;   // pixels x0, y0 (inclusive) to x1, y1 (exclusive)
    vec4 shape;  // x: 0 sky, 1 facing plane, 2 crease, 3 tilted plane; y distance; z slope
};
#ifdef KR_VERTEX
out vec2 v_uv;
void vs_scene() {
    vec2 q = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(q, 0.0, 1.0);
    v_uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
}
#endif
#ifdef KR_FRAGMENT
in vec2 v_uv;
layout(location = 0) out vec4 out_color;
const float kNear = 0.1;
const float kFar = 100.0;
void fs_scene() {
    vec2 px = gl_FragCoord.xy;
    bool in_spot = all(greaterThanEqual(px, spot.xy)) && all(lessThan(px, spot.zw));
    out_color = in_spot ? spot_colour : colour;
    // The camera's field of view is 90 degrees both ways: a point at view
    // distance l under uv lies at x = (2u - 1) l, y = (1 - 2v) l.
    float ax = 2.0 * v_uv.x - 1.0;
    float ay = 1.0 - 2.0 * v_uv.y;
    float l = shape.y;
    if (shape.x == 2.0) {
        l = shape.y / (1.0 + shape.z * abs(ax));  // distance = L - slope |x|
    } else if (shape.x == 3.0) {
        l = shape.y / (1.0 + shape.z * ay);  // distance = L - slope y
    }
    gl_FragDepth = shape.x == 0.0 ? 1.0 : kFar * (l - kNear) / (l * (kFar - kNear));
}
#endif
)";

// Mirrors the shader's std140 block: four vec4 of 16 bytes each, in the same order and without
// padding. paint copies it byte for byte, so a new member has to be added on both sides.
struct Fill {
    std::array<float, 4> colour{};
    std::array<float, 4> spot_colour{};
    std::array<float, 4> spot{};
    std::array<float, 4> shape{};
};

// The shader compares these numbers with shape.x. Being constants of an unscoped enum, they can
// stand directly in a braced list of floats.
enum Shape { kSky = 0, kFacing = 1, kCrease = 2, kTilted = 3 };

struct Pixel {
    int r, g, b, a;
};

Pixel pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
               std::uint32_t y) {
    // Rows are packed without padding, four bytes a pixel: in a 16-wide image, pixel (7, 9) starts
    // at (9 x 16 + 7) x 4 = 604.
    std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

int to_byte(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The camera the scene shader assumes, with the fog far away.
PostView test_view() {
    PostView view;
    view.near = kNear;
    view.far = kFar;
    // The tangent of 45 degrees, half of the 90-degree field of view by which the scene shader
    // shapes its tilted plane and its crease.
    view.tan_half_fov_x = 1.0f;
    view.tan_half_fov_y = 1.0f;
    view.visible_distance = 100.0f;
    view.fog_distance = 100.0f;
    view.camera_z = 10.0f;
    view.view_axes_z = {0.0f, 0.0f, 1.0f};
    return view;
}

GraphicsExtras extras_of(std::uint8_t ssao, bool hdr, bool glass, float bloom) {
    GraphicsExtras e;
    e.ssao = ssao;
    e.hdr = hdr;
    e.glass_jar = glass;
    e.bloom = bloom;
    e.ao_strength = 1.0f;
    return e;
}

// Holds the GPU by reference, so the HeadlessGpu has to be declared before the rig and outlive it.
// The view is a plain member that run passes on, which lets a test change the fog between two
// runs.
struct PostRig {
    test::HeadlessGpu& g;
    GlassBehind glass;
    gpu::BindGroupLayout fill_layout;
    gpu::RenderPipeline fill;
    PostView view = test_view();

    explicit PostRig(test::HeadlessGpu& gpu) : g(gpu) {
        glass = create_glass_behind_texture(g.device, g.queue);
        fill_layout = g.device.create_bind_group_layout(
            {"fill",
             {{0, gpu::ShaderStage::VERTEX | gpu::ShaderStage::FRAGMENT,
               gpu::BufferBindingLayout{}}}});
        gpu::ShaderModule module =
            g.device.create_shader_module({"scene fill", kSceneShader, {{"Fill", 0, 0, {}}}});
        gpu::RenderPipelineDescriptor d;
        d.label = "fill";
        d.layout = g.device.create_pipeline_layout({"fill", {fill_layout}});
        d.vertex.module = module;
        d.vertex.entry_point = "vs_scene";
        // Writes depth and compares with always, so a second paint replaces the first whatever
        // distance either one has.
        d.depth_stencil = gpu::DepthStencilState{TextureFormat::depth24plus_stencil8, true,
                                                 gpu::CompareFunction::always};
        d.fragment = gpu::FragmentState{
            module, "fs_scene", {test::opaque_target(post_hdr_format(g.device.features()))}};
        auto made = g.device.create_render_pipeline(d);
        // An ASSERT returns from its function and cannot be used in a constructor. A failure is
        // therefore recorded here and the pipeline is left empty.
        EXPECT_TRUE(made.ok()) << made.error();
        if (made.ok()) {
            fill = *made;
        }
    }

    Result<PostStage> stage(const GraphicsExtras& extras, std::uint32_t width,
                            std::uint32_t height) {
        KR_TRY(stage, create_post_pipelines(g.device, g.queue, TextureFormat::rgba8unorm, extras));
        create_post_targets(*stage, g.device, width, height, TextureFormat::depth24plus_stencil8,
                            glass.layout, glass.sampler);
        return std::move(*stage);
    }

    // The frame's scene pass: colour into "hdr scene", depth into "post depth".
    void paint(gpu::CommandEncoder& encoder, const PostStage& stage, const Fill& fill_values) {
        std::vector<std::uint8_t> bytes(sizeof(Fill));
        std::memcpy(bytes.data(), &fill_values, sizeof(Fill));
        // Each paint gets a buffer of its own. Two paints may be recorded on one encoder before it
        // is submitted, and with a shared buffer the later values could show up in the earlier
        // paint.
        gpu::Buffer uniform = g.device.create_buffer_init("fill", gpu::BufferUsage::UNIFORM, bytes);
        gpu::BindGroup group =
            g.device.create_bind_group({"fill", fill_layout, {{0, test::whole(uniform)}}});
        gpu::RenderPassDepthStencilAttachment depth;
        depth.view = stage.targets->depth_view;
        depth.depth_ops = gpu::DepthOperations{};
        depth.stencil_ops = gpu::StencilOperations{};
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"scene", {test::cleared(stage.targets->hdr_scene_view)}, depth});
        pass.set_pipeline(fill);
        pass.set_bind_group(0, group);
        // Three vertices made from gl_VertexID, at (-1, -1), (3, -1) and (-1, 3): one triangle
        // that covers the whole target without a vertex buffer.
        pass.draw(3);
    }

    // Paints the scene and composites it into a width x height output
    // cleared to `background`, within `rect` (the whole output when empty).
    std::vector<std::uint8_t> run(const PostStage& stage, const Fill& fill_values,
                                  std::uint32_t width, std::uint32_t height,
                                  gpu::Color background = {0, 0, 0, 1},
                                  std::array<std::uint32_t, 4> rect = {},
                                  std::vector<std::string>* marks = nullptr) {
        gpu::Texture output =
            create_capture_texture(g.device, "output", width, height, TextureFormat::rgba8unorm);
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        {
            // The inner scope ends this pass before paint opens its own on the same encoder. The
            // clear gives pixels outside the rectangle a known colour.
            gpu::RenderPass clear = encoder.begin_render_pass(
                {"clear", {test::cleared(output.create_view(), background)}, std::nullopt});
        }
        paint(encoder, stage, fill_values);
        PostOutput out;
        out.view = output.create_view();
        // A width of 0 stands for the default argument and selects the whole output.
        if (rect[2] == 0) {
            rect = {0, 0, width, height};
        }
        out.x = rect[0];
        out.y = rect[1];
        out.width = rect[2];
        out.height = rect[3];
        PostMark mark;
        if (marks != nullptr) {
            mark = [marks](gpu::CommandEncoder&, const std::string& label) {
                marks->push_back(label);
            };
        }
        run_post(stage, g.queue, encoder, out, view, mark);
        g.queue.submit(encoder.finish());
        return read_texture_pixels(g.device, g.queue, output, width, height,
                                   TextureFormat::rgba8unorm);
    }
};

// Names the stage var, a reference into the result var_made, which lives to the end of the scope.
// The macro expands to several statements, one of them an ASSERT that returns, so it belongs in a
// braced scope of a void function such as a test body.
#define KR_POST_STAGE(var, rig, extras, w, h)           \
    auto var##_made = (rig).stage((extras), w, h);      \
    ASSERT_TRUE(var##_made.ok()) << var##_made.error(); \
    PostStage& var = *var##_made

TEST(PostStage, WithEveryEffectOffTheSceneIsCopiedIntoTheOutputRectangle) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    // A 4 x 4 scene (render scale 0.5) with its top-left 2 x 2 red (below
    // the tone map's knee), scaled
    // into the 8 x 8 rectangle at (4, 4) of a blue 16 x 16 output.
    Fill fill;
    fill.colour = {0.25f, 0.5f, 0.75f, 1.0f};
    fill.spot_colour = {0.75f, 0.0f, 0.0f, 1.0f};
    fill.spot = {0, 0, 2, 2};
    fill.shape = {kFacing, 5.0f, 0, 0};
    struct Case {
        const char* name;
        GraphicsExtras extras;
    };
    const Case kCases[] = {
        {"nothing on", extras_of(0, false, false, 0.0f)},
        {"glass only", extras_of(0, false, true, 0.0f)},
        // Bloom strength 0 skips the bloom; the tone map keeps values below
        // its knee.
        {"hdr without bloom", extras_of(0, true, false, 0.0f)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KR_POST_STAGE(stage, rig, c.extras, 4, 4);
        std::vector<std::uint8_t> pixels = rig.run(stage, fill, 16, 16, {0, 0, 1, 1}, {4, 4, 8, 8});
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const Pixel p = pixel_at(pixels, 16, x, y);
                // The composite may not touch a pixel outside the half-open range 4 to 11, so the
                // blue there is compared exactly.
                const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
                if (!inside) {
                    ASSERT_EQ(p.r, 0);
                    ASSERT_EQ(p.g, 0);
                    ASSERT_EQ(p.b, 255);
                    continue;
                }
                // The rows and columns where bilinear upscaling blends the
                // two colours are left out.
                const std::uint32_t rx = x - 4, ry = y - 4;
                // One scene pixel covers two output pixels. Output column 3 has its centre at 3.5
                // / 2 = 1.75 in the scene, between the centres 1.5 (red) and 2.5 (not red), and
                // column 4 at 2.25, so both are mixtures. Column 2, at 1.25, lies between two red
                // centres and column 5, at 2.75, between two of the other colour.
                if (rx == 3 || rx == 4 || ry == 3 || ry == 4) {
                    continue;
                }
                const bool red = rx < 3 && ry < 3;
                ASSERT_NEAR(p.r, red ? 191 : 64, 1);
                ASSERT_NEAR(p.g, red ? 0 : 128, 1);
                ASSERT_NEAR(p.b, red ? 0 : 191, 1);
                ASSERT_EQ(p.a, 255);
            }
        }
    }
}

// The composite's tone map, computed on the CPU.
float soft_clip(float x) {
    // Below the knee the exponential term is 0 and x comes back unchanged. Above it the value
    // nears 1 without a jump in slope: x = 1 gives 0.8 + 0.2 x (1 - 1/e), about 0.926, or byte
    // 236.
    const float k = 0.8f;
    return std::min(x, k) + (1.0f - k) * (1.0f - std::exp(-std::max(x - k, 0.0f) / (1.0f - k)));
}

TEST(PostStage, ToneMapFollowsTheSoftClipCurve) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    KR_POST_STAGE(stage, rig, extras_of(0, true, false, 0.0f), 16, 16);
    // Values a 5-bit mantissa holds exactly, so that rg11b10ufloat and
    // rgba16float scenes give the same answer; around and above the knee.
    const std::array<float, 3> kValues[] = {
        {0.25f, 0.5f, 0.75f},
        {0.78125f, 0.8125f, 0.875f},
        {1.0f, 1.25f, 1.5f},
        {2.0f, 4.0f, 64.0f},
    };
    for (const auto& v : kValues) {
        SCOPED_TRACE(testing::Message() << v[0] << ", " << v[1] << ", " << v[2]);
        Fill fill;
        fill.colour = {v[0], v[1], v[2], 1.0f};
        fill.shape = {kFacing, 5.0f, 0, 0};
        std::vector<std::uint8_t> pixels = rig.run(stage, fill, 16, 16);
        const Pixel p = pixel_at(pixels, 16, 7, 9);
        EXPECT_NEAR(p.r, to_byte(soft_clip(v[0])), 2);
        EXPECT_NEAR(p.g, to_byte(soft_clip(v[1])), 2);
        EXPECT_NEAR(p.b, to_byte(soft_clip(v[2])), 2);
        // The same everywhere: the curve works per pixel.
        const Pixel corner = pixel_at(pixels, 16, 0, 15);
        EXPECT_EQ(corner.r, p.r);
        EXPECT_EQ(corner.b, p.b);
    }
    // The curve gives about 0.9995 here, which a byte rounds to 255, so the pixels could not tell
    // it from 1. The float shows that the curve stays below white.
    EXPECT_LT(soft_clip(2.0f), 1.0f);
}

TEST(PostStage, BloomSpreadsABrightPixelAndLeavesADarkFrameDark) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    KR_POST_STAGE(stage, rig, extras_of(0, true, false, 1.0f), 32, 32);

    Fill dark;
    dark.colour = {0.2f, 0.2f, 0.2f, 1.0f};
    dark.shape = {kFacing, 5.0f, 0, 0};
    std::vector<std::uint8_t> pixels = rig.run(stage, dark, 32, 32);
    for (std::uint32_t i = 0; i < 32 * 32; ++i) {
        // The frame is grey, so the red byte stands for all three: 0.2 x 255 = 51. Bloom at full
        // strength must add nothing to it.
        ASSERT_NEAR(pixels[i * 4], 51, 1) << "pixel " << i;
    }

    Fill bright = dark;
    bright.colour = {0.05f, 0.05f, 0.05f, 1.0f};
    bright.spot_colour = {100.0f, 100.0f, 100.0f, 1.0f};
    bright.spot = {16, 16, 17, 17};
    pixels = rig.run(stage, bright, 32, 32);
    const int background = to_byte(0.05f);
    // The bright spot is the single pixel (16, 16). The samples lie 3 pixels, 8 pixels and about
    // 23 pixels away from it, and the glow has to fall off in that order.
    const int at = pixel_at(pixels, 32, 16, 16).r;
    const int near = pixel_at(pixels, 32, 19, 16).r;
    const int farther = pixel_at(pixels, 32, 16, 24).r;
    const int corner = pixel_at(pixels, 32, 0, 0).r;
    EXPECT_GE(at, 250);
    EXPECT_GT(near, background + 60) << near;
    EXPECT_GT(near, farther + 20) << near << " " << farther;
    EXPECT_GT(farther, corner) << farther << " " << corner;
    // Bloom adds light, so even the far corner may not drop below the painted background of 13.
    EXPECT_GE(corner, background);
}

TEST(PostStage, SsaoDarkensACreaseAndLeavesFlatSurfacesAlone) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    KR_POST_STAGE(stage, rig, extras_of(1, false, false, 0.0f), 32, 32);
    Fill fill;
    fill.colour = {0.5f, 0.5f, 0.5f, 1.0f};
    // With hdr and bloom off the grey reaches the output unchanged as 128, so a lower value comes
    // from occlusion.
    const int lit = to_byte(0.5f);

    // A plane facing the camera gets no occlusion at all. On a tilted one
    // the taps read the half-resolution depth at whole texels, a staircase
    // that this tiny target makes coarse: a little darkening is allowed
    // there, far less than a crease gets.
    struct Flat {
        const char* name;
        std::array<float, 4> shape;
        int darkest;
    };
    // The sky and the facing plane have to keep the full 128 at their darkest pixel. The tilted
    // plane may fall to 128 x 85 / 100 = 108 in whole numbers.
    const Flat kFlat[] = {
        {"sky", {kSky, 0, 0, 0}, lit},
        {"plane facing the camera", {kFacing, 5.0f, 0, 0}, lit},
        {"tilted plane", {kTilted, 5.0f, 0.25f, 0}, lit * 85 / 100},
    };
    for (const Flat& c : kFlat) {
        SCOPED_TRACE(c.name);
        fill.shape = c.shape;
        std::vector<std::uint8_t> pixels = rig.run(stage, fill, 32, 32);
        int darkest = 255;
        for (std::uint32_t i = 0; i < 32 * 32; ++i) {
            darkest = std::min<int>(darkest, pixels[i * 4]);
        }
        EXPECT_GE(darkest, c.darkest);
    }

    // Walls at 45 degrees meeting 4 m away down the middle column.
    fill.shape = {kCrease, 4.0f, 1.0f, 0};
    // The distance is 4 / (1 + |x|), with x running from -1 to 1 across the screen: about 4 in the
    // middle and about 2 at the sides.
    std::vector<std::uint8_t> pixels = rig.run(stage, fill, 32, 32);
    for (std::uint32_t y = 4; y < 28; y += 4) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        // The floor of the crease falls between columns 15 and 16, so both are checked. The limit
        // is 128 x 6 / 10 = 76, far below the 108 allowed to the tilted plane.
        EXPECT_LT(pixel_at(pixels, 32, 16, y).r, lit * 6 / 10);
        EXPECT_LT(pixel_at(pixels, 32, 15, y).r, lit * 6 / 10);
        // The walls are darker near the floor of the crease than at the
        // screen's edge.
        EXPECT_LT(pixel_at(pixels, 32, 16, y).r, pixel_at(pixels, 32, 1, y).r);
    }

    // Inside a dense height-fog band around the camera every pixel is fully
    // fogged, and fog is never occluded.
    rig.view.fog_volumes[0] = {0.1f, 0.0f, 20.0f, 0.0f};
    // The same crease as before, with just the fog changed. The painted grey has to come back
    // exactly, since fog drawn over a surface would otherwise carry the crease's dark stripe.
    pixels = rig.run(stage, fill, 32, 32);
    for (std::uint32_t i = 0; i < 32 * 32; ++i) {
        ASSERT_EQ(pixels[i * 4], lit) << "pixel " << i;
    }
}

// Draws the bind group's "scene behind" texel by texel into an RGBA8 target.
std::vector<std::uint8_t> read_behind(test::HeadlessGpu& g, const GlassBehind& glass,
                                      const gpu::BindGroup& group, std::uint32_t size) {
    // Fetches texels without filtering, so the bytes are the copied ones. The coordinate is
    // limited to the last texel, because the output may be larger than the texture and a fetch
    // outside it is undefined.
    const char* const kShader = R"(
#ifdef KR_VERTEX
void vs_behind() {
    vec2 q = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(q, 0.0, 1.0);
}
#endif
#ifdef KR_FRAGMENT
uniform sampler2D scene_behind;
layout(location = 0) out vec4 out_color;
void fs_behind() {
    ivec2 last = textureSize(scene_behind, 0) - 1;
    out_color = texelFetch(scene_behind, min(ivec2(gl_FragCoord.xy), last), 0);
}
#endif
)";
    gpu::ShaderModule module =
        g.device.create_shader_module({"behind", kShader, {{"scene_behind", 0, 0, 1}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "behind";
    d.layout = g.device.create_pipeline_layout({"behind", {glass.layout}});
    d.vertex.module = module;
    d.vertex.entry_point = "vs_behind";
    d.fragment =
        gpu::FragmentState{module, "fs_behind", {test::opaque_target(TextureFormat::rgba8unorm)}};
    auto pipeline = g.device.create_render_pipeline(d);
    EXPECT_TRUE(pipeline.ok()) << pipeline.error();
    // A function that returns a value cannot use ASSERT. It gives back an empty vector instead,
    // and the callers check the size before they index the pixels.
    if (!pipeline.ok()) {
        return {};
    }
    gpu::Texture target =
        create_capture_texture(g.device, "behind", size, size, TextureFormat::rgba8unorm);
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        gpu::RenderPass pass =
            encoder.begin_render_pass({"behind", {test::cleared(target.create_view())}, {}});
        pass.set_pipeline(*pipeline);
        pass.set_bind_group(0, group);
        pass.draw(3);
    }
    g.queue.submit(encoder.finish());
    return read_texture_pixels(g.device, g.queue, target, size, size, TextureFormat::rgba8unorm);
}

TEST(GlassBehind, CopiesTheSceneRegionAndOtherwiseShowsOpaqueBlack) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    std::vector<std::uint8_t> none = read_behind(g, rig.glass, rig.glass.none, 2);
    ASSERT_EQ(none.size(), 16u);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(none[1], 0);
    EXPECT_EQ(none[2], 0);
    EXPECT_EQ(none[3], 255);

    // Without the glass extra there is no backdrop and nothing to copy.
    {
        KR_POST_STAGE(plain, rig, extras_of(0, true, false, 0.0f), 16, 16);
        EXPECT_FALSE(plain.targets->glass_behind_group.has_value());
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        EXPECT_FALSE(copy_glass_behind(plain, encoder, 0, 0, 16, 16));
    }

    KR_POST_STAGE(stage, rig, extras_of(0, false, true, 0.0f), 16, 16);
    ASSERT_TRUE(stage.targets->glass_behind_group.has_value());
    EXPECT_EQ(stage.targets->glass_behind.size().width, 16u);
    Fill first;
    first.colour = {0.25f, 0.25f, 0.25f, 1.0f};
    first.shape = {kFacing, 5.0f, 0, 0};
    Fill second = first;
    second.colour = {0.75f, 0.5f, 0.0f, 1.0f};
    // One encoder records paint, copy, paint, copy, and the order decides the result: the backdrop
    // takes the first colour everywhere, then the second colour where the later copy reaches.
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    rig.paint(encoder, stage, first);
    EXPECT_TRUE(copy_glass_behind(stage, encoder, 0, 0, 16, 16));
    rig.paint(encoder, stage, second);
    // A region running past the targets is cut to them; one starting at
    // their edge copies nothing.
    EXPECT_TRUE(copy_glass_behind(stage, encoder, 4, 8, 100, 100));
    // Both are empty regions: x = 16 is the first column past the 16-wide target, and the other
    // has a height of 0. They return false.
    EXPECT_FALSE(copy_glass_behind(stage, encoder, 16, 0, 4, 4));
    EXPECT_FALSE(copy_glass_behind(stage, encoder, 0, 3, 4, 0));
    g.queue.submit(encoder.finish());

    std::vector<std::uint8_t> pixels =
        read_behind(g, rig.glass, *stage.targets->glass_behind_group, 16);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const Pixel p = pixel_at(pixels, 16, x, y);
            // The copy from (4, 8) was cut to 12 x 8 pixels, the lower right part. The rest still
            // shows the first paint's 64.
            const bool copied_again = x >= 4 && y >= 8;
            ASSERT_NEAR(p.r, copied_again ? 191 : 64, 1);
            ASSERT_NEAR(p.g, copied_again ? 128 : 64, 1);
            ASSERT_NEAR(p.b, copied_again ? 0 : 64, 1);
        }
    }
}

TEST(PostStage, TargetsFollowTheSceneSizeAndTheExtras) {
    KR_HEADLESS_GPU(g);
    PostRig rig(g);
    // A 0 x 0 scene still gets 1 x 1 targets, and so do its SSAO and bloom.
    KR_POST_STAGE(stage, rig, extras_of(2, true, true, 0.5f), 0, 0);
    // Refers into stage.targets, which the create_post_targets call further down fills anew, so
    // the checks on the tiny targets come before it.
    const PostTargets& tiny = *stage.targets;
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.hdr_scene.size().height, 1u);
    ASSERT_TRUE(tiny.ssao.has_value());
    EXPECT_EQ(tiny.ssao->width, 1u);
    ASSERT_EQ(tiny.bloom.size(), kBloomLevels);
    EXPECT_EQ(tiny.bloom[3].size().width, 1u);
    // Four levels have three steps between them, on the way down and on the way up.
    EXPECT_EQ(tiny.bloom_down.size(), 3u);
    EXPECT_EQ(tiny.bloom_up.size(), 3u);

    create_post_targets(stage, g.device, 40, 24, TextureFormat::depth24plus_stencil8,
                        rig.glass.layout, rig.glass.sampler);
    const auto* scene = stage.targets->hdr_scene.impl_.get();
    EXPECT_EQ(stage.targets->hdr_scene.size().width, 40u);
    EXPECT_EQ(stage.targets->ssao->width, 20u);
    EXPECT_EQ(stage.targets->ssao->height, 12u);
    EXPECT_FLOAT_EQ(stage.targets->ao_texel[0], 1.0f / 20.0f);
    // Bloom starts at a quarter of the scene's size, 24 / 4 = 6 rows, while SSAO works at half, 20
    // x 12.
    EXPECT_FLOAT_EQ(stage.targets->bloom_texel[1], 1.0f / 6.0f);
    EXPECT_EQ(stage.targets->glass_behind.size().height, 24u);
    // An unchanged size keeps every target.
    create_post_targets(stage, g.device, 40, 24, TextureFormat::depth24plus_stencil8,
                        rig.glass.layout, rig.glass.sampler);
    // The pointer is compared because a new texture of the same size would pass a check of its
    // dimensions.
    EXPECT_EQ(stage.targets->hdr_scene.impl_.get(), scene);

    // The first level is a quarter of the scene and each further one half of the level before,
    // rounded down: 45 rows become 22.
    const auto sizes = bloom_level_sizes(1280, 720);
    const std::uint32_t kExpected[4][2] = {{320, 180}, {160, 90}, {80, 45}, {40, 22}};
    for (std::size_t i = 0; i < kBloomLevels; ++i) {
        EXPECT_EQ(sizes[i].width, kExpected[i][0]) << i;
        EXPECT_EQ(sizes[i].height, kExpected[i][1]) << i;
    }

    // Which passes run, as the timer sees them.
    struct Case {
        const char* name;
        GraphicsExtras extras;
        bool ssao_records;
        bool bloom_records;
        std::vector<std::string> marks;
    };
    // What a stage creates and what it runs are separate questions. With hdr on and bloom 0 the
    // bloom records exist, yet no bloom pass is marked. With hdr off there is neither, even at
    // bloom strength 1.
    const Case kCases[] = {
        {"everything", extras_of(1, true, true, 0.7f), true, true, {"ssao", "bloom", "composite"}},
        {"hdr, bloom 0", extras_of(0, true, false, 0.0f), false, true, {"composite"}},
        {"ssao only", extras_of(2, false, false, 1.0f), true, false, {"ssao", "composite"}},
        {"glass only", extras_of(0, false, true, 1.0f), false, false, {"composite"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KR_POST_STAGE(s, rig, c.extras, 8, 8);
        EXPECT_EQ(s.targets->ssao_blur.has_value(), c.ssao_records);
        EXPECT_EQ(s.targets->bloom_pre.has_value(), c.bloom_records);
        EXPECT_EQ(s.targets->glass_behind.valid(), c.extras.glass_jar);
        std::vector<std::string> marks;
        Fill fill;
        fill.shape = {kFacing, 5.0f, 0, 0};
        rig.run(s, fill, 8, 8, {0, 0, 0, 1}, {}, &marks);
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(PostStage, UniformTakesItsStrengthsFromTheExtras) {
    PostView view = test_view();
    view.fog_volumes[1] = {50.0f, 2.0f, 8.0f, 0.0f};
    struct Case {
        const char* name;
        GraphicsExtras extras;
        Vec4 params;
        float radius;
    };
    GraphicsExtras strong = extras_of(2, true, false, 3.0f);
    strong.ao_strength = 5.0f;
    // The first parameter is the bloom strength times 1.875: 0.4 gives 0.75, and 3 is first
    // clamped to 1. The second is 1 with hdr and 0 without, and without hdr the bloom is 0 as
    // well. The third grows with the AO strength: 3.2 at strength 1 for normal, and 6.8 for high,
    // where 5 is clamped to 2. With SSAO off the last two and the radius are 0.
    const Case kCases[] = {
        {"normal ssao, hdr", extras_of(1, true, false, 0.4f), {0.75f, 1.0f, 3.2f, 8.0f}, 3.0f},
        // Strengths are clamped to their ranges: bloom 1 gives 1.875, AO 2.
        {"high ssao, clamped", strong, {1.875f, 1.0f, 6.8f, 12.0f}, 3.5f},
        {"no hdr", extras_of(0, false, true, 1.0f), {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Post p = make_post_uniform(c.extras, view, {0.25f, 0.5f});
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(p.params[i], c.params[i]) << i;
        }
        EXPECT_FLOAT_EQ(p.texel[2], c.radius);
        EXPECT_FLOAT_EQ(p.texel[3], 100.0f);
        EXPECT_FLOAT_EQ(p.extra[0], 0.25f);
        EXPECT_FLOAT_EQ(p.extra[1], 0.5f);
        // From here on the values come from the view and do not depend on the extras: the camera
        // height, the z part of its axes and the fog volume, which keeps its index 1.
        EXPECT_FLOAT_EQ(p.fog[1], 10.0f);
        EXPECT_FLOAT_EQ(p.up[2], 1.0f);
        EXPECT_FLOAT_EQ(p.vols[1][0], 50.0f);
        EXPECT_FLOAT_EQ(p.vols[1][2], 8.0f);
    }
}

}  // namespace
}  // namespace kr::render::post
