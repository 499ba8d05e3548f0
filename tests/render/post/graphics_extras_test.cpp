#include "render/post/graphics_extras.h"

#include "render/render_settings.h"

#include <gtest/gtest.h>

namespace kr::render {
namespace {

TEST(GraphicsExtras, SoftwareRasterisersStartWithEveryCostlyExtraOff) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case kCases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"Google SwiftShader", true},
        {"LLVMPIPE", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.renderer);
        gpu::AdapterInfo adapter;
        adapter.name = c.renderer;
        EXPECT_EQ(is_software_renderer(adapter), c.software);
        // The whole first-run settings: on a software rasteriser the cheap
        // extras and no shape casts a dynamic shadow, elsewhere they all may.
        const RenderSettings settings = default_render_settings(adapter);
        EXPECT_EQ(settings.graphics, c.software ? cheap_graphics_extras() : GraphicsExtras{});
        EXPECT_EQ(settings.shadow_detail >= kMinShadowDetail, !c.software);
        EXPECT_EQ(settings.anisotropy, c.software ? 1 : 16);
    }
}

TEST(GraphicsExtras, CheapSetSwitchesOffShadowsSsaoBloomHdrAndGlass) {
    const GraphicsExtras full;
    // The first-run values: everything on.
    EXPECT_EQ(full.ssao, 1);
    EXPECT_EQ(full.shadows, 1);
    EXPECT_TRUE(full.hdr);
    EXPECT_TRUE(full.glass_jar);
    EXPECT_FLOAT_EQ(full.bloom, 0.7f);

    const GraphicsExtras cheap = cheap_graphics_extras();
    EXPECT_EQ(cheap.ssao, 0);
    EXPECT_EQ(cheap.shadows, 0);
    EXPECT_FALSE(cheap.hdr);
    EXPECT_FALSE(cheap.glass_jar);
    EXPECT_EQ(cheap.bloom, 0.0f);
    // Shading strengths cost no pass and stay as they are.
    EXPECT_EQ(cheap.normal_maps, full.normal_maps);
    EXPECT_EQ(cheap.normal_strength, full.normal_strength);
    EXPECT_EQ(cheap.ao_strength, full.ao_strength);
}

}  // namespace
}  // namespace kr::render
