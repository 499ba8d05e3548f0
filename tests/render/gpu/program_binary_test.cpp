#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "render/device_setup.h"
#include "support/headless_gpu.h"

// Programs made again by the same device are shared, and programs kept as
// files are loaded by the next device (the next start) unless the file is
// another driver's, another version's, another source's or damaged: then it
// is removed, the program compiled and kept anew. Each device here is a
// headless context of its own, as each start of the game has.
namespace kr::render {
namespace {

namespace fs = std::filesystem;
using gpu::TextureFormat;

const char* const kColourShader = R"(
layout(std140) uniform Params { vec4 colour; };
#ifdef KR_VERTEX
void vs_main() {
    // One triangle over the whole target.
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef KR_FRAGMENT
layout(location = 0) out vec4 out_colour;
void fs_main() { out_colour = colour; }
#endif
)";

// A pipeline of the colour shader (with `extra` before the source) on the
// device, and the colour it draws with it on a 2 x 2 target.
struct Drawn {
    gpu::ProgramCounts counts;
    std::vector<std::uint8_t> pixel;
    bool binaries = false;
};

// What a start that finds `kept` programs in the folder counts for them: a
// driver without binaries compiles them from their kept sources.
gpu::ProgramCounts loaded(const Drawn& d, std::uint64_t kept, std::uint64_t shared = 0) {
    return d.binaries ? gpu::ProgramCounts{0, kept, shared} : gpu::ProgramCounts{kept, 0, shared};
}

Drawn draw_with_program(test::HeadlessGpu& g, const std::string& extra = {}) {
    gpu::BindGroupLayout layout = g.device.create_bind_group_layout(
        {"params", {{0, gpu::ShaderStage::FRAGMENT, gpu::BufferBindingLayout{}}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "colour";
    d.layout = g.device.create_pipeline_layout({"params", {layout}});
    d.vertex.module = g.device.create_shader_module(
        {"colour shader", extra + kColourShader, {{"Params", 0, 0, {}}}});
    d.vertex.entry_point = "vs_main";
    d.fragment = gpu::FragmentState{
        d.vertex.module, "fs_main", {test::opaque_target(TextureFormat::rgba8unorm)}};
    auto pipeline = g.device.create_render_pipeline(d);
    EXPECT_TRUE(pipeline.ok()) << pipeline.error();
    if (!pipeline.ok()) {
        return {};
    }
    const std::vector<float> colour = {0.0f, 1.0f, 0.0f, 1.0f};
    gpu::Buffer params = g.device.create_buffer_init(
        "params", gpu::BufferUsage::UNIFORM,
        {reinterpret_cast<const std::uint8_t*>(colour.data()), colour.size() * sizeof(float)});
    gpu::BindGroup group =
        g.device.create_bind_group({"params", layout, {{0, test::whole(params)}}});
    gpu::Texture target =
        create_capture_texture(g.device, "target", 2, 2, TextureFormat::rgba8unorm);
    gpu::TextureView view = target.create_view();
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    {
        gpu::RenderPass pass = encoder.begin_render_pass({"draw", {test::cleared(view)}, {}});
        pass.set_pipeline(*pipeline);
        pass.set_bind_group(0, group);
        pass.draw(3, 1, 0, 0);
    }
    g.queue.submit(encoder.finish());
    const std::vector<std::uint8_t> pixels =
        read_texture_pixels(g.device, g.queue, target, 2, 2, TextureFormat::rgba8unorm);
    return {g.device.program_counts(),
            {pixels.begin(), pixels.begin() + 4},
            g.device.gives_program_binaries()};
}

const std::vector<std::uint8_t> kGreen = {0, 255, 0, 255};

class ProgramBinaries : public ::testing::Test {
protected:
    ProgramBinaries()
        : folder_(fs::temp_directory_path() /
                  ("kr_program_binaries_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(folder_);
    }
    ~ProgramBinaries() override { fs::remove_all(folder_); }

    // Each start makes its own device: without one the test cannot run.
    void SetUp() override {
        auto probe = test::make_headless_gpu();
        KR_HEADLESS_GPU_REQUIRE(probe);
    }

    // One start: a new device keeping its programs in the folder.
    Drawn start(const std::string& extra = {}) {
        auto g = test::make_headless_gpu();
        EXPECT_TRUE(g.ok()) << g.error();
        if (!g.ok()) {
            return {};
        }
        g->device.keep_program_binaries(folder_);
        return draw_with_program(*g, extra);
    }

    // The one kept file.
    fs::path kept() const {
        std::vector<fs::path> files;
        if (fs::exists(folder_)) {
            for (const auto& entry : fs::directory_iterator(folder_)) {
                files.push_back(entry.path());
            }
        }
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    fs::path folder_;
};

TEST(GpuProgramSharing, APipelineMadeAgainTakesTheLinkedProgram) {
    KR_HEADLESS_GPU(g);
    EXPECT_EQ(draw_with_program(g).counts, (gpu::ProgramCounts{1, 0, 0}));
    // A new module of the same source, as the next mission's renderer makes.
    const Drawn again = draw_with_program(g);
    EXPECT_EQ(again.counts, (gpu::ProgramCounts{1, 0, 1}));
    EXPECT_EQ(again.pixel, kGreen);
    // Other defines are another program.
    EXPECT_EQ(draw_with_program(g, "#define OTHER 1\n").counts, (gpu::ProgramCounts{2, 0, 1}));
}

TEST_F(ProgramBinaries, TheSecondStartLoadsTheKeptProgram) {
    const Drawn first = start();
    EXPECT_EQ(first.counts, (gpu::ProgramCounts{1, 0, 0}));
    EXPECT_EQ(first.pixel, kGreen);
    const fs::path file = kept();
    ASSERT_FALSE(file.empty());
    const Drawn second = start();
    EXPECT_EQ(second.counts, loaded(second, 1));
    EXPECT_EQ(second.pixel, kGreen);
    // Another source is another file, and compiled.
    EXPECT_EQ(start("#define OTHER 1\n").counts, (gpu::ProgramCounts{1, 0, 0}));

    // Linked ahead, as the menu does, the kept programs serve the pipelines.
    auto g = test::make_headless_gpu();
    ASSERT_TRUE(g.ok()) << g.error();
    g->device.keep_program_binaries(folder_);
    EXPECT_EQ(g->device.link_kept_programs(1), 1u);
    EXPECT_EQ(g->device.link_kept_programs(5), 1u);
    EXPECT_EQ(g->device.link_kept_programs(5), 0u);
    const Drawn warmed = draw_with_program(*g);
    EXPECT_EQ(warmed.counts, loaded(warmed, 2, 1));
    EXPECT_EQ(warmed.pixel, kGreen);
}

// The kept file's header: the magic line, then each text as a 64-bit
// little-endian length and its bytes, in the order driver, GL version; then
// the key's hash and the vertex source.
std::size_t header_text_at(const std::string& file, std::size_t at, std::size_t* length) {
    std::uint64_t n = 0;
    for (int k = 0; k < 8; ++k) {
        n |= std::uint64_t{static_cast<unsigned char>(file[at + k])} << (8 * k);
    }
    *length = n;
    return at + 8;
}

TEST_F(ProgramBinaries, AForeignOrDamagedFileIsDroppedAndTheProgramCompiledAndKeptAnew) {
    constexpr std::size_t kMagic = 8;
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    const auto field = [](std::string& f, int which) {
        // 0 the driver's text, 1 the version's text, 2.. the numbers after.
        std::size_t length = 0;
        std::size_t at = header_text_at(f, kMagic, &length);
        if (which == 0) {
            return at;
        }
        at = header_text_at(f, at + length, &length);
        if (which == 1) {
            return at;
        }
        return at + length + 8 * static_cast<std::size_t>(which - 2);
    };
    const Case kCases[] = {
        {"another driver", [&](std::string& f) { f[field(f, 0)] ^= 0x20; }},
        {"another GL version", [&](std::string& f) { f[field(f, 1) + 3] ^= 0x01; }},
        {"another source hash", [&](std::string& f) { f[field(f, 2)] ^= 0x01; }},
        {"a source of another length", [&](std::string& f) { f[field(f, 3)] ^= 0x01; }},
        {"another source", [&](std::string& f) { f[field(f, 3) + 8 + 20] ^= 0x01; }},
        {"damaged binary bytes", [](std::string& f) { f[f.size() - 5] ^= 0x01; }},
        {"cut short", [](std::string& f) { f.resize(f.size() - 1); }},
        {"bytes past the binary", [](std::string& f) { f += "x"; }},
        {"cut inside the header", [](std::string& f) { f.resize(kMagic + 3); }},
        {"not a kept program", [](std::string& f) { f = "settings = 1\n"; }},
        {"empty", [](std::string& f) { f.clear(); }},
    };
    ASSERT_EQ(start().counts, (gpu::ProgramCounts{1, 0, 0}));
    const fs::path file = kept();
    ASSERT_FALSE(file.empty());
    auto good = platform::read_whole_file(file);
    ASSERT_TRUE(good.ok());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string changed = *good;
        c.change(changed);
        ASSERT_TRUE(platform::replace_file_atomically(file, changed).ok());
        const Drawn after = start();
        EXPECT_EQ(after.counts, (gpu::ProgramCounts{1, 0, 0}));
        EXPECT_EQ(after.pixel, kGreen);
        // Kept anew: the next start loads it.
        const Drawn next = start();
        EXPECT_EQ(next.counts, loaded(next, 1));
    }
}

}  // namespace
}  // namespace kr::render
