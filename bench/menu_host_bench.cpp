// The engine's menu host, one menu frame's share: a new host object over
// the engine, the player list with the current player (the player list
// screen) and the solo overview (the main menu and the Solo screen), over a
// full roster and the development asset set's campaign.
// Run by hand: build/bench/bench_menu_host; the budget is 0.5 ms a frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/host/host.h"
#include "engine/menu/engine_menu_host.h"
#include "gameplay/server_state.h"
#include "shell/roster.h"
#include "shell/vars.h"
#include "support/dev_asset_dir.h"

namespace {

using namespace kr;

struct MenuEngine {
    std::filesystem::path root;
    std::unique_ptr<engine::HostContext> host;
    engine::MenuHostCache cache;
    ~MenuEngine() { test::remove_dev_asset_dir(root); }
};

MenuEngine& menu_engine() {
    static MenuEngine* const made = [] {
        auto* g = new MenuEngine;
        g->root = test::make_dev_asset_dir("menu_host_bench", "assets");
        engine::HostStartOptions options;
        options.assets = g->root / "assets";
        options.user_dir = g->root / "user";
        options.console_echo = false;
        g->host = std::move(engine::host_create(options, nullptr)).value();
        g->host->rules.server_state = gameplay::new_server_state();
        for (const char* name : {"Ace", "Bo", "Cy", "Di", "Ed", "Flo"}) {
            (void)shell::create_player(g->host->user.files.roster, name, g->host->user.vars);
        }
        return g;
    }();
    return *made;
}

void BM_MenuHostFrameProfiles(benchmark::State& state) {
    MenuEngine& e = menu_engine();
    for (auto _ : state) {
        engine::EngineMenuHost host(*e.host, e.cache, {});
        benchmark::DoNotOptimize(host.player_profiles());
        benchmark::DoNotOptimize(host.current_player());
    }
}
BENCHMARK(BM_MenuHostFrameProfiles)->Unit(benchmark::kMicrosecond);

void BM_MenuHostFrameSoloOverview(benchmark::State& state) {
    MenuEngine& e = menu_engine();
    for (auto _ : state) {
        engine::EngineMenuHost host(*e.host, e.cache, {});
        benchmark::DoNotOptimize(host.solo_overview());
        // A second screen of the same frame reads the frame's copy.
        benchmark::DoNotOptimize(host.solo_overview());
    }
}
BENCHMARK(BM_MenuHostFrameSoloOverview)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
