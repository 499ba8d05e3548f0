// korvel_menu_shot: draws frames of the menu with the real GUI drawing on a
// headless GPU context, over a sample engine, and writes each as a PNG, so
// anyone can look at the menu.
//
//   korvel_menu_shot OUT_DIR [WIDTH HEIGHT]      (1920 x 1080 unless given)
//
// The pictures: main.png (the main menu: the steel, the top bar with its
// five tabs and Quit, the banner with the player), quit.png (the quit
// confirmation over it), question.png and message.png (an engine question
// and an engine message over it) and garage.png (the Garage, the second
// tank chosen). The sample engine has the player "Sample" and the four
// tanks with their stats, the fourth locked.
//
// For each picture one line on standard output gives where things were
// drawn, in the picture's pixels, as the frame's own drawing placed them:
//   quit.png dialog X0 Y0 X1 Y1
//   main.png caption Play X0 Y0 X1 Y1 selected
//   garage.png stat Speed X0 Y0 X1 Y1
// (a dialog's card; a tab caption's text box, "selected" on the lit tab; a
// stat label's text box, its meter below it).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "content_files.h"
#include "menu/menu_frame.h"
#include "menu/toolkit_painter.h"
#include "menu/top_bar.h"
#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "shot_args.h"
#include "support/headless_gpu.h"
#include "support/recording_menu_host.h"
#include "support/recording_painter.h"

namespace {

using namespace kr;
using kr::tools::help_asked;
using kr::tools::parse_whole;
using namespace kr::menu;

constexpr render::gpu::TextureFormat kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;
// What no part of the menu is: magenta, so an uncovered pixel shows.
constexpr render::gpu::Color kClear{1.0, 0.0, 1.0, 1.0};
// Frames drawn for each picture: the first makes the steel and asks for
// the fonts at the sizes in use, which the toolkit bakes between frames;
// with no input and nothing animated the picture is the same from the
// second on.
constexpr int kFrames = 4;
constexpr double kFrameSeconds = 1.0 / 60.0;
// The Garage's stat labels, each over its meter.
constexpr const char* kStats[] = {"Speed", "Acceleration", "Handling", "Armor"};

int fail(const std::string& message) {
    std::fprintf(stderr, "korvel_menu_shot: %s\n", message.c_str());
    return 1;
}

// Paints with the toolkit and notes every call, so that the tool can say
// where the frame put what it drew.
class NotingPainter final : public Painter {
public:
    NotingPainter(Painter& painter, test::RecordingPainter& notes)
        : painter_(painter), notes_(notes) {}

    float pixels_per_point() const override { return painter_.pixels_per_point(); }
    Rect screen() const override { return painter_.screen(); }
    Rect clip() const override { return painter_.clip(); }
    void push_clip(const Rect& rect) override {
        painter_.push_clip(rect);
        notes_.push_clip(rect);
    }
    void pop_clip() override {
        painter_.pop_clip();
        notes_.pop_clip();
    }
    void convex_polygon(std::span<const Point> points, Rgba fill) override {
        painter_.convex_polygon(points, fill);
        notes_.convex_polygon(points, fill);
    }
    void polyline(std::span<const Point> points, bool closed, float width, Rgba colour) override {
        painter_.polyline(points, closed, width, colour);
        notes_.polyline(points, closed, width, colour);
    }
    void rect_filled(const Rect& rect, Rgba fill, float rounding) override {
        painter_.rect_filled(rect, fill, rounding);
        notes_.rect_filled(rect, fill, rounding);
    }
    void circle_filled(Point centre, float radius, Rgba fill) override {
        painter_.circle_filled(centre, radius, fill);
        notes_.circle_filled(centre, radius, fill);
    }
    void circle(Point centre, float radius, float width, Rgba colour) override {
        painter_.circle(centre, radius, width, colour);
        notes_.circle(centre, radius, width, colour);
    }
    void line(Point from, Point to, float width, Rgba colour) override {
        painter_.line(from, to, width, colour);
        notes_.line(from, to, width, colour);
    }
    void image(const PainterTexture& texture, const Rect& rect, Point uv0, Point uv1,
               Rgba tint) override {
        painter_.image(texture, rect, uv0, uv1, tint);
        notes_.image(texture, rect, uv0, uv1, tint);
    }
    void mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices,
              const PainterTexture* texture) override {
        painter_.mesh(vertices, indices, texture);
        notes_.mesh(vertices, indices, texture);
    }
    void text(Point origin, const LaidOutText& text) override {
        painter_.text(origin, text);
        notes_.text(origin, text);
    }
    LaidOutText lay_out(TextLayoutJob job) override { return painter_.lay_out(std::move(job)); }
    TextureHandle new_texture(const std::string& name, std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels,
                              TextureOptions options) override {
        return painter_.new_texture(name, width, height, pixels, options);
    }

private:
    Painter& painter_;
    test::RecordingPainter& notes_;
};

// The sample engine behind the menu.
test::RecordingMenuHost sample_host() {
    test::RecordingMenuHost host;
    host.profiles = {{"Sample", "1.5", "4", "---"}};
    host.player = "Sample";
    return host;
}

struct Picture {
    const char* name;
    std::vector<Screen> stack;
    std::optional<PendingDialog> dialog;
    std::uint64_t tank = 0;
};

struct Shooter {
    test::HeadlessGpu& gpu;
    render::GuiLayer& layer;
    MenuUi& ui;
    MenuWindow window;
    std::filesystem::path out_dir;
    double time = 0.0;

    // The calls of the last frame, for each of the frame's windows.
    test::RecordingPainter panel;
    test::RecordingPainter overlay;

    MenuFrameHooks hooks() {
        MenuFrameHooks h = gui_layer_hooks(layer);
        h.paint = [this](MenuLayer which, ImDrawList* list,
                         const std::function<void(Painter&)>& draw) {
            ToolkitPainter painter(layer, list);
            NotingPainter noting(painter, which == MenuLayer::Panel ? panel : overlay);
            draw(noting);
        };
        return h;
    }

    void frame(MenuState& state, MenuHost& host, const MenuFrameHooks& h,
               const MenuScreens& screens) {
        panel.calls.clear();
        overlay.calls.clear();
        MenuInput input;
        input.time = time;
        time += kFrameSeconds;
        menu_frame(state, ui, host, input, window, h, screens);
    }

    std::vector<std::uint8_t> paint() {
        const std::uint32_t w = window.size.width;
        const std::uint32_t h = window.size.height;
        render::gpu::Texture target =
            render::create_capture_texture(gpu.device, "menu", w, h, kFormat);
        const render::DrawTarget draw{gpu.device, gpu.queue, target.create_view(), w, h};
        {
            render::gpu::CommandEncoder encoder = gpu.device.create_command_encoder();
            {
                render::gpu::RenderPass pass =
                    encoder.begin_render_pass({"clear", {test::cleared(draw.view, kClear)}, {}});
            }
            gpu.queue.submit(encoder.finish());
        }
        render::paint_gui(layer, draw, "menu");
        return render::read_texture_pixels(gpu.device, gpu.queue, target, w, h, kFormat);
    }

    // "NAME KIND [LABEL] X0 Y0 X1 Y1 [selected]" with the rect in pixels.
    void say(const Picture& p, const std::string& what, const Rect& r, bool selected = false) {
        const float s = window.ppp;
        std::printf("%s %s %.2f %.2f %.2f %.2f%s\n", p.name, what.c_str(),
                    static_cast<double>(r.x0 * s), static_cast<double>(r.y0 * s),
                    static_cast<double>(r.x1 * s), static_cast<double>(r.y1 * s),
                    selected ? " selected" : "");
    }

    // The box of the last text drawn on the panel that reads `text` (a
    // text's shadow comes before it), when one was drawn.
    void say_text(const Picture& p, const char* kind, const std::string& text, bool selected) {
        const std::vector<test::TextCall> texts = panel.texts(text);
        if (texts.empty()) {
            return;
        }
        const test::TextCall& t = texts.back();
        say(p, std::string(kind) + " " + text,
            {t.origin.x, t.origin.y, t.origin.x + t.text.width, t.origin.y + t.text.height},
            selected);
    }

    // Where the last frame put the tab captions, the Garage's stat labels
    // and the dialog's card.
    void tell(const Picture& p, const MenuState& state) {
        // The tab of the screen on top, or of the one under the quit
        // confirmation.
        const std::vector<Screen>& stack = state.screen_stack;
        Screen under = stack.back();
        if (under == Screen::QuitConfirm && stack.size() >= 2) {
            under = stack[stack.size() - 2];
        }
        const std::optional<std::uint8_t> lit = screen_tab_group(under);
        for (std::size_t tab = 0; tab < kTopBarTabs.size(); ++tab) {
            say_text(p, "caption", std::string(kTopBarTabs[tab]), lit == tab);
        }
        for (const char* stat : kStats) {
            say_text(p, "stat", stat, false);
        }
        // A dialog's card is the first closed outline on the overlay (the
        // dimming before it is a rectangle, its top and bottom highlights
        // open lines).
        for (const test::PolylineCall& line : overlay.calls_of<test::PolylineCall>()) {
            if (!line.closed || line.points.empty()) {
                continue;
            }
            Rect box{line.points[0].x, line.points[0].y, line.points[0].x, line.points[0].y};
            for (const Point& q : line.points) {
                box = {std::min(box.x0, q.x), std::min(box.y0, q.y), std::max(box.x1, q.x),
                       std::max(box.y1, q.y)};
            }
            say(p, "dialog", box);
            break;
        }
    }

    void shoot(const Picture& p) {
        test::RecordingMenuHost host = sample_host();
        host.tank = p.tank;
        host.dialog = p.dialog;
        MenuState state = new_menu_state(p.stack.front());
        state.screen_stack = p.stack;
        // The frame's own drawing under the main menu: its cards would lie
        // under the dialogs' cards and read "Play" like the first tab.
        MenuScreens screens = built_in_screens();
        screens.screens[static_cast<std::size_t>(Screen::MainMenu)] = nullptr;
        const MenuFrameHooks h = hooks();
        for (int k = 0; k < kFrames; ++k) {
            frame(state, host, h, screens);
        }
        const std::vector<std::uint8_t> pixels = paint();
        content::write_png(out_dir / p.name, static_cast<int>(window.size.width),
                           static_cast<int>(window.size.height), 4, pixels);
        tell(p, state);
    }
};

int shoot_all(const std::filesystem::path& out_dir, std::uint32_t width, std::uint32_t height) {
    auto gpu = test::make_headless_gpu();
    if (!gpu.ok()) {
        return fail(gpu.error());
    }
    std::filesystem::create_directories(out_dir);
    std::unique_ptr<render::GuiLayer> layer =
        render::create_gui_layer(gpu->device, gpu->queue, kFormat);
    render::fit_gui_zoom(*layer, width, height);
    MenuUi ui(layer->context);
    Shooter shooter{*gpu, *layer, ui, {{width, height}, layer->zoom}, out_dir, 0.0, {}, {}};
    const Picture pictures[] = {
        {"main.png", {Screen::MainMenu}, std::nullopt},
        {"quit.png", {Screen::MainMenu, Screen::QuitConfirm}, std::nullopt},
        {"question.png",
         {Screen::MainMenu},
         PendingDialog{"Leave the game and lose your progress?", true}},
        {"message.png",
         {Screen::MainMenu},
         PendingDialog{"The server closed the connection: the map changed.", false}},
        {"garage.png", {Screen::MainMenu, Screen::Garage}, std::nullopt, 1},
    };
    for (const Picture& p : pictures) {
        shooter.shoot(p);
    }
    return 0;
}

int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr, "usage: korvel_menu_shot OUT_DIR [WIDTH HEIGHT]\n");
    return asked ? 0 : 2;
}

int run(int argc, char** argv) {
    if (help_asked(argc, argv)) {
        return usage(true);
    }
    if (argc != 2 && argc != 4) {
        return usage();
    }
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    if (argc == 4 && (!parse_whole(argv[2], 8192, width) || !parse_whole(argv[3], 8192, height))) {
        return fail("WIDTH and HEIGHT must be whole numbers from 1 to 8192");
    }
    return shoot_all(argv[1], width, height);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
