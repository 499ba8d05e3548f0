// The server's snapshot work in a 16-tank match: sixteen bots of the
// built-in table play a built-in map of the development asset set, and each
// of sixteen clients controls one of them and is sent one snapshot a step.
// Every tenth snapshot of a client is lost; the others are acknowledged with
// the next step, as over a good connection. Only the building is timed; the
// world step runs outside the measured time.
//
// Counters: the mean snapshot bytes per client per second of play, the
// build time of one client's snapshot in microseconds, and a digest of every
// byte and announcement built (on standard error), which a change to the
// builder's speed must leave as it was.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/layout.h"
#include "engine/session/snapshot_build.h"
#include "engine/world/game.h"
#include "game/fields.h"
#include "game/object_events.h"
#include "game/world_step.h"
#include "platform/file_read.h"
#include "platform/fnv1a.h"
#include "support/bot_match.h"
#include "support/builtin_registry.h"
#include "support/dev_asset_dir.h"
#include "support/loaded_mission.h"

namespace {

namespace fs = std::filesystem;
using namespace kr;

constexpr std::size_t kTanks = 16;
constexpr double kStepSeconds = 0.032;

struct Client {
    engine::PeerSnapshotState peer;
    std::vector<std::uint16_t> acked;
};

void BM_SnapshotsOfSixteenTanks(benchmark::State& state) {
    const fs::path root = test::make_dev_asset_dir("snapshot_bench");
    const fs::path missions = root / "missions";
    const auto text = platform::read_whole_file(missions / "kr1_5.ron");
    const auto mission = test::loaded_mission_from_text(*text);
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, test::builtin_registry(), std::nullopt);
    engine::Game game = *engine::load_mission_into_world(
        assets::path_to_text(root), assets::path_to_text(missions), *mission, std::move(fields), 1);
    test::BotMatch match(game, *mission, 3);
    for (std::size_t b = 0; b < kTanks; ++b) {
        match.add_bot(test::kBotTableTanks[b % std::size(test::kBotTableTanks)]);
    }

    std::vector<Client> clients(kTanks);
    // Each client's announcements of the step; its bytes stay in its state.
    std::vector<std::vector<game::NetObjectEvent>> events(kTanks);
    std::uint64_t bytes = 0;
    std::uint64_t steps = 0;
    std::uint32_t digest = platform::Fnv1a32::kOffsetBasis;
    const auto mix = [&](std::uint32_t value) {
        digest = (digest ^ value) * platform::Fnv1a32::kPrime;
    };
    double build_seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        match.handle(game::step_world(game.world));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto datagram = static_cast<std::uint16_t>(steps);
        // As the server's send pass does: the step's shared parts once.
        engine::StepSnapshotParts parts = engine::step_snapshot_parts(game.world);
        for (std::size_t c = 0; c < kTanks; ++c) {
            Client& client = clients[c];
            engine::build_snapshot(client.peer, game.world, parts,
                                   {match.tank_of(c), {}, datagram, client.acked}, events[c]);
            client.acked.clear();
            if ((steps + c) % 10 != 0) {
                client.acked.push_back(datagram);
            }
            benchmark::DoNotOptimize(client.peer.encoded.bytes.data());
        }
        build_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        for (std::size_t c = 0; c < kTanks; ++c) {
            const std::vector<std::uint8_t>& built = clients[c].peer.encoded.bytes;
            bytes += built.size();
            for (const std::uint8_t b : built) {
                mix(b);
            }
            mix(static_cast<std::uint32_t>(events[c].size()));
            for (const auto& event : events[c]) {
                platform::BitWriter writer;
                game::encode_object_event(event, writer);
                for (const std::uint8_t b : writer.finish_bits()) {
                    mix(b);
                }
            }
        }
        state.ResumeTiming();
        ++steps;
    }
    const double clients_steps = static_cast<double>(steps) * kTanks;
    state.counters["bytes_per_client_s"] =
        static_cast<double>(bytes) / clients_steps / kStepSeconds;
    state.counters["build_us_per_client"] = build_seconds / clients_steps * 1e6;
    // In full: a counter shows only six digits.
    std::fprintf(stderr, "snapshot digest %08x\n", digest);
    test::remove_dev_asset_dir(root);
}

BENCHMARK(BM_SnapshotsOfSixteenTanks)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
