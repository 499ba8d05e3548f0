/*
 * Draws small textured quads and triangles on the headless device and compares the pixels read
 * back, or the device's draw state counts, with values worked out by hand. QuadRig makes what the
 * tests share, namely the bind group layout, shader module, texture and sampler, and hands out
 * pipelines, uniform groups and vertex or index buffers on request. A test records a pass with
 * these, closes it, submits the encoder and then reads the target. The shader text, the Vertex
 * struct, the bind group layout and the pipeline's vertex layout describe the same data, so a
 * change to one has to be made in the others too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/device_setup.h"
#include "support/headless_gpu.h"

// Drawing through every part a shape draw stands on: vertex and instance
// buffers, an index buffer, a uniform bind group and a texture with its
// sampler, checked pixel by pixel after read-back.
namespace kr::render {
namespace {

using gpu::TextureFormat;

// One source serves both stages: KR_VERTEX and KR_FRAGMENT select the half to compile. The Params
// block stands outside both halves because the vertex stage reads offset and the fragment stage
// reads tint. Under std140 its two vec4s take 32 bytes, the eight floats that QuadRig::params
// uploads. With w fixed at 1, the positions in the tests are already the divided coordinates, -1
// to 1 across the viewport.
const char* const kQuadShader = R"(
layout(std140) uniform Params {
    vec4 tint;
    vec4 offset;  // xy moves the quad, z is its depth
};
#ifdef KR_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 instance_offset;
out vec2 v_uv;
out vec4 v_color;
void vs_quad() {
    gl_Position = vec4(pos + offset.xy + instance_offset, offset.z, 1.0);
    v_uv = uv;
    v_color = color;
}
#endif
#ifdef KR_FRAGMENT
uniform sampler2D tex;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_quad() { out_color = texture(tex, v_uv) * v_color * tint; }
#endif
)";

// Uploaded as raw bytes, so the layout matters: x, y at offset 0, u, v at 8 and the colour at 16,
// 20 bytes in all. The pipeline's attribute offsets repeat these numbers.
struct Vertex {
    float x, y, u, v;
    std::uint8_t rgba[4];
};

// Returns a view of the vector's memory, not a copy, so the vector must live until the call that
// reads the bytes returns. Four vertices give 4 x 20 = 80 bytes. T has to be a type whose raw
// bytes are what the GPU expects.
template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// A device with the quad pipeline's layout, a 2 x 2 texture (top row red,
// green; bottom row blue, white) and helpers to make pipelines and uniforms.
struct QuadRig {
    // Held by reference: the headless GPU must outlive the rig.
    test::HeadlessGpu& g;
    gpu::BindGroupLayout layout;
    gpu::PipelineLayout pipeline_layout;
    gpu::ShaderModule module;
    gpu::Texture texture;
    gpu::Sampler sampler;

    explicit QuadRig(test::HeadlessGpu& gpu) : g(gpu) {
        // Binding 0 is visible to both stages since the vertex stage needs the offset and the
        // fragment stage the tint. The texture and its sampler are read in the fragment stage
        // alone.
        layout = g.device.create_bind_group_layout(
            {"quad",
             {{0, gpu::ShaderStage::VERTEX | gpu::ShaderStage::FRAGMENT,
               gpu::BufferBindingLayout{}},
              {1, gpu::ShaderStage::FRAGMENT, gpu::TextureBindingLayout{}},
              {2, gpu::ShaderStage::FRAGMENT, gpu::SamplerBindingLayout{}}}});
        pipeline_layout = g.device.create_pipeline_layout({"quad", {layout}});
        // Ties the shader's names to the layout's slots. The GLSL sampler2D is one object, but the
        // layout keeps texture and sampler apart, so "tex" names two bindings, 1 and 2.
        module = g.device.create_shader_module(
            {"quad shader", kQuadShader, {{"Params", 0, 0, {}}, {"tex", 0, 1, 2}}});
        gpu::TextureDescriptor d;
        d.label = "quad texture";
        d.size = {2, 2, 1};
        d.format = TextureFormat::rgba8unorm;
        d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
        texture = g.device.create_texture(d);
        std::vector<std::uint8_t> texels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 255};
        // A row is 2 texels x 4 bytes = 8 bytes, and there are 2 rows. The first row in memory is
        // the texture's top row, at v = 0.
        g.queue.write_texture({texture, 0, {}}, texels, {0, 8, 2}, {2, 2, 1});
        // The default sampler does not blend neighbouring texels when magnifying, which the pure
        // colours expected from a 2 x 2 texture on a 4 x 4 target rely on.
        sampler = g.device.create_sampler({});
    }

    // Returns the Result unopened so that a test can stop with the error text. Without a depth
    // state the pipeline suits passes that have no depth attachment; the depth test passes one in
    // to match its attachment.
    Result<gpu::RenderPipeline> pipeline(gpu::PrimitiveState primitive,
                                         std::optional<gpu::DepthStencilState> depth = {}) {
        gpu::RenderPipelineDescriptor d;
        d.label = "quad";
        d.layout = pipeline_layout;
        d.vertex.module = module;
        d.vertex.entry_point = "vs_quad";
        // Slot 0 advances per vertex and slot 1 per instance, 8 bytes (one vec2) at a time. The
        // last number of each attribute is the shader location. The unorm8x4 format turns a colour
        // byte of 255 into 1.0.
        d.vertex.buffers = {
            {sizeof(Vertex),
             gpu::VertexStepMode::vertex,
             {{gpu::VertexFormat::float32x2, 0, 0},
              {gpu::VertexFormat::float32x2, 8, 1},
              {gpu::VertexFormat::unorm8x4, 16, 2}}},
            {8, gpu::VertexStepMode::instance, {{gpu::VertexFormat::float32x2, 0, 3}}}};
        d.primitive = primitive;
        d.depth_stencil = depth;
        d.fragment =
            gpu::FragmentState{module, "fs_quad", {test::opaque_target(TextureFormat::rgba8unorm)}};
        return g.device.create_render_pipeline(d);
    }

    // Takes the tint and then the offset, and fills up to eight floats with zeros: {1, 0.5, 1, 1}
    // is a tint with no offset at depth 0. Each call makes a buffer of its own, so groups with
    // different values can be used in one pass.
    gpu::BindGroup params(std::vector<float> values) {
        values.resize(8, 0.0f);
        gpu::Buffer buffer =
            g.device.create_buffer_init("params", gpu::BufferUsage::UNIFORM, bytes_of(values));
        return g.device.create_bind_group(
            {"quad", layout, {{0, test::whole(buffer)}, {1, texture.create_view()}, {2, sampler}}});
    }

    gpu::Buffer buffer(std::uint32_t usage, std::span<const std::uint8_t> data) {
        return g.device.create_buffer_init("quad data", usage, data);
    }
};

// Corners run clockwise from the top left. Clip y grows upwards and v downwards, so v = 0 goes
// with y = 1 to put the texture's first row at the top.
const std::vector<Vertex> kFullQuad = {{-1, 1, 0, 0, {255, 255, 255, 255}},
                                       {1, 1, 1, 0, {255, 255, 255, 255}},
                                       {1, -1, 1, 1, {255, 255, 255, 255}},
                                       {-1, -1, 0, 1, {255, 255, 255, 255}}};
// Two triangles sharing the diagonal from corner 0 to corner 2: the top-right half, then the
// bottom-left half.
const std::vector<std::uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};
// The shader adds the instance offset to every vertex, so slot 1 needs a buffer even where nothing
// is to move. This one holds a single instance.
const std::vector<float> kNoOffset = {0.0f, 0.0f};

// One pass over the cleared target drawing the first triangle of the
// vertices `draws` times with the pipeline and group.
void submit_triangles(test::HeadlessGpu& g, const gpu::RenderPipeline& pipeline,
                      const gpu::BindGroup& group, const gpu::Texture& target,
                      const gpu::Buffer& vertices, const gpu::Buffer& instances,
                      std::uint32_t draws) {
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        // The inner scope ends the pass object's life before the encoder is finished below.
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"scene", {test::cleared(target.create_view())}, std::nullopt});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, vertices);
        pass.set_vertex_buffer(1, instances);
        for (std::uint32_t i = 0; i < draws; ++i) {
            // Not indexed: it takes the first three vertices in buffer order, and the repeated
            // draws are identical.
            pass.draw(3);
        }
    }
    g.queue.submit(encoder.finish());
}

// Exact channel bytes, compared as a whole where no rounding is expected.
struct Pixel {
    std::uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// The casts make the channels print as numbers; a stream would write a uint8_t as a character.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a)
               << ")";
}

// The rows are packed with no gap between them, four bytes to a pixel: in a 4-wide image, pixel
// (1, 2) starts at byte (2 x 4 + 1) x 4 = 36. The size is not checked here, which is why the tests
// assert it before they look up pixels.
Pixel pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
               std::uint32_t y) {
    std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

TEST(GpuDraw, TexturedIndexedQuadLandsTopRowFirst) {
    KR_HEADLESS_GPU(g);
    QuadRig rig(g);
    auto pipeline = rig.pipeline({});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    gpu::Buffer vertices = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kFullQuad));
    gpu::Buffer instances = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kNoOffset));
    gpu::Buffer indices = rig.buffer(gpu::BufferUsage::INDEX, bytes_of(kQuadIndices));
    // The tint halves green: the uniform reaches the fragment stage.
    gpu::BindGroup group = rig.params({1.0f, 0.5f, 1.0f, 1.0f});

    gpu::Texture target =
        create_capture_texture(g.device, "target", 4, 4, TextureFormat::rgba8unorm);
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"scene", {test::cleared(target.create_view())}, std::nullopt});
        pass.set_pipeline(*pipeline);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, vertices);
        pass.set_vertex_buffer(1, instances);
        pass.set_index_buffer(indices, gpu::IndexFormat::uint16);
        pass.draw_indexed(6);
    }
    g.queue.submit(encoder.finish());

    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, target, 4, 4, TextureFormat::rgba8unorm);
    ASSERT_EQ(pixels.size(), 64u);
    // These are the four texels times the tint (1, 0.5, 1, 1). Half of 255 is 127.5, which can
    // round either way, so green is compared with a tolerance of 1 and the other channels exactly.
    const Pixel red{255, 0, 0, 255}, green{0, 128, 0, 255}, blue{0, 0, 255, 255},
        white{255, 128, 255, 255};
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            // Each texel covers a 2 x 2 block of pixels. The centre of column 1 has u = 1.5 / 4 =
            // 0.375, in the left texel, and that of column 2 has 2.5 / 4 = 0.625, in the right
            // one.
            Pixel expected = y < 2 ? (x < 2 ? red : green) : (x < 2 ? blue : white);
            Pixel got = pixel_at(pixels, 4, x, y);
            EXPECT_EQ(got.r, expected.r);
            EXPECT_NEAR(got.g, expected.g, 1);
            EXPECT_EQ(got.b, expected.b);
            EXPECT_EQ(got.a, expected.a);
        }
    }
}

TEST(GpuDraw, InstanceFromFirstInstanceDrawsInsideTheViewport) {
    KR_HEADLESS_GPU(g);
    QuadRig rig(g);
    auto pipeline = rig.pipeline({});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    // A quad over the viewport's top-left quarter; the instance used (the
    // second) moves it right by half the viewport.
    const std::vector<Vertex> quarter = {{-1, 1, 0, 0, {0, 255, 0, 255}},
                                         {0, 1, 0, 0, {0, 255, 0, 255}},
                                         {0, 0, 0, 0, {0, 255, 0, 255}},
                                         {-1, 0, 0, 0, {0, 255, 0, 255}}};
    // Two instances. The first would throw the quad far outside the view, so if the draw used
    // instance 0 nothing would appear. The second adds 1 to x, half of the clip range of 2.
    const std::vector<float> offsets = {-5.0f, -5.0f, 1.0f, 0.0f};
    // These indices are 32 bits wide, where the other tests use 16, so the format given to
    // set_index_buffer has to be uint32.
    const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
    gpu::Buffer vertices = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(quarter));
    gpu::Buffer instances = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(offsets));
    gpu::Buffer index_buffer = rig.buffer(gpu::BufferUsage::INDEX, bytes_of(indices));
    gpu::BindGroup group = rig.params({1.0f, 1.0f, 1.0f, 1.0f});

    gpu::Texture target =
        create_capture_texture(g.device, "target", 8, 8, TextureFormat::rgba8unorm);
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"scene", {test::cleared(target.create_view())}, std::nullopt});
        pass.set_pipeline(*pipeline);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, vertices);
        pass.set_vertex_buffer(1, instances);
        pass.set_index_buffer(index_buffer, gpu::IndexFormat::uint32);
        // The viewport is the target's top-right quarter: x 4..8, y 0..4.
        pass.set_viewport(4, 0, 4, 4, 0, 1);
        // Six indices, one instance, first index 0, base vertex 0 and first instance 1. The last
        // argument picks the second offset.
        pass.draw_indexed(6, 1, 0, 0, 1);
    }
    g.queue.submit(encoder.finish());

    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, target, 8, 8, TextureFormat::rgba8unorm);
    ASSERT_EQ(pixels.size(), 256u);
    // The texture's top-left texel (red) times the vertex colour (green).
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            // After the offset the quad spans 0 to 1 in clip x and y, the top-right quarter of the
            // 4 x 4 viewport. The viewport starts at x = 4, which gives columns 6 and 7 and rows 0
            // and 1.
            bool inside = x >= 6 && y < 2;
            // Red times green is black, the same colour as the cleared background, so alpha tells
            // a drawn pixel (255) from a cleared one (0).
            Pixel expected = inside ? Pixel{0, 0, 0, 255} : Pixel{0, 0, 0, 0};
            EXPECT_EQ(pixel_at(pixels, 8, x, y), expected);
        }
    }
}

TEST(GpuDraw, FrontFaceAndCullModeFollowClipSpaceWinding) {
    KR_HEADLESS_GPU(g);
    QuadRig rig(g);
    // Counter-clockwise in clip space (y up): bottom-left, bottom-right,
    // top-left; it covers the target's bottom-left half.
    const std::vector<Vertex> triangle = {{-1, -1, 0, 0, {255, 255, 255, 255}},
                                          {1, -1, 0, 0, {255, 255, 255, 255}},
                                          {-1, 1, 0, 0, {255, 255, 255, 255}}};
    gpu::Buffer vertices = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(triangle));
    gpu::Buffer instances = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kNoOffset));
    gpu::BindGroup group = rig.params({1.0f, 1.0f, 1.0f, 1.0f});
    struct Case {
        gpu::FrontFace front;
        gpu::CullMode cull;
        bool drawn;
    };
    // The triangle counts as a front face when ccw is the front and as a back face when cw is. It
    // vanishes when the culled side is the one it shows, and with no culling it is drawn either
    // way.
    const Case kCases[] = {{gpu::FrontFace::ccw, gpu::CullMode::back, true},
                           {gpu::FrontFace::ccw, gpu::CullMode::front, false},
                           {gpu::FrontFace::cw, gpu::CullMode::back, false},
                           {gpu::FrontFace::cw, gpu::CullMode::front, true},
                           {gpu::FrontFace::cw, gpu::CullMode::none, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "front " << int(c.front) << " cull " << int(c.cull));
        auto pipeline = rig.pipeline({gpu::PrimitiveTopology::triangle_list, c.front, c.cull});
        ASSERT_TRUE(pipeline.ok()) << pipeline.error();
        gpu::Texture target =
            create_capture_texture(g.device, "target", 4, 4, TextureFormat::rgba8unorm);
        // The pass clears the new target first, so one case cannot leave pixels behind for the
        // next.
        submit_triangles(g, *pipeline, group, target, vertices, instances, 1);
        std::vector<std::uint8_t> pixels =
            read_texture_pixels(g.device, g.queue, target, 4, 4, TextureFormat::rgba8unorm);
        ASSERT_EQ(pixels.size(), 64u);
        // The bottom-left pixel's centre is at clip (-0.75, -0.75), inside the triangle. The
        // top-right one is at (0.75, 0.75), past the slanted edge x + y = 0, and stays clear in
        // all five cases.
        EXPECT_EQ(pixel_at(pixels, 4, 0, 3).a, c.drawn ? 255 : 0);
        EXPECT_EQ(pixel_at(pixels, 4, 3, 0).a, 0);
    }
}

TEST(GpuDraw, DepthTestKeepsTheNearerQuadAcrossAFlushAndSamplesThroughADepthOnlyView) {
    KR_HEADLESS_GPU(g);
    QuadRig rig(g);
    // Drawing in the order near, far makes the depth test do the work: 0.75 is not less than the
    // stored 0.25, so the far quad is rejected. Without the test the later quad would overwrite
    // the nearer one.
    auto pipeline = rig.pipeline({}, gpu::DepthStencilState{TextureFormat::depth24plus_stencil8,
                                                            true, gpu::CompareFunction::less});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    gpu::Buffer vertices = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kFullQuad));
    gpu::Buffer instances = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kNoOffset));
    gpu::Buffer indices = rig.buffer(gpu::BufferUsage::INDEX, bytes_of(kQuadIndices));
    // Near (depth 0.25) and dark first, then far (0.75) and bright: the far
    // one must not show.
    gpu::BindGroup near = rig.params({0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.25f});
    // The first four values are the tint, the next two the xy offset and the seventh the depth.
    // The eighth is filled in as zero.
    gpu::BindGroup far = rig.params({1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.75f});

    gpu::Texture target =
        create_capture_texture(g.device, "target", 4, 4, TextureFormat::rgba8unorm);
    gpu::TextureDescriptor dd;
    dd.label = "depth";
    dd.size = {4, 4, 1};
    dd.format = TextureFormat::depth24plus_stencil8;
    // TEXTURE_BINDING is needed besides the attachment usage because the second pass samples this
    // texture.
    dd.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::TEXTURE_BINDING;
    gpu::Texture depth = g.device.create_texture(dd);
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"scene",
             {test::cleared(target.create_view())},
             gpu::RenderPassDepthStencilAttachment{depth.create_view(), gpu::DepthOperations{},
                                                   gpu::StencilOperations{}}});
        pass.set_pipeline(*pipeline);
        pass.set_vertex_buffer(0, vertices);
        pass.set_vertex_buffer(1, instances);
        pass.set_index_buffer(indices, gpu::IndexFormat::uint16);
        pass.set_bind_group(0, near);
        pass.draw_indexed(6);
        // A flush between the two keeps the pass, its pipeline, buffers and
        // depth: the far quad, drawn after it without binding them again,
        // still loses.
        pass.flush();
        // Just the group changes here. The pipeline, both vertex buffers and the index buffer are
        // those set before the flush, which is what the test checks.
        pass.set_bind_group(0, far);
        pass.draw_indexed(6);
    }

    // Then the depth, sampled through its depth-only view, is drawn as
    // colour into a second target.
    gpu::TextureViewDescriptor depth_only;
    // The format holds depth and stencil together, and a sampled view has to select one of them.
    depth_only.aspect = gpu::TextureAspect::depth_only;
    // Built by hand because rig.params binds the rig's colour texture, and here the depth view
    // takes its place. The tint of ones leaves the sampled value unchanged. The temporary vector
    // lives to the end of this whole statement, so the view from bytes_of stays valid while the
    // buffer is filled.
    gpu::BindGroup depth_group = g.device.create_bind_group(
        {"depth",
         rig.layout,
         {{0, test::whole(g.device.create_buffer_init(
                  "params", gpu::BufferUsage::UNIFORM,
                  bytes_of(std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0})))},
          {1, depth.create_view(depth_only)},
          {2, rig.sampler}}});
    gpu::Texture depth_picture =
        create_capture_texture(g.device, "depth picture", 4, 4, TextureFormat::rgba8unorm);
    {
        // Recorded in the same encoder after the first pass has closed, so the depth is written
        // before it is sampled. This pass has no depth attachment, hence the texture is never
        // attached and sampled at once.
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"depth picture", {test::cleared(depth_picture.create_view())}, std::nullopt});
        // A pipeline without a depth state, to match this pass.
        pass.set_pipeline(*rig.pipeline({}));
        pass.set_vertex_buffer(0, vertices);
        pass.set_vertex_buffer(1, instances);
        pass.set_index_buffer(indices, gpu::IndexFormat::uint16);
        pass.set_bind_group(0, depth_group);
        pass.draw_indexed(6);
    }
    g.queue.submit(encoder.finish());

    std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, target, 4, 4, TextureFormat::rgba8unorm);
    ASSERT_EQ(pixels.size(), 64u);
    // The top-left texel is red; halved by the near quad's tint.
    EXPECT_NEAR(pixel_at(pixels, 4, 0, 0).r, 128, 1);
    // This corner samples the white texel, whose red is also 255, so half is expected again. The
    // far quad's tint of 1 would have given 255.
    EXPECT_NEAR(pixel_at(pixels, 4, 3, 3).r, 128, 1);
    std::vector<std::uint8_t> depth_pixels =
        read_texture_pixels(g.device, g.queue, depth_picture, 4, 4, TextureFormat::rgba8unorm);
    ASSERT_EQ(depth_pixels.size(), 64u);
    // Depth 0.25 comes back in red, 64 of 255.
    EXPECT_NEAR(depth_pixels[0], 64, 1);
}

// The device counts each draw state once, at its first draw: another
// texture of the same format, size class and sampler is the same state (the
// driver's code for it is made), another format or sampler is a new one,
// a state first drawn while a warm-up counts is not cold afterwards, and a
// warm-up draws no more new states than it was given.
TEST(GpuDraw, CountsEachDrawStateOnceAndTellsTheWarmUpsApart) {
    KR_HEADLESS_GPU(g);
    QuadRig rig(g);
    auto pipeline = rig.pipeline({});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    gpu::Buffer vertices = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kFullQuad));
    gpu::Buffer instances = rig.buffer(gpu::BufferUsage::VERTEX, bytes_of(kNoOffset));
    gpu::Texture target =
        create_capture_texture(g.device, "target", 4, 4, TextureFormat::rgba8unorm);
    // The texels are never written: what is counted depends on the format, the side and the
    // sampler, not on the contents.
    const auto texture_of = [&](TextureFormat format, std::uint32_t side) {
        gpu::TextureDescriptor d;
        d.label = "quad texture";
        d.size = {side, side, 1};
        d.format = format;
        d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::COPY_DST;
        return g.device.create_texture(d);
    };
    // Draws with a fresh buffer and group and returns the running totals, so each expectation
    // below includes the draws before it. The first count is of states first drawn in a warm-up,
    // the second of states first drawn outside one.
    const auto draw_with = [&](const gpu::Texture& texture, const gpu::Sampler& sampler) {
        // Ones in the offset as well move the triangle to (0, 2), (2, 2), (2, 0), which covers no
        // pixel of the view. The counts follow the draw calls, and no pixels are read back in this
        // test.
        std::vector<float> values(8, 1.0f);
        gpu::Buffer buffer =
            g.device.create_buffer_init("params", gpu::BufferUsage::UNIFORM, bytes_of(values));
        gpu::BindGroup group = g.device.create_bind_group(
            {"quad",
             rig.layout,
             {{0, test::whole(buffer)}, {1, texture.create_view()}, {2, sampler}}});
        // The same state twice in the pass.
        submit_triangles(g, *pipeline, group, target, vertices, instances, 2);
        return g.device.draw_state_counts();
    };
    gpu::SamplerDescriptor linear;
    linear.mag_filter = gpu::FilterMode::linear;
    const gpu::Sampler nearest = g.device.create_sampler({});
    const gpu::Sampler filtered = g.device.create_sampler(linear);
    // A separate object with the same settings as the one above, to show that samplers are matched
    // by their settings and not by identity.
    const gpu::Sampler filtered_again = g.device.create_sampler(linear);

    using Counts = gpu::DrawStateCounts;
    // Warmed with an 8 x 8 texture: a later 4 x 4 one of its format and an
    // equal sampler draws warm.
    // A warm-up that may draw no new state leaves the draw out, and says so.
    g.device.begin_warm_up(0);
    // With a budget of 0 both draws are left out and neither count moves. end_warm_up then returns
    // true to say that something was left out.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm, 8), filtered), (Counts{0, 0}));
    EXPECT_TRUE(g.device.end_warm_up());
    g.device.begin_warm_up(1);
    // The draw left out before did not mark its state as made, so it is still new and uses up the
    // budget of 1. The second draw of the pass repeats that state and needs no budget, so
    // end_warm_up returns false.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm, 8), filtered), (Counts{1, 0}));
    EXPECT_FALSE(g.device.end_warm_up());
    // Sides 8 and 4 are both powers of two and fall in one size class, so neither count rises.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm, 4), filtered_again), (Counts{1, 0}));
    // Another sampler, another format, a side that is no power of two: each
    // a state of its own.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm, 4), nearest), (Counts{1, 1}));
    // The format alone differs from the line before, and the second count goes from 1 to 2.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm_srgb, 4), nearest), (Counts{1, 2}));
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm_srgb, 6), nearest), (Counts{1, 3}));
    // A new texture object, but the format, side and sampler were just drawn, so the count stays
    // at 3.
    EXPECT_EQ(draw_with(texture_of(TextureFormat::rgba8unorm_srgb, 6), nearest), (Counts{1, 3}));
}

}  // namespace
}  // namespace kr::render
