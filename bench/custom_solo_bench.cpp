// One frame of the Custom game screen with 100 maps in its list and ten
// bots in a team mode (every column and the Team row drawn), and one frame
// of the Solo screen's status page while a 40-step level tally plays back,
// half of it reached. Both are drawn through the recording painter with the
// theme's real fonts, so the figure is the screen's own work: the host's
// lists fetched and copied, the columns measured, the rows built and laid
// out (the whole frame of each screen is bench_menu_screens'). The budget
// of each is 1 ms of CPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "menu/screens/custom.h"
#include "menu/screens/solo.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::size_t kMaps = 100;
constexpr std::size_t kBots = 10;
constexpr std::size_t kTallySteps = 40;

const char* const kWorlds[] = {"Green", "Blue", "Red", "Moon", "Special"};

void BM_CustomGameFrame(benchmark::State& state) {
    test::RecordingMenuHost host;
    for (std::size_t i = 0; i < kMaps; ++i) {
        const std::string id = "kr" + std::to_string(1 + i % 4) + "_" + std::to_string(1 + i);
        host.missions.push_back(
            {"missions/" + id + ".ron", id, "Map number " + std::to_string(i + 1), kWorlds[i % 5]});
    }
    for (std::size_t i = 0; i < kBots; ++i) {
        host.bots.push_back("Bot" + std::to_string(i + 1) + " [Bot]");
    }
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::CustomGame);
    CustomGame game;
    // The middle of the list chosen, so that it scrolls into view.
    game.mission = host.missions[kMaps / 2].path;
    game.mode = 1;
    game.minutes = 15;
    for (std::size_t i = 0; i < kBots; ++i) {
        game.bots.push_back(
            {host.bots[i], static_cast<BotSkill>(i % 3), i % 3, static_cast<TeamChoice>(i % 3)});
    }
    menu.custom_game = game;
    test::MenuHarness harness;
    // Over the bot rows: a hovered cell outlined.
    harness.pointer_at(1000.0f, 260.0f);
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) { custom_game_screen(canvas, menu, host); });
        benchmark::DoNotOptimize(harness.painter.calls.data());
        host.calls.clear();
    }
    state.counters["calls"] = static_cast<double>(harness.painter.calls.size());
}
BENCHMARK(BM_CustomGameFrame)->Unit(benchmark::kMicrosecond);

// A tally of 40 steps, the kinds in turn, 100 ms apart; the frames' clock
// stands in its middle, so the replay walks half the steps every frame.
SoloTally long_tally() {
    SoloTally tally;
    tally.start_score = 12000;
    tally.unit_points = {50, 100, 150, 100};
    tally.survival_bonus = 1000;
    tally.boss_bonus = 3000;
    tally.completion_bonus = 500;
    tally.start_lives = 3;
    tally.brains_total = 5;
    std::int64_t score = tally.start_score;
    for (std::size_t i = 0; i < kTallySteps; ++i) {
        TallyEvent step;
        score += 50;
        step.score = score;
        step.delay = 100;
        step.lives = 3 + static_cast<std::int32_t>(i / 20);
        step.kind = static_cast<std::uint8_t>(i % 8);
        step.line = static_cast<std::uint8_t>(i % 4);
        tally.events.push_back(step);
    }
    return tally;
}

void BM_SoloStatusFrame(benchmark::State& state) {
    test::RecordingMenuHost host;
    host.overview.mission = "kr1_3";
    host.overview.mission_title = "Driftwood Bend";
    host.overview.briefing =
        "Commander, the patrols you scattered have regrouped. Hold the ground we took and "
        "destroy every tank that comes at you; keep moving and use the hills for cover.";
    host.overview.score = 14000;
    host.overview.level = 3;
    host.overview.lives = 4;
    host.overview.run_in_progress = true;
    host.overview.tally = long_tally();
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::Solo);
    test::MenuHarness harness;
    harness.pointer_gone();
    // The first frame starts the playback at this time; the later ones stand
    // 1 s plus 20 steps on.
    harness.frame([&](MenuCanvas& canvas) { solo_screen(canvas, menu, host); });
    harness.advance(1.0 + 0.1 * static_cast<double>(kTallySteps / 2));
    for (auto _ : state) {
        harness.frame([&](MenuCanvas& canvas) { solo_screen(canvas, menu, host); });
        benchmark::DoNotOptimize(harness.painter.calls.data());
        host.calls.clear();
        host.sounds.clear();
    }
    state.counters["calls"] = static_cast<double>(harness.painter.calls.size());
}
BENCHMARK(BM_SoloStatusFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
