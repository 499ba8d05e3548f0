// One whole host tick of a busy network game: the real host over the
// development asset set, a hosted game on a built-in battle map with 8 bots,
// and 16 remote players on an in-memory network, each of which has passed
// every load phase and sends one input datagram per step. The tick is the
// one the dedicated server runs (connections, host events, timers, the game
// step, the per-step send); the players' side is kept out of the measured
// time. The whole step budget is 32 ms.
//
// Counters: the median and 99th-percentile tick in microseconds, and the
// bytes the server sends each player per second of play.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/session/session.h"
#include "support/dedicated_match.h"
#include "support/host_clients.h"

namespace {

using namespace kr;

constexpr std::size_t kPlayers = 16;
constexpr std::size_t kBots = 8;
constexpr double kStepSeconds = 0.032;

// A tick's time in microseconds at quantile q of the sorted times.
double quantile_us(const std::vector<double>& sorted_seconds, double q) {
    if (sorted_seconds.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(q * static_cast<double>(sorted_seconds.size() - 1));
    return sorted_seconds[index] * 1e6;
}

void BM_HostTick16Players8Bots(benchmark::State& state) {
    auto g = test::start_dedicated_match("host_tick_bench", kBots, kPlayers, 32);
    engine::HostContext& host = g->host;
    test::HostClients& clients = *g->clients;
    if (clients.started() != kPlayers) {
        state.SkipWithError("not every player reached the game");
        return;
    }
    const auto& bots = host.rules.server_state->bot_ids;
    if (!bots || bots->size() != kBots) {
        state.SkipWithError("the match does not have its bots");
        return;
    }

    std::vector<double> times;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        clients.queue_inputs(engine::session_now(host.session.block));
        clients.step(engine::session_now(host.session.block));
        const auto start = std::chrono::steady_clock::now();
        g->tick();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        test::advance_host_clock(host);
        times.push_back(seconds);
        bytes += clients.take_bytes_sent_to_clients();
    }
    if (clients.started() != kPlayers) {
        state.SkipWithError("a player was dropped during the run");
        return;
    }

    std::sort(times.begin(), times.end());
    state.counters["p50_us"] = quantile_us(times, 0.50);
    state.counters["p99_us"] = quantile_us(times, 0.99);
    const double played_seconds = static_cast<double>(times.size()) * kStepSeconds;
    state.counters["bytes_per_client_s"] =
        static_cast<double>(bytes) / static_cast<double>(kPlayers) / played_seconds;
    state.counters["tanks"] =
        host.world.game ? static_cast<double>(host.world.game->world.tanks.size()) : 0.0;
}
// A fixed 96 s of play: one setup, and enough ticks for a steady 99th
// percentile that includes the 2 s ping and row broadcasts.
BENCHMARK(BM_HostTick16Players8Bots)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
