/*
 * Builds render pipelines from faulty and sound shader sources and checks that a failure comes
 * back as an error text naming the shader, not as a crash. All pipelines go through make_pipeline,
 * which fixes the layout and entry points, so a case varies only in label, source and bindings.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/headless_gpu.h"

namespace kr::render {
namespace {

// A pipeline over a one-binding layout, from the given module.
Result<gpu::RenderPipeline> make_pipeline(const test::HeadlessGpu& g, const std::string& label,
                                          const std::string& source,
                                          std::vector<gpu::ShaderBinding> bindings = {}) {
    // The layout offers a single uniform buffer at binding 0, against which the bindings passed in
    // are checked when the pipeline is created.
    gpu::BindGroupLayout layout = g.device.create_bind_group_layout(
        {"one", {{0, gpu::ShaderStage::FRAGMENT, gpu::BufferBindingLayout{}}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "broken";
    d.layout = g.device.create_pipeline_layout({"one", {layout}});
    // One module serves both stages, so a source must define vs_main and fs_main, each guarded by
    // KR_VERTEX or KR_FRAGMENT.
    d.vertex.module = g.device.create_shader_module({label, source, std::move(bindings)});
    d.vertex.entry_point = "vs_main";
    d.fragment = gpu::FragmentState{
        d.vertex.module, "fs_main", {test::opaque_target(gpu::TextureFormat::rgba8unorm)}};
    return g.device.create_render_pipeline(d);
}

TEST(GpuShader, CompileErrorNamesTheShaderAndCarriesTheDriverLog) {
    KR_HEADLESS_GPU(g);
    const std::string source = R"(
#ifdef KR_VERTEX
void vs_main() { gl_Position = vec4(0.0); }
#endif
#ifdef KR_FRAGMENT
layout(location = 0) out vec4 colour;
void fs_main() { colour = vec4(undeclared_name, 1.0); }
#endif
)";
    auto pipeline = make_pipeline(g, "../shader.glsl", source);
    ASSERT_FALSE(pipeline.ok());
    const std::string& e = pipeline.error();
    // The label appears in quotes exactly as given, with its leading dots and slash.
    EXPECT_NE(e.find("shader \"../shader.glsl\""), std::string::npos) << e;
    EXPECT_NE(e.find("fragment entry fs_main"), std::string::npos) << e;
    // The driver's own words, with the module's line number (7).
    EXPECT_NE(e.find("undeclared_name"), std::string::npos) << e;
    EXPECT_NE(e.find("7"), std::string::npos) << e;
}

TEST(GpuShader, LinkErrorAndBadBindingsAreErrorsNotCrashes) {
    KR_HEADLESS_GPU(g);
    // The fragment stage reads a varying the vertex stage never writes.
    const std::string mismatched = R"(
#ifdef KR_VERTEX
void vs_main() { gl_Position = vec4(0.0); }
#endif
#ifdef KR_FRAGMENT
in vec3 never_written;
layout(location = 0) out vec4 colour;
void fs_main() { colour = vec4(never_written, 1.0); }
#endif
)";
    // Params is declared outside the guards because both stages read it. The source itself is
    // sound, so the outcome of the cases using it depends on their bindings alone.
    const std::string fine = R"(
layout(std140) uniform Params { vec4 value; };
#ifdef KR_VERTEX
void vs_main() { gl_Position = value; }
#endif
#ifdef KR_FRAGMENT
layout(location = 0) out vec4 colour;
void fs_main() { colour = value; }
#endif
)";
    struct Case {
        const char* what;
        std::string source;
        std::vector<gpu::ShaderBinding> bindings;
        // Text that must occur in the error message; the loop takes a text without characters as a
        // case that must build.
        const char* error;
    };
    const Case kCases[] = {
        {"link", mismatched, {}, "does not link"},
        {"binding outside the layout",
         fine,
         {{"Params", 1, 0, {}}},
         "is not in the pipeline layout"},
        {"sampler of a buffer", fine, {{"Params", 0, 0, 0}}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto pipeline = make_pipeline(g, "post.glsl", c.source, c.bindings);
        if (c.error[0] == '\0') {
            // A buffer ignores a sampler binding it does not need.
            EXPECT_TRUE(pipeline.ok()) << pipeline.error();
            continue;
        }
        // The error text is read only once the pipeline is known to have failed. A case that
        // builds unexpectedly ends the test here, and later cases do not run.
        ASSERT_FALSE(pipeline.ok());
        EXPECT_NE(pipeline.error().find("\"post.glsl\""), std::string::npos) << pipeline.error();
        EXPECT_NE(pipeline.error().find(c.error), std::string::npos) << pipeline.error();
    }
}

}  // namespace
}  // namespace kr::render
