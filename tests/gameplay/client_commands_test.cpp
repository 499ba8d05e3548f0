/*
 * Checks how client commands change a match: respawning, the game-over message and handing a tank
 * to its AI. Tests start from a Match with one remote player, set flags and object sets on the
 * RecordingHost, and then send commands through the handlers. Results are read from the player's
 * state and from the host's recorded calls, which calls_to returns as text.
 */
#include "gameplay/client_commands.h"

#include <string>

#include <gtest/gtest.h>

#include "gameplay/script_text.h"
#include "support/recording_host.h"

namespace kr::gameplay {
namespace {

using test::RecordingHost;

struct Match {
    ServerState state = new_server_state();
    RecordingHost host;
    PlayerId bob = 0;

    Match() {
        // The tank definition sits at index 0, which tank_def and def_a refer to. Its ai of 4 is
        // the number expected later in the recorded call.
        TankEntry tank;
        tank.name = "MediumTank";
        tank.ai = 4;
        host.data.tanks.entries.push_back(tank);
        host.data.tanks.index.emplace("MediumTank", 0);
        bob = add_match_player(state, host, ConnectionKind::remote_client);
        state.players.at(bob).tank_def = 0;
    }
    MatchPlayer& player() { return state.players.at(bob); }
    void give_tank(ObjectId tank, bool destroyed) {
        host.objects.insert(tank);
        host.def_a[tank] = 0;
        if (destroyed) {
            host.destroyed_tanks.insert(tank);
        }
        player().tank = tank;
    }
};

TEST(ClientCommands, SpawnRequestRespawnsOnlyAPlayerWhoseTankIsDestroyed) {
    Match m;
    m.give_tank(50, false);
    handle_client_command(m.state, m.host, m.bob, SpawnPlayer{});
    EXPECT_EQ(m.player().tank, 50u);
    EXPECT_TRUE(m.host.calls_to("spawn_tank").empty());

    m.host.destroyed_tanks.insert(50);
    handle_client_command(m.state, m.host, m.bob, SpawnPlayer{});
    EXPECT_EQ(m.host.calls_to("spawn_tank").size(), 1u);
    // The player must have let go of the old tank; which id follows is left open.
    EXPECT_NE(m.player().tank, std::optional<ObjectId>(50));
}

TEST(ClientCommands, CampaignPlayerWithoutLivesIsToldTheGameIsOver) {
    Match m;
    m.state.solo_campaign = true;
    m.give_tank(50, true);
    m.player().lives = 0;
    handle_spawn_request(m.state, m.host, m.bob);
    EXPECT_EQ(
        m.host.calls_to("deliver_message"),
        std::vector<std::string>{"deliver_message 1 " + std::to_string(m.bob) + " " +
                                 RecordingHost::describe(HudCommand{HudKind::soloGameOver, {}})});
    EXPECT_TRUE(m.host.calls_to("spawn_tank").empty());
    // The wreck stays assigned, since nothing replaced it.
    EXPECT_EQ(m.player().tank, 50u);
}

TEST(ClientCommands, AiToggleIsForDeveloperBuildsAndGivesTheTankItsAi) {
    Match m;
    m.host.release_build = true;
    m.give_tank(50, false);
    handle_client_command(m.state, m.host, m.bob,
                          ObjectCommand{ObjectCommandKind::TogglePlayerAI, {}});
    EXPECT_FALSE(m.player().ai_driving);

    m.host.release_build = false;
    handle_client_command(m.state, m.host, m.bob,
                          ObjectCommand{ObjectCommandKind::TogglePlayerAI, {}});
    handle_client_command(m.state, m.host, m.bob, ObjectCommand{ObjectCommandKind::CycleTank, {}});
    handle_client_command(m.state, m.host, m.bob,
                          ObjectCommand{ObjectCommandKind::TogglePlayerAI, {}});
    // Two calls in all: the release-build toggle and CycleTank add none. Switching on gives tank
    // 50 its definition's ai, 4, and switching off clears it with "none". The player is back to
    // not driving by AI here.
    EXPECT_EQ(m.host.calls_to("set_object_secondary_def"),
              (std::vector<std::string>{"set_object_secondary_def 50 4",
                                        "set_object_secondary_def 50 none"}));

    // Without a tank the switch still flips.
    m.player().tank.reset();
    toggle_player_ai(m.state, m.host, m.bob);
    EXPECT_TRUE(m.player().ai_driving);
}

}  // namespace
}  // namespace kr::gameplay
