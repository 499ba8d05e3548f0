// A full menu frame of each screen a new player meets, at 1280 x 720 on the
// headless device (llvmpipe without a GPU): menu_frame through the GUI
// layer's hooks over the recording menu host, then the toolkit's draw data
// painted into the frame and the device waited for. The player list with
// the new-player dialog over it, the tutorial's prompt and slides, the main
// menu, Pause, the map vote, the results, Loading, Help and Credits. The
// fonts' sizes, the steel and the pictures come in the frames before.
// Each benchmark reports the median frame in ms ("median_ms") and the menu
// frame's own share ("menu_ms"); the frame budget is 16 ms. The headless
// device rasterises on the calling thread unless LP_NUM_THREADS says
// otherwise; a window on llvmpipe uses a thread a core.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "menu/menu_frame.h"
#include "platform/file_read.h"
#include "render/device_setup.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// Frames before the measured ones: the theme, the font sizes baked and the
// pictures made.
constexpr int kWarmFrames = 8;

// The recording host with pictures for every key ui_image is asked for,
// made through the frame's painter on first use, as the engine's image
// cache makes its own.
class PictureHost : public test::RecordingMenuHost {
public:
    // Whether the mission pictures (the main menu's card and the backdrop
    // blurred behind it) are there too.
    bool mission_pictures = true;

    TextureHandle ui_image(Painter& painter, const UiImageKey& key) override {
        RecordingMenuHost::ui_image(painter, key);
        if (!mission_pictures && std::holds_alternative<image_key::Mission>(key)) {
            return nullptr;
        }
        if (!picture_) {
            std::vector<std::uint8_t> pixels(320u * 240u * 4u);
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                const auto v = static_cast<std::uint8_t>((i / 4) % 251);
                pixels[i] = v;
                pixels[i + 1] = static_cast<std::uint8_t>(255 - v);
                pixels[i + 2] = 96;
                pixels[i + 3] = 255;
            }
            picture_ = painter.new_texture("bench picture", 320, 240, pixels, {});
        }
        return picture_;
    }

private:
    TextureHandle picture_;
};

ResultRow result_row(std::string name, std::int64_t score, std::uint8_t team, bool local) {
    ResultRow row;
    row.name = std::move(name);
    row.score = score;
    row.kills = static_cast<std::uint32_t>(score);
    row.deaths = 3;
    row.assists = 1;
    row.is_local = local;
    row.team = team;
    return row;
}

using Setup = std::function<void(MenuState&, PictureHost&)>;

void player_select(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::PlayerSelect};
    host.profiles = {{"Ann", "1.50", "12", "4200"},
                     {"Bob", "0.80", "3", "---"},
                     {"Cleo", "2.10", "40", "18000"}};
    host.player = "Ann";
    menu.new_player_name = std::string("Dora");
}

void tutorial_prompt(MenuState& menu, PictureHost&) {
    menu.screen_stack = {Screen::TutorialPrompt};
}

void tutorial(MenuState& menu, PictureHost&) {
    menu.screen_stack = {Screen::MainMenu, Screen::Tutorial};
}

void main_menu(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::MainMenu};
    host.profiles = {{"Ann", "1.50", "12", "4200"}};
    host.player = "Ann";
    host.overview.mission = "kr1_1";
    host.overview.mission_title = "Driftwood Bend";
    host.overview.level = 3;
    host.newer = "1.2.0";
    host.title = "Korvel 1.1.0";
}

// Without the mission's picture: no card picture and no blurred backdrop.
void main_menu_bare(MenuState& menu, PictureHost& host) {
    main_menu(menu, host);
    host.mission_pictures = false;
}

void pause(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::Pause};
    host.can_vote = true;
}

void vote_map(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::VoteMap};
    for (int i = 0; i < 12; ++i) {
        host.maps.push_back({"kr" + std::to_string(1 + i % 3) + "_" + std::to_string(1 + i % 5),
                             "Map number " + std::to_string(i + 1)});
    }
}

void results(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::Results};
    ResultsView view;
    view.map_title = "Driftwood Bend";
    view.teams = {result_row("Green", 31, 1, false), result_row("Blue", 27, 2, false)};
    for (int i = 0; i < 12; ++i) {
        view.players.push_back(result_row("Player " + std::to_string(i + 1) + " [Bot]", 12 - i,
                                          static_cast<std::uint8_t>(1 + i % 2), i == 4));
    }
    view.next_map_in = 7.5f;
    host.results = view;
}

void loading(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::Loading};
    host.loading = LoadingStatus{"Driftwood Bend", "Loading objects", 0.456f};
}

void help(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::MainMenu, Screen::Help};
    for (const char* label :
         {"Forward", "Backward", "Turn left", "Turn right", "Fire", "Jump", "Zoom", "Chat",
          "Team chat", "Score board", "Camera", "Screenshot", "Console", "Free look"}) {
        host.bindings.push_back({label, {"Key " + std::string(label, 1), "Mouse 1"}});
    }
}

void credits(MenuState& menu, PictureHost& host) {
    menu.screen_stack = {Screen::MainMenu, Screen::Credits};
    auto text = platform::read_whole_file(std::string(KR_BUILTIN_DIR) + "/ui/credits.txt");
    host.credits = text.ok() ? *text : std::string("{product}\n\nNobody in particular\n");
}

void BM_ScreenFrame(benchmark::State& state, const Setup& setup) {
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const test::HeadlessGpu& g = *made;
    const render::gpu::TextureFormat format = render::gpu::TextureFormat::rgba8unorm_srgb;
    auto layer = render::create_gui_layer(g.device, g.queue, format);
    render::fit_gui_zoom(*layer, kWidth, kHeight);
    const render::gpu::Texture image =
        render::create_capture_texture(g.device, "menu screens bench", kWidth, kHeight, format);
    const render::DrawTarget target{g.device, g.queue, image.create_view(), kWidth, kHeight};
    MenuUi ui(layer->context);
    PictureHost host;
    MenuState menu = new_menu_state(Screen::MainMenu);
    setup(menu, host);
    const std::vector<Screen> stack = menu.screen_stack;
    const MenuScreens screens = built_in_screens();
    const MenuFrameHooks hooks = gui_layer_hooks(*layer);
    const MenuWindow window{{kWidth, kHeight}, layer->zoom};
    MenuInput input;
    // The menu frame's own share, before the painting.
    std::chrono::duration<double> menu_part{};
    const auto frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        menu_frame(menu, ui, host, input, window, hooks, screens);
        menu_part = std::chrono::steady_clock::now() - start;
        render::paint_gui(*layer, target, "menu");
        g.device.poll(render::gpu::Maintain::wait);
        input.time += 1.0 / 60.0;
        // The fake's log would only grow.
        host.calls.clear();
    };
    for (int k = 0; k < kWarmFrames; ++k) {
        frame();
    }
    std::vector<double> ms;
    std::vector<double> menu_ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000.0);
        menu_ms.push_back(menu_part.count() * 1000.0);
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["median_ms"] = median(ms);
    state.counters["menu_ms"] = median(menu_ms);
    render::ToolkitContextScope scope(layer->context);
    state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
    // A screen that changed the stack on its own (the tutorial without its
    // pictures) is not the frame this measures.
    state.counters["same_stack"] = menu.screen_stack == stack ? 1.0 : 0.0;
}

BENCHMARK_CAPTURE(BM_ScreenFrame, PlayerSelectNewPlayer, player_select)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, TutorialPrompt, tutorial_prompt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Tutorial, tutorial)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, MainMenu, main_menu)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, MainMenuWithoutPicture, main_menu_bare)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Pause, pause)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, VoteMap, vote_map)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Results, results)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Loading, loading)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Help, help)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenFrame, Credits, credits)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
