/*
 * Checks what a reset of the client's replication state keeps, clears and takes out of the world.
 * The tests put a state into host.client, call reset_client_replication directly or through a
 * LoadReset message to check_join_mission, and then read the same slot again. Command numbering
 * and statistics have to survive, while snapshots, tracks, names and the clock start over. The
 * last test fills the world and the registry too, since a reset also has to undo the objects the
 * client added there.
 */
#include "engine/client/client_replication.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/client/client_inputs.h"
#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/join_checks.h"
#include "engine/session/session_message.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "gameplay/object_registry.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using gameplay::ObjectId;

// A state that has made commands, gathered statistics and replicated
// objects, as a running connection would have.
ClientReplication busy_state() {
    ClientReplication state = new_client_replication();
    game::TankInput command;
    command.throttle = 1.0f;
    // Five paced commands take sequences 1 to 5, which leaves next_sequence at 6 for the tests
    // that follow.
    for (int k = 0; k < 5; ++k) {
        (void)pace_client_input(state, command);
    }
    state.inputs.acknowledged = 3;
    // The values from here on differ from those of a new state, so a field the reset skips shows
    // up: 1.5 against 0.0 here, 5.0 against 2.0 for interp_delay.
    state.prediction.queue_average = 1.5;
    state.prediction.statistics.queue_history = {1, 2, 3};
    state.prediction.statistics.mispredicted = 2;
    state.prediction.pace_carry = 0.5;
    // The store and its order list describe the same sequence, so both have to be filled and both
    // have to be cleared.
    state.snapshots[1] = {};
    state.snapshot_order = {1};
    state.tank_tracks[7].push_back({});
    state.announced_tanks[7] = {"Tank", "Ann", 1};
    state.def_names[42] = "Rock";
    state.clock_started = true;
    state.control_announced = true;
    state.newest_tick = 90;
    state.interp_delay = 5.0;
    return state;
}

TEST(ClientReplicationReset, KeepsInputsAndStatisticsAndClearsTheRest) {
    HostContext host;
    host.client.client_replication = busy_state();
    reset_client_replication(host.client, host.world);
    ASSERT_TRUE(host.client.client_replication);
    ClientReplication& state = *host.client.client_replication;

    // The numbering continues: the next command is the sixth, not the first.
    EXPECT_EQ(state.inputs.next_sequence, 6u);
    EXPECT_EQ(state.inputs.acknowledged, 3u);
    // The five old commands stay in recent_commands, unlike those in unacked_inputs, which the
    // reset drops.
    ASSERT_EQ(state.inputs.recent_commands.size(), 5u);
    (void)pace_client_input(state, game::TankInput{});
    EXPECT_EQ(state.inputs.recent_commands.back().sequence, 6u);
    // One entry, not six: prediction starts again from the first command paced after the reset.
    EXPECT_EQ(state.prediction.unacked_inputs.size(), 1u);
    EXPECT_EQ(state.prediction.unacked_inputs.front().sequence, 6u);

    // The queue average restarts, its history and the counters stay.
    EXPECT_EQ(state.prediction.queue_average, 0.0);
    EXPECT_EQ(state.prediction.statistics.queue_history, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(state.prediction.statistics.mispredicted, 2u);
    // Five commands from busy_state plus the one paced after the reset; a cleared counter would
    // read 1.
    EXPECT_EQ(state.prediction.statistics.recorded_commands, 6u);
    EXPECT_EQ(state.prediction.statistics.paced_ticks, 6u);

    EXPECT_TRUE(state.snapshots.empty());
    EXPECT_TRUE(state.snapshot_order.empty());
    EXPECT_TRUE(state.tank_tracks.empty());
    EXPECT_TRUE(state.announced_tanks.empty());
    EXPECT_TRUE(state.def_names.empty());
    EXPECT_FALSE(state.clock_started);
    EXPECT_FALSE(state.control_announced);
    EXPECT_EQ(state.newest_tick, 0u);
    EXPECT_EQ(state.interp_delay, 2.0);
}

TEST(ClientReplicationReset, TheServersRestartOfReplicationResetsTheCurrentSessionOnly) {
    HostContext host;
    host.console.log.echo = false;
    HostRulesHooks hooks{host};
    // The session id in the message is compared with this one, so 59 is ignored and 60 is acted
    // on.
    host.session.block.own_id = 60;
    host.client.client_replication = busy_state();
    // A message for a session that has ended changes nothing.
    check_join_mission(host, hooks, 59, session::LoadReset{});
    EXPECT_EQ(host.client.client_replication->snapshots.size(), 1u);
    check_join_mission(host, hooks, 60, session::LoadReset{});
    EXPECT_TRUE(host.client.client_replication->snapshots.empty());
    // The message path keeps the command numbering just as the direct call does.
    EXPECT_EQ(host.client.client_replication->inputs.next_sequence, 6u);
}

TEST(ClientReplicationReset, RightAfterConnectEqualsANewState) {
    HostContext host;
    host.client.client_replication = new_client_replication();
    reset_client_replication(host.client, host.world);
    ASSERT_TRUE(host.client.client_replication);
    EXPECT_EQ(host.client.client_replication->inputs.next_sequence, 1u);
    EXPECT_EQ(host.client.client_replication->interp_delay, 2.0);
    // The identity rotation has its 1 in the last component; an all-zero quaternion would not
    // compare equal.
    EXPECT_EQ(host.client.client_replication->prediction.rotation_offset,
              (game::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));

    // Without a client session there is nothing to reset.
    HostContext offline;
    reset_client_replication(offline.client, offline.world);
    // The reset must leave the slot empty and not create a state for a client that has none.
    EXPECT_FALSE(offline.client.client_replication);
}

TEST(ClientReplicationReset, RemovesOnlyTheObjectsTheClientMade) {
    HostContext host;
    host.world.game.emplace();
    Game& game = *host.world.game;
    // The registry has to exist before the flag and the power-ups below can be registered in it.
    game.registry = gameplay::new_object_registry(1);
    const auto flag_entity =
        game::add_flag(game.world, std::make_shared<game::FlagParams>(), assets::Point3{1, 2, 3});
    const ObjectId flag =
        gameplay::register_object(game.registry, gameplay::kFlagLink, flag_entity, "F", "Ball");
    // Adds a power-up to the world and registers it, returning both ids because the replication
    // state tracks the entity and the registry object separately.
    auto make_power_up = [&](const char* name) {
        auto params = std::make_shared<game::PowerUpParams>();
        params->kind = "health";
        const game::EntityId id =
            game::add_power_up(game.world, name, std::move(params), test::translation({0, 0, 0}),
                               game::default_map_object_shape());
        return std::pair{id, gameplay::register_object(game.registry, gameplay::kMapObjectLink, id,
                                                       name, "Def")};
    };
    const auto [spawned_entity, spawned] = make_power_up("Made");
    const auto [mission_entity, mission_object] = make_power_up("Mission");

    ClientReplication state = new_client_replication();
    state.flags[500] = {flag, flag_entity};
    state.map_objects[600] = spawned_entity;
    // This entry marks 600 as made by the client. 601 appears in map_objects alone, so it counts
    // as the mission's own and has to outlive the reset.
    state.spawned_map_objects[600] = spawned;
    state.map_objects[601] = mission_entity;
    host.client.client_replication = std::move(state);
    reset_client_replication(host.client, host.world);

    EXPECT_EQ(gameplay::object_entry(game.registry, flag), nullptr);
    EXPECT_EQ(gameplay::object_entry(game.registry, spawned), nullptr);
    EXPECT_NE(gameplay::object_entry(game.registry, mission_object), nullptr);
    EXPECT_TRUE(game.world.flags.empty());
    // Two power-ups were added and the spawned one is gone, which leaves the mission's.
    EXPECT_EQ(game.world.map_objects.size(), 1u);
    // The link to the mission's power-up is forgotten as well, although the power-up itself stays
    // in the world.
    EXPECT_TRUE(host.client.client_replication->map_objects.empty());
}

}  // namespace
}  // namespace kr::engine
