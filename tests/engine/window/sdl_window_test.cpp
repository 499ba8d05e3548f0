// A real SDL window on an X server (ctest starts this program under
// xvfb-run on llvmpipe): its GL 4.5 context, the surface over it, a frame
// cleared and presented, and the picture read back both from the surface
// image and from the X window itself, which is what the player sees.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/window/display_modes.h"
#include "engine/window/sdl_leak_suppressions.h"
#include "engine/window/sdl_window.h"
#include "render/device_setup.h"
#include "render/gpu/surface.h"
#include "render/gpu_choice.h"
#include "support/headless_gpu.h"
#include "support/rgba_pixels.h"
#include "support/temp_dir.h"
#include "x_window_pixels.h"

namespace kr::engine {
namespace {

namespace gpu = render::gpu;
using test::RgbaPixel;

// The window's pixels as the player sees them.
std::vector<RgbaPixel> x_window_pixels(std::uint32_t width, std::uint32_t height) {
    // Unpacks words that hold red in bits 16 to 23, green in 8 to 15 and blue below: 0xBC00FF
    // becomes {188, 0, 255, 255}. The alpha is a constant, so comparing it says nothing about the
    // window.
    std::string error;
    std::vector<std::uint32_t> x = test::x_window_pixels(width, height, error);
    // An ASSERT cannot stand here, as it would return without a value. After a failed read the
    // function goes on, and both callers check the number of pixels before they index.
    EXPECT_TRUE(error.empty()) << error;
    std::vector<RgbaPixel> pixels;
    for (std::uint32_t p : x) {
        pixels.push_back({static_cast<int>(p >> 16), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF), 255});
    }
    return pixels;
}

// Members are destroyed from last to first, so the device and the surface let go of their handles
// before the window pointer does. Both tests declare it, directly or inside the handler, after the
// window system, which therefore outlives it.
struct Drawing {
    std::shared_ptr<Window> window;
    gpu::Surface surface;
    render::GpuDevice gpu;
    gpu::SurfaceConfiguration config;
};

// `open` comes first and fills the Drawing. `draw` then takes its sizes from the configuration
// stored there, so `configure` has to run again after a resize.
class SdlWindowTest : public test::TempDirTest {
public:
    // A window of 800 × 600 with its surface configured as the game does.
    void open(SdlWindowSystem& system, Drawing& d) {
        WindowAttributes attributes;
        attributes.title = "Korvel";
        // 4 x 4 pixels of four bytes, 64 in all; the length has to agree with the width and height
        // below.
        attributes.icon_rgba = std::vector<std::uint8_t>(4 * 4 * 4, 200);
        attributes.icon_width = 4;
        attributes.icon_height = 4;
        auto window = system.create_window(attributes);
        // A failed ASSERT returns from this helper alone and not from the test, hence the
        // ASSERT_NO_FATAL_FAILURE around the call in the first test.
        ASSERT_TRUE(window.ok()) << window.error();
        d.window = *window;
        auto context = d.window->gl_context();
        ASSERT_TRUE(context.ok()) << context.error();
        auto surface = gpu::create_surface(*context);
        ASSERT_TRUE(surface.ok()) << surface.error();
        d.surface = *surface;
        // The surface has to exist by now, since the GPU is made for it; `configure` later asks
        // the surface about the adapter that comes back.
        auto made = render::create_gpu(&d.surface, gpu::Instance{});
        ASSERT_TRUE(made.ok()) << made.error();
        d.gpu = *made;
        // The size is read back from the window, because the attributes above ask for none.
        configure(d, d.window->inner_size());
    }

    void configure(Drawing& d, DisplayMode size) {
        auto defaults = d.surface.default_configuration(d.gpu.adapter, size.width, size.height);
        ASSERT_TRUE(defaults.has_value());
        d.config =
            gpu::game_surface_configuration(*defaults, d.surface.capabilities(d.gpu.adapter), true);
        // The same configuration goes to the surface and stays in `d`, so the band's width and
        // format in `draw` cannot drift from the image's.
        d.surface.configure(d.gpu.device, d.config);
    }

    // Clears the surface image, with the top `top_rows` rows in a second
    // colour copied in, and presents it.
    void draw(Drawing& d, gpu::Color colour, std::uint32_t top_rows, RgbaPixel top) {
        auto image = d.surface.get_current_texture();
        ASSERT_TRUE(image.ok()) << image.error();
        gpu::CommandEncoder encoder = d.gpu.device.create_command_encoder();
        {
            // No draw call is recorded: the pass clears through its attachment alone. It ends
            // before the copy is recorded on the same encoder, so the band lands on top of the
            // clear colour.
            gpu::RenderPassDescriptor pass;
            pass.color_attachments.push_back(test::cleared(image->texture.create_view(), colour));
            encoder.begin_render_pass(pass).end();
        }
        gpu::TextureDescriptor band_descriptor;
        band_descriptor.label = "band";
        band_descriptor.size = {d.config.width, top_rows, 1};
        // Taking the surface's own format makes the copy move bytes unchanged, which is why the
        // top colour reads back exactly as given. COPY_DST serves the upload and COPY_SRC the
        // copy.
        band_descriptor.format = d.config.format;
        band_descriptor.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST;
        gpu::Texture band = d.gpu.device.create_texture(band_descriptor);
        std::vector<std::uint8_t> bytes;
        // Appends red, green, blue and a full alpha; `top.a` is not used. For 800 pixels and 10
        // rows that is 8000 pixels, or 32000 bytes.
        for (std::uint32_t i = 0; i < d.config.width * top_rows; ++i) {
            bytes.insert(bytes.end(),
                         {static_cast<std::uint8_t>(top.r), static_cast<std::uint8_t>(top.g),
                          static_cast<std::uint8_t>(top.b), 255});
        }
        // A row is width * 4 bytes, 3200 for 800 pixels, with no padding between rows, as `bytes`
        // was filled above.
        d.gpu.queue.write_texture({band, 0, {}}, bytes, {0, d.config.width * 4, top_rows},
                                  {d.config.width, top_rows, 1});
        encoder.copy_texture_to_texture({band, 0, {}}, {image->texture, 0, {}},
                                        {d.config.width, top_rows, 1});
        // The commands are submitted before the present, since until then the image does not hold
        // this frame.
        d.gpu.queue.submit(encoder.finish());
        d.surface.present();
    }
};

TEST_F(SdlWindowTest, ClearsPresentsAndShowsTheFrameTopRowFirst) {
    auto system = SdlWindowSystem::create();
    ASSERT_TRUE(system.ok()) << system.error();
    Drawing d;
    ASSERT_NO_FATAL_FAILURE(open(**system, d));

    EXPECT_EQ(d.window->inner_size(), (DisplayMode{800, 600}));
    EXPECT_EQ(d.config.width, 800u);
    EXPECT_EQ(d.config.present_mode, gpu::PresentMode::fifo);
    EXPECT_EQ(d.config.desired_maximum_frame_latency, 1u);
    // The adapter's name must be recognised as a software renderer, so the test fails when it runs
    // on a hardware GPU.
    EXPECT_EQ(render::adapter_type_from_renderer(d.gpu.adapter.info().name),
              render::AdapterType::Cpu)
        << d.gpu.adapter.info().name;
    // The X server's screen (xvfb-run's default) and its one mode.
    DisplayMode monitor = d.window->monitor_size();
    EXPECT_GT(monitor.width, 0u);
    std::vector<DisplayMode> modes = list_display_modes(d.window->monitor_modes());
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), monitor);

    // 0.5 is 188 once the sRGB image encodes it; the blit keeps the bytes.
    ASSERT_NO_FATAL_FAILURE(draw(d, {0.5, 0.0, 1.0, 1.0}, 10, {255, 255, 0, 255}));
    // The image is fetched again after the present, so the check relies on the surface still
    // handing out the picture just drawn.
    std::vector<std::uint8_t> image = render::read_texture_pixels(
        d.gpu.device, d.gpu.queue, d.surface.get_current_texture()->texture, 800, 600,
        d.config.format);
    EXPECT_EQ(test::rgba_pixel_at(image, 800, 0, 0), (RgbaPixel{255, 255, 0, 255}));
    // The encoding of 0.5 is 1.055 * 0.5^(1/2.4) - 0.055, about 0.735, and times 255 that rounds
    // to 188. The ends 0 and 1 stay 0 and 255.
    EXPECT_EQ(test::rgba_pixel_at(image, 800, 400, 300), (RgbaPixel{188, 0, 255, 255}));

    std::vector<RgbaPixel> shown = x_window_pixels(800, 600);
    ASSERT_EQ(shown.size(), 800u * 600u);
    EXPECT_EQ(shown[0], (RgbaPixel{255, 255, 0, 255}));
    // Index 7999 is the last pixel of the tenth row and 8000, below, the first one under the band.
    // An upside-down or shifted picture fails at this edge or at the corners.
    EXPECT_EQ(shown[9 * 800 + 799], (RgbaPixel{255, 255, 0, 255}));
    EXPECT_EQ(shown[10 * 800], (RgbaPixel{188, 0, 255, 255}));
    EXPECT_EQ(shown[599 * 800 + 799], (RgbaPixel{188, 0, 255, 255}));
}

// The loop on a real window: a script's key and close reach the handler
// through X's window, and a resize of the window comes back as its size.
TEST_F(SdlWindowTest, TheLoopDeliversAScriptAndAResizeOfTheRealWindow) {
    write(dir_ / "script.txt", "key ctrl+p\nwait 2 frames\nmark shown\nclose\n");
    std::string script = (dir_ / "script.txt").string();
    // Stands in for the environment: one variable names the script and the others count as unset.
    // The lambda refers to `script`, which is declared before the system and so outlives it.
    auto system = SdlWindowSystem::create([&](const std::string& name) {
        return name == "KR_TEST_INPUT" ? std::optional<std::string>(script) : std::nullopt;
    });
    ASSERT_TRUE(system.ok()) << system.error();

    struct Handler : LoopHandler {
        SdlWindowTest* test;
        SdlWindowSystem* system;
        Drawing d;
        int frames = 0;
        bool resized = false;
        bool ctrl_p = false;
        bool ctrl = false;
        std::string mark;
        std::vector<RgbaPixel> shown_at_mark;

        // The resize is requested once the window is open, and the first redraw here starts a
        // chain that each drawn frame keeps going.
        void on_resumed(WindowSystem&) override {
            test->open(*system, d);
            d.window->request_inner_size(640, 480);
            d.window->request_redraw();
        }
        void window_event(WindowSystem& s, const WindowEvent& event) override {
            if (const auto* r = std::get_if<ResizedEvent>(&event)) {
                // Assigned and not accumulated, so the last size reported decides the result.
                resized = r->width == 640 && r->height == 480;
                test->configure(d, {r->width, r->height});
            } else if (const auto* m = std::get_if<ModifiersEvent>(&event)) {
                ctrl = m->control;
            } else if (const auto* k = std::get_if<KeyboardEvent>(&event)) {
                // Control is known from an earlier ModifiersEvent, so that event has to arrive
                // before the key's. The `|=` keeps the result once the keys are released.
                ctrl_p |= ctrl && k->pressed && k->key == SDL_SCANCODE_P;
            } else if (std::holds_alternative<CloseRequestedEvent>(event)) {
                s.exit_loop();
            } else if (std::holds_alternative<RedrawRequestedEvent>(event)) {
                test->draw(d, {0.0, 1.0, 0.0, 1.0}, 1, {0, 0, 255, 255});
                // The window is read once, after this frame has been drawn and presented, so the
                // picture is complete when it is taken.
                if (!mark.empty() && shown_at_mark.empty()) {
                    shown_at_mark = x_window_pixels(d.config.width, d.config.height);
                }
                // A generous guard against a script that never closes.
                if (++frames < 5000) {
                    // The 5000th frame ends the loop instead of asking for another, which the
                    // check on `frames` after the loop then reports.
                    d.window->request_redraw();
                } else {
                    s.exit_loop();
                }
            }
        }
        void device_event(WindowSystem&, const MouseMotionEvent&) override {}
        void loop_exiting(WindowSystem&) override {}
        // Just remembers the path, already joined to the script's folder; the picture is taken in
        // the next redraw.
        void request_mark(const std::string& path) override { mark = path; }
    } handler;
    // Both pointers have no initial value and `on_resumed` uses them, so they are set before the
    // loop starts.
    handler.test = this;
    handler.system = system->get();
    (*system)->run_event_loop(handler);

    EXPECT_TRUE(handler.ctrl_p);
    EXPECT_EQ(handler.mark, (dir_ / "shown").string());
    EXPECT_LT(handler.frames, 5000);
    // Xvfb has no window manager to refuse the size.
    EXPECT_TRUE(handler.resized);
    EXPECT_EQ(handler.d.window->inner_size(), (DisplayMode{640, 480}));
    ASSERT_EQ(handler.shown_at_mark.size(), 640u * 480u);
    EXPECT_EQ(handler.shown_at_mark[0], (RgbaPixel{0, 0, 255, 255}));
    // Index 307199 is the last pixel of a 640 x 480 picture: green from the clear, while pixel 0
    // lies in the single blue row.
    EXPECT_EQ(handler.shown_at_mark[640 * 479 + 639], (RgbaPixel{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kr::engine
