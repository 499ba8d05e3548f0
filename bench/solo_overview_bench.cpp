// The solo overview the menu host builds once a menu frame: the built-in
// campaign's level rows (20 for a new player, 99 for one far along) with
// their titles, and a run's pending tally.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/menu/menu_data.h"
#include "shell/campaign_level.h"

namespace kr::engine {
namespace {

void BM_SoloOverview(benchmark::State& state) {
    const std::vector<shell::CampaignLevel> levels = shell::load_campaign_levels(KR_BUILTIN_DIR);
    if (levels.empty()) {
        state.SkipWithError("no built-in campaign");
        return;
    }
    shell::SoloRun run;
    run.levels = levels;
    run.position = 1;
    run.level_number = 1;
    shell::LevelTally tally;
    for (std::uint8_t c = 0; c < 4; ++c) {
        tally.rows.push_back({shell::TallyRowKind::TankKills, 0, 100.0 * c, 300.0 * c, 3, c});
    }
    tally.steps.resize(40);
    tally.lives_added = 2;
    SoloOverviewSource source;
    source.run = solo_run_view(run, &tally);
    source.levels = &levels;
    source.reached = static_cast<std::uint32_t>(state.range(0));
    source.mission_title = [](std::string_view id) { return "Title of " + std::string(id); };
    for (auto _ : state) {
        menu::SoloOverview overview = build_solo_overview(source);
        benchmark::DoNotOptimize(overview.levels.data());
    }
}
BENCHMARK(BM_SoloOverview)->Arg(1)->Arg(99)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kr::engine

BENCHMARK_MAIN();
