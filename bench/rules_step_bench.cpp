// The match rules' share of a server step beside the world's: 16 bots of the
// built-in bot table on a built-in battle map, the real game data and world,
// and the rules taking each step's events (power-ups, kills and respawns,
// wrecks leaving) and firing their due timed events. The whole step budget is
// 32 ms; the rules' share should be a small part of the world's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/layout.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/world_step.h"
#include "gameplay/bots.h"
#include "gameplay/object_events.h"
#include "gameplay/server_state.h"
#include "platform/file_read.h"
#include "support/builtin_gameplay_data.h"
#include "support/builtin_registry.h"
#include "support/loaded_mission.h"
#include "support/world_host.h"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr std::uint32_t kBots = 16;

// The order of the members matters: the host is built over the game and the mission and, being
// declared after them, is destroyed before them. The match is handed round by pointer, so the
// mission keeps its address.
struct Match {
    fs::path root;
    engine::LoadedMission mission;
    std::unique_ptr<engine::Game> game;
    std::unique_ptr<test::WorldHost> host;
    gameplay::ServerState state = gameplay::new_server_state();
    test::RuleTally tally;
    gameplay::PlayerId client = 0;

    ~Match() {
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::unique_ptr<Match> match() {
    auto m = std::make_unique<Match>();
    // The process id keeps two runs at the same time apart. The directory is removed first, since
    // an earlier process with the same id may have left files in it.
    m->root = fs::temp_directory_path() /
              ("kr_rules_step_bench_" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(m->root);
    fs::create_directories(m->root);
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(KR_BUILTIN_DIR, m->root, options);
    // The order decides which file wins: where both trees hold the same path, this second copy
    // replaces the first.
    fs::copy(KR_DEV_ASSETS_DIR, m->root, options);
    const fs::path missions = m->root / "missions";
    const auto text = platform::read_whole_file(missions / "kr1_5.ron");
    m->mission = *test::loaded_mission_from_text(*text);
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    m->game = std::make_unique<engine::Game>(*engine::load_mission_into_world(
        assets::path_to_text(m->root), assets::path_to_text(missions), m->mission,
        std::move(fields), 1));
    m->host = std::make_unique<test::WorldHost>(*m->game, m->mission, test::builtin_gameplay_data(),
                                                assets::mission_asset_path("kr1_5"));

    gameplay::ServerState& s = m->state;
    s.teams = false;
    for (std::uint32_t slot = 0; slot < kBots; ++slot) {
        // The remainder starts the table again if it has fewer than 16 rows, so the roster always
        // gets its 16 bots.
        const gameplay::BuiltinBot& row =
            gameplay::kBuiltinBots[slot % gameplay::kBuiltinBots.size()];
        s.bot_roster.push_back(gameplay::new_bot_slot(row.tank, row.name, ""));
    }
    m->client = test::start_match_with_client(s, *m->host, "Bench");
    // Past the first off time of the cartridges, so that pick-ups happen.
    for (int i = 0; i < 2813; ++i) {
        // At 32 ms a step, 2,813 steps are 90,016 ms, just over 90 seconds of play. They run
        // before the timed loop, but again for each call of the benchmark function.
        test::step_match(s, *m->host, *m->game, m->client, m->tally);
    }
    return m;
}

// Times step_world alone. The rules still run after the clock is read, because without them the
// match would not go on as a real one and later steps would measure a different world.
void BM_MatchWorldStep(benchmark::State& state) {
    auto m = match();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto events = game::step_world(m->game->world);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        gameplay::handle_step_events(m->state, *m->host, m->game->registry, events,
                                     static_cast<std::uint64_t>(m->game->world.clock_ms));
        m->host->run_due(m->state);
    }
    state.counters["tanks"] = double(m->game->world.tanks.size());
}
BENCHMARK(BM_MatchWorldStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The counterpart of BM_MatchWorldStep: the same loop with the clock round the rules, from taking
// the step's events to firing the timers that are due.
void BM_MatchRulesShare(benchmark::State& state) {
    auto m = match();
    for (auto _ : state) {
        auto events = game::step_world(m->game->world);
        const auto start = std::chrono::steady_clock::now();
        gameplay::handle_step_events(m->state, *m->host, m->game->registry, events,
                                     static_cast<std::uint64_t>(m->game->world.clock_ms));
        m->host->run_due(m->state);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Counted after the second clock reading, so the tally is no part of the rules' time.
        test::tally_step(*m->game, m->host->game_data(), events, m->tally);
    }
    state.counters["kills"] = double(m->tally.kills);
    state.counters["pickups"] = double(m->tally.pickups);
    // The timers still pending when the run ends, not the number fired.
    state.counters["timers"] = double(m->state.timers.size());
}
BENCHMARK(BM_MatchRulesShare)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
