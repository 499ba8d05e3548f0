// One frame of the Online screen's Join tab with 1,000 servers found, each
// with a 64-character name and 16 players, drawn through the recording
// painter with the theme's real fonts: the rows kept from the host's last
// answer (in the changing case fetched, copied and sorted by the Server
// column again, names lower-cased through Unicode), the selection kept, the
// list's columns measured and its shown rows laid out, the details panel of
// the selected server on its Players tab. The pointer rests on a row. Each
// frame's CPU time on the calling thread is measured; the budget is a median
// under 2 ms and a 99th percentile under 4 ms ("p50_ms", "p99_ms").
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/screens/online_screen.h"
#include "support/menu_harness.h"
#include "support/recording_menu_host.h"

namespace kr::menu {
namespace {

constexpr std::size_t kServers = 1000;
constexpr std::size_t kNameLength = 64;
constexpr std::uint32_t kPlayers = 16;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double quantile_ms(const std::vector<double>& sorted_seconds, double q) {
    if (sorted_seconds.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(q * static_cast<double>(sorted_seconds.size() - 1));
    return sorted_seconds[index] * 1e3;
}

// Names that differ early and late, some beyond ASCII, in no order.
std::vector<ServerRow> many_servers() {
    std::vector<ServerRow> rows;
    rows.reserve(kServers);
    for (std::size_t i = 0; i < kServers; ++i) {
        const std::size_t k = (i * 7919) % kServers;
        ServerRow row;
        row.address =
            "IP:10.0." + std::to_string(k / 250) + "." + std::to_string(k % 250) + ":28100";
        std::string name = (k % 3 == 0 ? "\xC3\x89quipe " : "Server ") + std::to_string(k) + " ";
        while (name.size() < kNameLength) {
            name += "Canyon Run ";
        }
        name.resize(kNameLength);
        row.name = name;
        row.map = "Canyon Run " + std::to_string(k % 17);
        row.mode = k % 2 == 0 ? "Team Battlemode" : "Battlemode";
        row.version = "1.4.2";
        row.mods = {"hover tanks"};
        for (std::uint32_t p = 0; p < kPlayers; ++p) {
            const std::string player = "Player " + std::to_string(p) + " of " + std::to_string(k);
            row.player_names.push_back(player);
            row.players.push_back({player, static_cast<std::int32_t>((p * 37 + k) % 50),
                                   static_cast<std::uint8_t>(1 + p % 2)});
        }
        row.player_count = kPlayers;
        row.max_players = 16;
        row.bot_count = k % 4;
        row.ping_ms = static_cast<std::uint32_t>(20 + k % 300);
        row.needs_password = k % 5 == 0;
        row.compatible = k % 11 != 0;
        row.dedicated = k % 2 == 1;
        row.modded = k % 7 == 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// `rows_change`: the host's rows version moves every frame (an answer came
// in), so the rows are read and sorted again; otherwise it stays, as in the
// usual frame in which no answer arrives.
void online_frames(benchmark::State& state, bool rows_change) {
    test::RecordingMenuHost host;
    host.servers = many_servers();
    host.servers_version = 1;
    host.master_list = "master.example.org, backup.example.org";
    host.recent = {"IP:192.0.2.5:28100", "game.example.org"};
    MenuState menu = new_menu_state(Screen::MainMenu);
    push_screen(menu, Screen::Online);
    menu.browser_started = true;
    menu.details_tab = DetailsTab::Players;
    test::MenuHarness harness;
    harness.pointer_at(300.0f, 339.0f);
    // The fonts' sizes and the list's scroll memory come in the first frames.
    for (int i = 0; i < 4; ++i) {
        harness.frame([&](MenuCanvas& canvas) { online_screen(canvas, menu, host); });
        host.calls.clear();
    }

    std::vector<double> times;
    for (auto _ : state) {
        if (rows_change) {
            ++*host.servers_version;
        }
        const double start = thread_cpu_seconds();
        harness.frame([&](MenuCanvas& canvas) {
            benchmark::DoNotOptimize(online_screen(canvas, menu, host));
        });
        const double seconds = thread_cpu_seconds() - start;
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        benchmark::DoNotOptimize(harness.painter.calls.data());
        host.calls.clear();
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = quantile_ms(times, 0.50);
    state.counters["p99_ms"] = quantile_ms(times, 0.99);
    state.counters["calls"] = static_cast<double>(harness.painter.calls.size());
}

void BM_OnlineFrame(benchmark::State& state) {
    online_frames(state, false);
}
BENCHMARK(BM_OnlineFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_OnlineFrameRowsChanging(benchmark::State& state) {
    online_frames(state, true);
}
BENCHMARK(BM_OnlineFrameRowsChanging)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

// The yardstick of the frame: the host's answer alone, the 1,000 rows
// copied out of the recording host and thrown away, as a frame does when
// they have changed.
void BM_ServerRowsCopy(benchmark::State& state) {
    test::RecordingMenuHost host;
    host.servers = many_servers();
    for (auto _ : state) {
        std::vector<ServerRow> rows = host.server_rows();
        benchmark::DoNotOptimize(rows.data());
        host.calls.clear();
    }
}
BENCHMARK(BM_ServerRowsCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr::menu

BENCHMARK_MAIN();
