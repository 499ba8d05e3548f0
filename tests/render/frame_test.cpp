/*
 * Draws frames without shapes onto a 16 x 8 output and reads the pixels back. FrameRig first fills
 * the output with red and gives the renderer a green clear colour, so a green pixel was cleared by
 * the frame and a red one was left alone. The tests vary the viewport, the render scale and the
 * clear flag, then look at the pixels and at the renderer's depth cache and scaled view. Both live
 * in the renderer and carry over from one frame to the next, so the cache test depends on the
 * order of its frames.
 */
#include "render/frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/device_setup.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "support/headless_gpu.h"

// The frame's passes and targets on the headless device, with no shapes:
// what is cleared, what is kept, and which targets the renderer keeps.
namespace kr::render {
namespace {

using gpu::TextureFormat;

// Width and height differ, so swapping them would show up in the pixels and in the cached sizes.
constexpr std::uint32_t kW = 16;
constexpr std::uint32_t kH = 8;

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// GoogleTest uses this operator to print the two colours when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Rgba& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// The rig refers to the caller's GPU, which must outlive it. Members are destroyed in reverse
// order, so the renderer goes before the shared state it was created with.
struct FrameRig {
    test::HeadlessGpu& g;
    RenderShared shared;
    Renderer renderer;
    gpu::Texture target;

    // Fog (0, 1, 0): the clear colour is pure green; the output starts red.
    explicit FrameRig(test::HeadlessGpu& gpu) : g(gpu) {
        RendererScene scene;
        scene.fog_color = {0.0f, 1.0f, 0.0f, 1.0f};
        auto made =
            create_renderer(g.device, g.queue, TextureFormat::rgba8unorm, scene, {}, shared);
        // A constructor cannot use the ASSERT macros, which return from the function. A failed
        // creation is therefore recorded here, and the renderer stays default-constructed.
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
        if (made.ok()) {
            renderer = std::move(*made);
        }
        target = create_capture_texture(g.device, "output", kW, kH, TextureFormat::rgba8unorm);
        gpu::CommandEncoder encoder = g.device.create_command_encoder();
        // A pass with no draws: its clear to red is the whole effect.
        encoder.begin_render_pass({"fill", {test::cleared(target.create_view(), {1, 0, 0, 1})}, {}})
            .end();
        g.queue.submit(encoder.finish());
    }

    // w and h are the output size the frame is told, while the target stays 16 x 8. This lets a
    // test claim an output of width 0.
    bool frame(const RenderView& view, std::uint32_t w = kW, std::uint32_t h = kH) {
        return render_frame(renderer, {g.device, g.queue, target.create_view(), w, h}, view, 0.0f);
    }

    // Returns the pixels row by row, so the pixel at (x, y) is at index y * kW + x.
    std::vector<Rgba> pixels() {
        std::vector<std::uint8_t> bytes =
            read_texture_pixels(g.device, g.queue, target, kW, kH, TextureFormat::rgba8unorm);
        std::vector<Rgba> out;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            out.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        }
        return out;
    }
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};

RenderView view_of(std::optional<ViewportRect> viewport, bool clear = true) {
    RenderView view;
    view.viewport = viewport;
    view.clear = clear;
    return view;
}

TEST(Frame, EmptyOutputOrViewportDrawsNothing) {
    KR_HEADLESS_GPU(g);
    FrameRig rig(g);
    // The four refusals are an output of zero width, a viewport starting at the first column past
    // the right edge (x = 16), one starting just below the bottom (y = 8), and one of zero width.
    EXPECT_FALSE(rig.frame(view_of(std::nullopt), 0, kH));
    EXPECT_FALSE(rig.frame(view_of(ViewportRect{kW, 0, 4, 4})));
    EXPECT_FALSE(rig.frame(view_of(ViewportRect{0, kH, 4, 4})));
    EXPECT_FALSE(rig.frame(view_of(ViewportRect{2, 2, 0, 4})));
    for (const Rgba& p : rig.pixels()) {
        ASSERT_EQ(p, kRed);
    }
    // A refused frame must return before it makes a depth target.
    EXPECT_TRUE(rig.renderer.depth_cache.empty());
}

TEST(Frame, ClearingViewPaintsOnlyItsRectangle) {
    KR_HEADLESS_GPU(g);
    struct Case {
        std::optional<ViewportRect> viewport;
        float scale;
    };
    const Case kCases[] = {
        {std::nullopt, 1.0f},
        {ViewportRect{4, 2, 8, 4}, 1.0f},
        // A viewport wider and taller than the output is clipped to it.
        {ViewportRect{10, 5, 100, 100}, 1.0f},
        // Scaled: drawn at half size, then upscaled over the rectangle.
        {ViewportRect{4, 2, 8, 4}, 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        FrameRig rig(g);
        set_render_scale(rig.renderer, c.scale);
        ASSERT_TRUE(rig.frame(view_of(c.viewport)));
        // The expected rectangle is the clipped one: {10, 5, 100, 100} becomes 6 x 3, since 16 -
        // 10 = 6 and 8 - 5 = 3.
        const ViewportRect v = *clamp_viewport(c.viewport, kW, kH);
        const std::vector<Rgba> pixels = rig.pixels();
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const bool inside = x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height;
                ASSERT_EQ(pixels[y * kW + x], inside ? kGreen : kRed);
            }
        }
        EXPECT_EQ(rig.renderer.scaled_view.has_value(), c.scale < 1.0f);
        if (rig.renderer.scaled_view) {
            // Half of the 8 x 4 rectangle, not half of the output.
            EXPECT_EQ(rig.renderer.scaled_view->width, 4u);
            EXPECT_EQ(rig.renderer.scaled_view->height, 2u);
        }
    }
}

TEST(Frame, ScaledViewThatDoesNotClearBlendsOverTheOutput) {
    KR_HEADLESS_GPU(g);
    FrameRig rig(g);
    set_render_scale(rig.renderer, 0.5f);
    ASSERT_TRUE(rig.frame(view_of(std::nullopt, false)));
    // Nothing is drawn: the transparent intermediate leaves the output as it was.
    for (const Rgba& p : rig.pixels()) {
        ASSERT_EQ(p, kRed);
    }
}

TEST(Frame, DepthTargetsAreCachedPerSizeUpToThree) {
    KR_HEADLESS_GPU(g);
    FrameRig rig(g);
    set_render_scale(rig.renderer, 0.5f);
    // Scaled views need depth at their own size: 8 x 4 for the whole output.
    ASSERT_TRUE(rig.frame(view_of(std::nullopt)));
    ASSERT_TRUE(rig.frame(view_of(ViewportRect{0, 0, 8, 8})));  // 4 x 4
    ASSERT_TRUE(rig.frame(view_of(std::nullopt)));              // a hit: no reorder
    ASSERT_TRUE(rig.frame(view_of(ViewportRect{0, 0, 4, 4})));  // 2 x 2
    ASSERT_EQ(rig.renderer.depth_cache.size(), 3u);
    // Still first after being used again: entries keep the order they were made in, so the next
    // new size pushes out the oldest one made, not the one used longest ago.
    EXPECT_EQ(rig.renderer.depth_cache[0].width, 8u);
    ASSERT_TRUE(rig.frame(view_of(ViewportRect{0, 0, 2, 2})));  // 1 x 1 evicts 8 x 4
    ASSERT_EQ(rig.renderer.depth_cache.size(), 3u);
    EXPECT_EQ(rig.renderer.depth_cache[0].width, 4u);
    EXPECT_EQ(rig.renderer.depth_cache[1].width, 2u);
    EXPECT_EQ(rig.renderer.depth_cache[2].width, 1u);
    // Unscaled frames take depth at the output's size.
    set_render_scale(rig.renderer, 1.0f);
    ASSERT_TRUE(rig.frame(view_of(ViewportRect{0, 0, 4, 4})));
    // The viewport is 4 x 4, yet the new entry is 16 x 8 and sits at the back.
    EXPECT_EQ(rig.renderer.depth_cache[2].width, kW);
    EXPECT_EQ(rig.renderer.depth_cache[2].height, kH);
}

TEST(Frame, SceneWithoutStaticDrawsHasNoStaticSet) {
    KR_HEADLESS_GPU(g);
    FrameRig rig(g);
    EXPECT_FALSE(rig.renderer.static_set.has_value());
    // The rig sets just the fog colour, so these planes come from the scene's default distances.
    EXPECT_EQ(rig.renderer.far, 600.0f);
    EXPECT_EQ(rig.renderer.near, 0.5f);
}

}  // namespace
}  // namespace kr::render
