// The in-game HUD's CPU cost per frame on the headless device at 1920 x 1080
// (ppp 1.5): one toolkit frame with hud_ui through the real toolkit painter
// and the theme's fonts, the development asset set's HUD pictures uploaded
// in the first frame. The busy frame has a 32-row score board with two team
// rows, 16 name tags, 20 message lines with 16 names, a long centre print,
// the radar with 24 blips, the clock, vote panel, lives and the chat line;
// the hostile one makes the name matching of its lines do all the work its
// bounds allow. The GPU's painting is not measured.
#include <benchmark/benchmark.h>

#include <string>

#include "menu/hud.h"
#include "menu/toolkit_painter.h"
#include "render/gui/toolkit_layer.h"
#include "support/headless_gpu.h"

namespace kr::menu {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
// s x max(min(1920 / 960, 1080 / 720), 0.5) at HUD scale 1.
constexpr float kHudZoom = 1.5f;

Rgba team_colour(std::size_t k) {
    return kHudTeams[k % 3].colour;
}

HudView busy_view() {
    HudView view;
    for (std::size_t k = 0; k < 16; ++k) {
        view.highlight_names.push_back({"Player" + std::to_string(k), team_colour(k)});
    }
    for (std::size_t k = 0; k < 20; ++k) {
        view.message_lines.push_back({"Player" + std::to_string(k) + " killed Player" +
                                          std::to_string((k + 5) % 16) + " with a <b>shell</b>!",
                                      1.0f - 0.03f * static_cast<float>(k),
                                      1.0f + static_cast<float>(k) * 0.5f, k % 4 == 0});
    }
    for (std::size_t k = 0; k < 16; ++k) {
        const float x = 300.0f + 90.0f * static_cast<float>(k % 8);
        const float y = 400.0f + 40.0f * static_cast<float>(k / 8) + (k % 3) * 5.0f;
        view.name_tags.push_back({"Player" + std::to_string(k),
                                  {x, y},
                                  team_colour(k),
                                  k % 5 == 0 ? 0.5f : 1.0f,
                                  10.0f + static_cast<float>(k)});
    }
    view.chat_input = ChatInput{"on my way to the flag, cover the left ramp please", true};
    std::string print;
    for (int k = 0; k < 60; ++k) {
        print += "The <b>blue</b> team captured the flag and leads by " + std::to_string(k) +
                 " points. ";
    }
    view.center_print = print;
    view.bottom_print = "Round 3 of 5";
    view.clock_text = "12:34";
    view.brains_text = "3 / 8";
    RadarView radar;
    radar.params = {-2, -1, 8, 8, 260.0f, 0.67f, 0.8f};
    radar.heading = 37.0f;
    for (int k = 0; k < 24; ++k) {
        radar.blips.push_back({{static_cast<float>(k * 17 - 200), static_cast<float>(k * 11 - 100)},
                               team_colour(static_cast<std::size_t>(k)),
                               k % 4 == 0,
                               true});
    }
    view.radar = radar;
    ScoreBoard board;
    board.show_kda = true;
    board.show_ping = true;
    for (std::uint8_t t = 0; t < 2; ++t) {
        board.team_rows.push_back({t == 0 ? "Red team" : "Blue team", "120", std::nullopt,
                                   std::nullopt, false, static_cast<std::uint8_t>(t * 2)});
    }
    for (int k = 0; k < 32; ++k) {
        board.player_rows.push_back(
            {"A rather long player name " + std::to_string(k), std::to_string(100 - k),
             std::array<std::string, 3>{std::to_string(k), "3", "1"}, std::to_string(40 + k),
             k == 7, static_cast<std::uint8_t>((k % 2) * 2)});
    }
    view.score_board = board;
    view.vote_panel = VotePanel{"Vote: change map", "kr2_5 - F1 yes, F2 no (3 of 8)"};
    view.lives = LivesView{"x3", 3};
    view.caret_clock_ms = 250;
    view.lagging = true;
    return view;
}

// The most work the bounded matching can be made to do: 300 names of 64
// bytes that each fail only at their last byte, tested at every position of
// 20 lines of 1,200 blanks, all of them inside the message area; and a
// 20,000-character print without a place to wrap.
HudView hostile_view() {
    HudView view;
    for (int k = 0; k < 300; ++k) {
        view.highlight_names.push_back({std::string(63, ' ') + "x", {}});
    }
    for (int k = 0; k < 20; ++k) {
        view.message_lines.push_back(
            {std::string(1200, ' '), 1.0f, 1.0f + static_cast<float>(k) * 0.45f, false});
    }
    view.center_print = std::string(20000, 'W');
    return view;
}

void run_hud(benchmark::State& state, const HudView& view) {
    auto made = test::make_headless_gpu();
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    const test::HeadlessGpu& g = *made;
    auto layer =
        render::create_gui_layer(g.device, g.queue, render::gpu::TextureFormat::rgba8unorm_srgb);
    layer->zoom = kHudZoom;
    HudTextures textures{KR_DEV_ASSETS_DIR, {}, {}, {}};
    const auto frame = [&] {
        render::begin_gui_frame(*layer, kWidth, kHeight, 1.0f / 60.0f);
        {
            ToolkitPainter painter(*layer);
            hud_ui(painter, view, textures);
        }
        render::end_gui_frame(*layer);
    };
    // The atlas and the HUD's textures are made in the first frame.
    frame();
    for (auto _ : state) {
        frame();
    }
    state.counters["textures"] = static_cast<double>(textures.textures.size());
}

void BM_HudUiBusy(benchmark::State& state) {
    run_hud(state, busy_view());
}
BENCHMARK(BM_HudUiBusy)->Unit(benchmark::kMicrosecond);

void BM_HudUiHostileLines(benchmark::State& state) {
    run_hud(state, hostile_view());
}
BENCHMARK(BM_HudUiHostileLines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
