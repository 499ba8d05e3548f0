#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "menu/menu_frame.h"
#include "menu/toolkit_painter.h"
#include "render/device_setup.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/recording_menu_host.h"

// A menu shown alone is painted from the frame before's picture while its
// still part draws the same: the picture must be the one a whole paint over
// a cleared target gives, in the frame that reuses it and in frames where
// the pointer or a live texture changes it.
namespace kr::menu {
namespace {

namespace gpu = render::gpu;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 360;
// As the game's surface: blending on linear values.
constexpr gpu::TextureFormat kFormat = gpu::TextureFormat::rgba8unorm_srgb;

// `copy_into`: a copy may write it, as the game's surface image.
gpu::Texture target_texture(const test::HeadlessGpu& g, const char* label, bool copy_into = true) {
    gpu::TextureDescriptor d;
    d.label = label;
    d.size = {kWidth, kHeight, 1};
    d.format = kFormat;
    d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC |
              gpu::TextureUsage::TEXTURE_BINDING | (copy_into ? gpu::TextureUsage::COPY_DST : 0u);
    return g.device.create_texture(d);
}

// The largest difference of any channel of any pixel.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int d = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        d = std::max(d, std::abs(int{a[i]} - int{b[i]}));
    }
    return d;
}

struct Painting {
    test::HeadlessGpu& g;
    std::unique_ptr<render::GuiLayer> layer = render::create_gui_layer(g.device, g.queue, kFormat);
    MenuUi ui{layer->context};
    test::RecordingMenuHost host;
    MenuState state = new_menu_state(Screen::MainMenu);
    MenuScreens screens = built_in_screens();
    MenuInput input;
    // A target a copy may write: the still layers are copied in, else the
    // frame is painted whole.
    bool copy = true;
    gpu::Texture shown;
    gpu::Texture whole = target_texture(g, "menu painted whole");

    Painting(test::HeadlessGpu& gpu, std::vector<Screen> stack, bool copy_into = true)
        : g(gpu), copy(copy_into), shown(target_texture(g, "menu shown", copy_into)) {
        render::fit_gui_zoom(*layer, kWidth, kHeight);
        host.profiles = {{"Ada", "1.0", "3", "1200"}};
        host.player = "Ada";
        state.screen_stack = std::move(stack);
    }

    // One menu frame painted as the window paints a menu alone, and the
    // same draw data painted whole over a cleared target; both read back.
    struct Frame {
        render::GuiDrawStats stats;
        std::vector<std::uint8_t> shown;
        std::vector<std::uint8_t> whole;
    };
    Frame frame() {
        menu_frame(state, ui, host, input, {{kWidth, kHeight}, layer->zoom},
                   gui_layer_hooks(*layer), screens);
        input.time += 1.0 / 60.0;
        Frame f;
        const render::DrawTarget target{g.device, g.queue, shown.create_view(), kWidth, kHeight};
        f.stats = render::paint_menu_gui(*layer, target, "menu");
        const render::DrawTarget fresh{g.device, g.queue, whole.create_view(), kWidth, kHeight};
        render::clear_pass(g.device, g.queue, fresh.view);
        render::paint_gui(*layer, fresh, "menu");
        f.shown = render::read_texture_pixels(g.device, g.queue, shown, kWidth, kHeight, kFormat);
        f.whole = render::read_texture_pixels(g.device, g.queue, whole, kWidth, kHeight, kFormat);
        return f;
    }
};

TEST(MenuStillLayer, ReusedFramesShowTheWholePaintAndAHoverRedraws) {
    KR_HEADLESS_GPU(g);
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copied into the target" : "painted whole");
        Painting p(g, {Screen::MainMenu}, copy);
        // The first frame only installs the fonts; the second bakes sizes.
        p.frame();
        p.frame();
        p.frame();
        const Painting::Frame still = p.frame();
        EXPECT_EQ(still.stats.layer_reused, copy);
        EXPECT_EQ(largest_difference(still.shown, still.whole), 0);

        // The pointer over the second card (40, 257) to (460, 352) lights
        // it: the layer is drawn again, and shows what a whole paint shows.
        p.input.pointer = Point{250.0f, 304.0f};
        const Painting::Frame hovered = p.frame();
        EXPECT_FALSE(hovered.stats.layer_reused);
        EXPECT_GT(largest_difference(hovered.shown, still.shown), 16);
        EXPECT_EQ(largest_difference(hovered.shown, hovered.whole), 0);
        // Once the light has settled the layer is reused again, lit.
        Painting::Frame settled = p.frame();
        for (int k = 0; k < 60 && copy && !settled.stats.layer_reused; ++k) {
            settled = p.frame();
        }
        EXPECT_EQ(settled.stats.layer_reused, copy);
        EXPECT_GT(largest_difference(settled.shown, still.shown), 16);
        EXPECT_EQ(largest_difference(settled.shown, settled.whole), 0);
    }
}

TEST(MenuStillLayer, ALiveTextureIsPaintedEveryFrame) {
    KR_HEADLESS_GPU(g);
    Painting p(g, {Screen::MainMenu, Screen::Garage});
    // The Garage's turning tank: a texture drawn elsewhere, its picture
    // changing under the same record.
    const gpu::Texture tank = target_texture(g, "tank");
    auto live = std::make_shared<ToolkitTexture>();
    live->texture =
        render::toolkit_texture_over(*p.layer, tank, tank.create_view(), kWidth, kHeight);
    live->width = kWidth;
    live->height = kHeight;
    p.host.preview = live;
    test::clear_view(g, tank.create_view(), {0.0, 0.8, 0.0, 1.0});
    p.frame();
    p.frame();
    p.frame();
    const Painting::Frame green = p.frame();
    ASSERT_TRUE(green.stats.layer_reused);
    test::clear_view(g, tank.create_view(), {0.8, 0.0, 0.8, 1.0});
    const Painting::Frame purple = p.frame();
    EXPECT_TRUE(purple.stats.layer_reused);
    EXPECT_GT(largest_difference(purple.shown, green.shown), 100);
    EXPECT_EQ(largest_difference(purple.shown, purple.whole), 0);
    // A clear picture shows the cell under it, not the frame before's tank.
    test::clear_view(g, tank.create_view(), {0.0, 0.0, 0.0, 0.0});
    const Painting::Frame clear = p.frame();
    EXPECT_TRUE(clear.stats.layer_reused);
    EXPECT_EQ(largest_difference(clear.shown, clear.whole), 0);
}

}  // namespace
}  // namespace kr::menu
