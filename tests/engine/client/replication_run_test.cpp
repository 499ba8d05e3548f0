// Long runs of a real server host and a real client host joined over
// loopback UDP: what the client shows of the server's world, and how its own
// predicted tank agrees with the server's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/client/client_replication.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "game/vec.h"
#include "game/world.h"
#include "gameplay/move_input.h"
#include "gameplay/server_start.h"
#include "net/random.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"
#include "support/client_machine.h"
#include "support/dev_asset_host.h"
#include "support/faulty_link.h"
#include "support/host_clients.h"

namespace kr::engine {
namespace {

class ReplicationRun : public test::DevAssetHost {
protected:
    // Puts the server's socket behind a faulty link of `config`.
    void fault_server_link(const test::FaultyLinkConfig& config) {
        host.session.block.transport_factory =
            [this, config](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
            auto link = std::make_unique<test::FaultyLink>(std::move(*pair), config);
            server_link_ = link.get();
            return std::unique_ptr<net::Transport>(std::move(link));
        };
    }

    // The client joins the server's game and the lookup of its address has
    // ended; both clocks then start from 0 and move one step at a time.
    void join(test::ClientMachine& client) {
        ASSERT_TRUE(client.join(host));
        host.session.block.fixed_clock_ms = 0.0;
        client.host.session.block.fixed_clock_ms = 0.0;
    }

    void step(test::ClientMachine& client) {
        host_tick(host, hooks, server_parts_);
        if (server_link_ != nullptr) {
            server_link_->next_step();
        }
        host_tick(client.host, client.hooks, client.parts);
        if (client_link_ != nullptr) {
            client_link_->next_step();
        }
        test::advance_host_clock(host);
        test::advance_host_clock(client.host);
    }

    void expect_client_follows_mission_change(const std::function<void()>& change, int limit);

    HostParts server_parts_{hooks};
    test::FaultyLink* server_link_ = nullptr;
    test::FaultyLink* client_link_ = nullptr;
};

// The server's tank positions after each step, by server tick and tank id.
using PositionLog = std::map<std::uint32_t, std::map<std::uint32_t, game::Vec3>>;

void log_positions(const HostContext& server, PositionLog& log) {
    if (!server.world.game) {
        return;
    }
    const game::World& world = server.world.game->world;
    auto& row = log[static_cast<std::uint32_t>(world.clock_ms / game::kStepMs)];
    for (const game::Tank& tank : world.tanks) {
        if (!tank.removed) {
            row[tank.id] = tank.position;
        }
    }
}

// Where the server had the tank at a fractional tick, when it had it at both
// whole ticks around it.
std::optional<game::Vec3> server_position_at(const PositionLog& log, std::uint32_t id,
                                             double tick) {
    const auto before = static_cast<std::uint32_t>(std::floor(tick));
    const auto a = log.find(before);
    const auto b = log.find(before + 1);
    if (a == log.end() || b == log.end() || !a->second.contains(id) || !b->second.contains(id)) {
        return std::nullopt;
    }
    const auto t = static_cast<float>(tick - before);
    const game::Vec3 p = a->second.at(id);
    const game::Vec3 q = b->second.at(id);
    return game::Vec3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
}

TEST_F(ReplicationRun, OverALossyLinkEveryRemoteTankIsWhereTheServerHadItAtTheDisplayClock) {
    const test::FaultyLinkConfig faults{.loss = 0.2, .duplicate = 0.1, .max_hold = 2, .seed = 7};
    fault_server_link(faults);
    test::host_network_game(host, hooks, "missions/kr1_5.ron", 4, 8);
    test::ClientMachine client(host, [&](std::unique_ptr<net::Transport> socket) {
        test::FaultyLinkConfig mine = faults;
        mine.seed = 11;
        auto link = std::make_unique<test::FaultyLink>(std::move(socket), mine);
        client_link_ = link.get();
        return std::unique_ptr<net::Transport>(std::move(link));
    });
    join(client);

    PositionLog log;
    std::uint64_t shown_samples = 0;
    std::uint64_t compared = 0;
    float worst = 0.0f;
    std::uint32_t worst_tick = 0;
    for (int tick = 0; tick < 2000; ++tick) {
        step(client);
        log_positions(host, log);
        const auto& replication = client.host.client.client_replication;
        if (!replication || !replication->clock_started || !client.host.world.game) {
            continue;
        }
        for (const auto& [server_id, local] : replication->tanks) {
            if (server_id == replication->controlled_id) {
                continue;
            }
            const game::Tank* shown = game::find_tank(client.host.world.game->world, local.handle);
            const auto expected = server_position_at(log, server_id, replication->display_clock);
            if (shown == nullptr || !expected) {
                continue;
            }
            // Where a snapshot was lost the client blends across the gap and
            // cannot know the turn the server made in it; between the
            // server's records of two neighbouring steps it must agree.
            const auto track = replication->tank_tracks.find(server_id);
            const auto before = static_cast<std::uint32_t>(std::floor(replication->display_clock));
            const auto has = [&](std::uint32_t tick) {
                return std::any_of(track->second.begin(), track->second.end(),
                                   [&](const SnapshotTrackRecord& r) { return r.tick == tick; });
            };
            ++shown_samples;
            if (track == replication->tank_tracks.end() || !has(before) || !has(before + 1)) {
                continue;
            }
            const float off = game::length(game::operator-(shown->position, *expected));
            ++compared;
            if (off > worst) {
                worst = off;
                worst_tick = static_cast<std::uint32_t>(replication->display_clock);
            }
        }
    }
    ASSERT_TRUE(client.host.client.client_replication);
    const ClientReplication& replication = *client.host.client.client_replication;
    // The link did its damage both ways.
    ASSERT_NE(server_link_, nullptr);
    ASSERT_NE(client_link_, nullptr);
    EXPECT_GT(server_link_->stats().lost, server_link_->stats().sent / 10);
    EXPECT_GT(server_link_->stats().duplicated, 0u);
    EXPECT_GT(client_link_->stats().lost, 0u);
    // Four bots and the client's own tank, every bot shown for most of the run.
    EXPECT_GE(replication.tanks.size(), 5u);
    EXPECT_GT(shown_samples, 4u * 1500u);
    // Most of the time both neighbouring records came through.
    EXPECT_GT(compared, shown_samples / 2);
    EXPECT_LE(worst, 1.0f / 64.0f) << "at server tick " << worst_tick;
    EXPECT_EQ(replication.snapshots_rejected, 0u);
}

TEST_F(ReplicationRun, OnALosslessLinkThePredictedTankNeverDisagreesWithTheServer) {
    test::host_network_game(host, hooks, "missions/kr1_5.ron", 0, 8);
    test::ClientMachine client(host);
    join(client);

    // The turret turns by the keys, not after an aim camera.
    shell::set_setting_string(client.host.user.vars, "input.aim_mode", "0");
    net::SplitMix64 random{2024};
    const auto axis = [&] { return platform::format_f64(random.next_unit() * 2.0 - 1.0); };
    const auto turn = [&](double scale) {
        return platform::format_f64((random.next_unit() * 2.0 - 1.0) * scale);
    };
    gameplay::MoveState& move = client.host.client.client_play.move;
    bool fire_held = false;
    for (int tick = 0; tick < 1000; ++tick) {
        gameplay::set_move_action_text(move, gameplay::BindAction::MoveRight, axis());
        gameplay::set_move_action_text(move, gameplay::BindAction::MoveForward, axis());
        gameplay::set_move_direction(move, gameplay::BindAction::TurnRight, "1", turn(0.05));
        gameplay::set_move_direction(move, gameplay::BindAction::PanDown, "1", turn(0.02));
        if (const bool fire = random.next_unit() < 0.05; fire != fire_held) {
            gameplay::count_fire_trigger(move);
            fire_held = fire;
        }
        step(client);
    }
    ASSERT_TRUE(client.host.client.client_replication);
    const PredictionStatistics& stats =
        client.host.client.client_replication->prediction.statistics;
    EXPECT_GT(stats.reconciles_checked, 800u);
    EXPECT_EQ(stats.mispredicted, 0u) << "first differing words: " << [&] {
        std::string text;
        for (const auto& [word, count] : stats.word_mismatches) {
            text += std::to_string(word) + "×" + std::to_string(count) + " ";
        }
        return text;
    }();
    EXPECT_EQ(stats.snaps, 0u);
    // The tank went somewhere and shot.
    EXPECT_GT(stats.shots_predicted, 0u);
}

// A mission change walks the client through the loading phases again and
// starts its replication afresh; once the new round starts, the client must
// decode the server's snapshots and show the server's tanks moving, as it
// did before the change. `change` makes the server load the next mission
// within `limit` steps.
void ReplicationRun::expect_client_follows_mission_change(const std::function<void()>& change,
                                                          int limit) {
    test::ClientMachine client(host);
    join(client);

    // Where the client shows each remote tank, by server id.
    const auto shown_tanks = [&] {
        std::map<std::uint32_t, game::Vec3> shown;
        const auto& replication = client.host.client.client_replication;
        if (!replication || !client.host.world.game) {
            return shown;
        }
        for (const auto& [server_id, local] : replication->tanks) {
            if (server_id == replication->controlled_id) {
                continue;
            }
            if (const game::Tank* tank =
                    game::find_tank(client.host.world.game->world, local.handle)) {
                shown[server_id] = tank->position;
            }
        }
        return shown;
    };
    const auto decoded = [&]() -> std::uint64_t {
        return client.host.client.client_replication
                   ? client.host.client.client_replication->snapshots_received
                   : 0;
    };
    const auto step_until = [&](int steps, const auto& done) {
        for (int tick = 0; tick < steps && !done(); ++tick) {
            step(client);
        }
        return done();
    };

    ASSERT_TRUE(step_until(600, [&] { return decoded() >= 100 && shown_tanks().size() >= 4; }));
    const std::size_t starts = client.sink.count_messages<gameplay::MissionStart>();
    const std::size_t ends = client.sink.count_messages<gameplay::MissionEnd>();

    change();
    ASSERT_TRUE(step_until(limit, [&] {
        return client.sink.count_messages<gameplay::MissionStart>() > starts;
    })) << "the client never entered the new round";
    EXPECT_GT(client.sink.count_messages<gameplay::MissionEnd>(), ends);

    // From the new round on, snapshots keep coming and the remote tanks move.
    ASSERT_TRUE(step_until(600, [&] { return shown_tanks().size() >= 4; }))
        << "remote tanks shown after the change: " << shown_tanks().size();
    const std::uint64_t before = decoded();
    const auto first = shown_tanks();
    for (int tick = 0; tick < 300; ++tick) {
        step(client);
    }
    EXPECT_GE(decoded(), before + 200) << "decoded " << decoded() - before << " in 300 steps";
    const auto later = shown_tanks();
    std::size_t moved = 0;
    for (const auto& [id, position] : first) {
        const auto found = later.find(id);
        if (found != later.end() && game::length(game::operator-(found->second, position)) > 0.5f) {
            ++moved;
        }
    }
    EXPECT_GE(moved, 1u) << "of " << first.size() << " remote tanks";
    EXPECT_EQ(client.host.client.client_replication->snapshots_rejected, 0u);
}

TEST_F(ReplicationRun, AfterTheConsoleLoadsAMissionTheClientFollowsTheNewRound) {
    test::host_network_game(host, hooks, "missions/kr1_5.ron", 4, 8);
    expect_client_follows_mission_change(
        [&] { ASSERT_TRUE(console_load_mission(host, hooks, "missions/kr1_5.ron")); }, 2000);
}

TEST_F(ReplicationRun, AfterTheRoundRunsOutTheClientFollowsTheNextMission) {
    // A short round, so that its end and the pause after it come within a
    // few thousand steps.
    ASSERT_TRUE(host.rules.server_state);
    host.rules.server_state->round_length_s = 20.0f;
    test::host_network_game(host, hooks, "missions/kr1_5.ron", 4, 8);
    expect_client_follows_mission_change([] {}, 3000);
}

}  // namespace
}  // namespace kr::engine
