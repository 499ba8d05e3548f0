// What the dedicated server costs as it fills: the host tick `korvel
// --dedicated` runs, over the development asset set on a built-in battle
// map, with N bots and M remote players, for N and M in {0, 8, 16, 32}. The
// players are clients on an in-memory network that have passed every load
// phase and exchange real datagrams with the server, one input datagram per
// step. Each run is a fixed 1,000 steps (32 s of play); only the server's
// tick is timed, in CPU time of the process, the players' side kept out.
//
// Counters: the CPU microseconds of one step; what a bot adds to it, the
// step less the same run's without bots over the bots; and what a player
// adds, the step less the run's without players over the players. The runs
// go with the bots counting up inside the players, so both runs compared
// against have gone before (a filter that leaves them out leaves the
// counter at 0). With no players in the game the bots wait and have no
// tanks, so the first row is a waiting server.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <utility>

#include "engine/session/session.h"
#include "support/dedicated_match.h"
#include "support/host_clients.h"

namespace {

using namespace kr;

constexpr int kSteps = 1000;

// The step's cost of each run so far, by bots and players.
std::map<std::pair<std::size_t, std::size_t>, double>& step_costs() {
    static std::map<std::pair<std::size_t, std::size_t>, double> costs;
    return costs;
}

// What one of `count` adds over the run without them; 0 when that run
// has not gone.
double added_each(double us_per_step, std::pair<std::size_t, std::size_t> without,
                  std::size_t count) {
    const auto found = step_costs().find(without);
    if (count == 0 || found == step_costs().end()) {
        return 0.0;
    }
    return (us_per_step - found->second) / static_cast<double>(count);
}

double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ServerCost(benchmark::State& state) {
    const auto bots = static_cast<std::size_t>(state.range(0));
    const auto players = static_cast<std::size_t>(state.range(1));
    auto g = test::start_dedicated_match("server_cost_bench", bots, players, 64);
    engine::HostContext& host = g->host;
    test::HostClients& clients = *g->clients;
    if (clients.started() != players) {
        state.SkipWithError("not every player reached the game");
        return;
    }
    if (g->bots() != bots) {
        state.SkipWithError("the match does not have its bots");
        return;
    }
    // `korvel --dedicated` boots with the flag set, so its game steps as the
    // dedicated one (no local player, sounds or treads); the match here was
    // set up as a hosted game, and from now on steps as the real server's.
    host.rules.server_state->dedicated = true;
    if (host.world.game) {
        host.world.game->role = engine::GameRole::Dedicated;
    }

    double total = 0.0;
    for (auto _ : state) {
        clients.queue_inputs(engine::session_now(host.session.block));
        clients.step(engine::session_now(host.session.block));
        const double start = cpu_seconds();
        g->tick();
        const double seconds = cpu_seconds() - start;
        state.SetIterationTime(seconds);
        total += seconds;
        test::advance_host_clock(host);
        (void)clients.take_bytes_sent_to_clients();
    }
    if (clients.started() != players) {
        state.SkipWithError("a player was dropped during the run");
        return;
    }

    const double us_per_step = total * 1e6 / static_cast<double>(state.iterations());
    state.counters["us_per_step"] = us_per_step;
    step_costs()[{bots, players}] = us_per_step;
    state.counters["us_per_bot"] = added_each(us_per_step, {0, players}, bots);
    state.counters["us_per_client"] = added_each(us_per_step, {bots, 0}, players);
    state.counters["tanks"] =
        host.world.game ? static_cast<double>(host.world.game->world.tanks.size()) : 0.0;
}
BENCHMARK(BM_ServerCost)
    ->ArgNames({"bots", "clients"})
    ->ArgsProduct({{0, 8, 16, 32}, {0, 8, 16, 32}})
    ->UseManualTime()
    ->Iterations(kSteps)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
