/*
 * Exercises lending, where the server state is taken out of the host's slot, handed to a callback
 * together with the hooks, and put back when the callback returns. While it is out, wrappers
 * reached from inside are skipped and direct access panics. The random state is kept on the host's
 * match, so it outlives any one server state. Later tests drive the wrappers built on lending: the
 * connect check, entering, dropping and unbinding, and a kill travelling from the rules to the
 * score board. Those tests rely on each connection being bound to its player before other work is
 * sent for it.
 */
#include "engine/host/lending.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "gameplay/client_players.h"
#include "gameplay/kill_stats.h"
#include "gameplay/server_state.h"
#include "platform/panic.h"
#include "support/recording_host.h"

namespace kr::engine {
namespace {

// Gives each test a fresh host with a new server state in its slot and hooks that record what the
// rules ask for. Without that state there would be nothing to lend.
class LendingTest : public ::testing::Test {
protected:
    LendingTest() {
        host.console.log.echo = false;
        host.rules.server_state = gameplay::new_server_state();
    }

    // The rules' minimal standard generator, one draw.
    static void draw(gameplay::ServerState& state) {
        // The product is taken in 64 bits because it can exceed 32 bits before the remainder
        // brings it back into range. A state of 1 becomes 16807.
        state.random_seed = static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(state.random_seed) * 16807u) % 2147483647u);
    }

    HostContext host;
    test::RecordingHost hooks;
};

TEST_F(LendingTest, TheSlotIsEmptyDuringTheCallAndHoldsTheChangedStateAfterwards) {
    bool ran = false;
    const bool lent =
        lend_server_state(host, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
            ran = true;
            // The slot is checked from inside the callback, the only moment when the state is out
            // of it. The change made through the reference must then show up in the slot after the
            // call.
            EXPECT_FALSE(host.rules.server_state.has_value());
            EXPECT_EQ(&h, &hooks);
            state.mission_name = "missions/a.mis";
        });
    EXPECT_TRUE(lent);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(host.rules.server_state.has_value());
    EXPECT_EQ(host.rules.server_state->mission_name, "missions/a.mis");
}

TEST_F(LendingTest, TheRandomStateCarriesAcrossCallsAndAcrossANewServerState) {
    std::uint32_t seen_first = 0;
    lend_server_state(host, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks&) {
        seen_first = state.random_seed;
        draw(state);
    });
    EXPECT_EQ(seen_first, 0x5208dd0du);
    // The lend copies the advanced seed back to the match on return. It has to differ from the
    // starting value, or the comparison with the second server below would prove nothing.
    const std::uint32_t after_first = host.rules.match.rules_random_state;
    EXPECT_NE(after_first, 0x5208dd0du);

    // A fresh state starts from the generator's default, but the lend writes
    // the host's value into it: the second server draws on from the first.
    host.rules.server_state = gameplay::new_server_state();
    std::uint32_t seen_second = 0;
    lend_server_state(host, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks&) {
        seen_second = state.random_seed;
        draw(state);
    });
    EXPECT_EQ(seen_second, after_first);
    EXPECT_NE(host.rules.match.rules_random_state, after_first);
}

TEST_F(LendingTest, AWrapperReachedFromInsideALentCallIsSkippedWithItsAbsentResult) {
    // With a limit of zero the rules refuse a remote peer as full, so an empty answer below can
    // only mean that they were not asked.
    hooks.settings["server.max_players"] = "0";
    lend_server_state(host, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks&) {
        state.mission_name = "outer";
        const auto calls_before = hooks.calls.size();
        // Would be refused as full with the state present; lent, it is let in
        // without asking the rules.
        EXPECT_EQ(rules_connect_check(host, hooks, "IP:192.0.2.1:5000"), "");
        // Wrappers with a yes or no result report false when skipped, the same answer as a nested
        // lend whose callback did not run.
        EXPECT_FALSE(console_kick_or_ban(host, hooks, "kick", 2000));
        EXPECT_FALSE(console_load_mission(host, hooks, "missions/b.mis"));
        EXPECT_FALSE(
            lend_server_state(host, hooks, [](gameplay::ServerState&, gameplay::HostHooks&) {
                ADD_FAILURE() << "nested rules call ran";
            }));
        // Not even the "Connect request from" print is recorded, so the skip happens before a hook
        // is reached.
        EXPECT_EQ(hooks.calls.size(), calls_before);
    });
    ASSERT_TRUE(host.rules.server_state.has_value());
    // Had the nested mission load run, or the nested lend put back another state, the name set by
    // the outer callback would be lost.
    EXPECT_EQ(host.rules.server_state->mission_name, "outer");
}

TEST_F(LendingTest, ReachingTheStateWhileLentStopsTheEngineThreadWithItsText) {
    lend_server_state(host, hooks, [&](gameplay::ServerState&, gameplay::HostHooks&) {
        // The panics are caught inside the callback, so the outer lend still returns normally and
        // puts the state back for the last check.
        try {
            (void)read_server_state(host.rules);
            ADD_FAILURE() << "read did not stop";
        } catch (const platform::Panic& panic) {
            EXPECT_STREQ(panic.what(), "server state read while the server runs");
        }
        try {
            (void)change_server_state(host.rules);
            ADD_FAILURE() << "change did not stop";
        } catch (const platform::Panic& panic) {
            EXPECT_STREQ(panic.what(), "server state changed while the server runs");
        }
        // Unlike the plain lend, which answers false when nested, this variant panics when the
        // state is already out.
        EXPECT_THROW(lend_server_state_or_stop(host, hooks,
                                               [](gameplay::ServerState&, gameplay::HostHooks&) {}),
                     platform::Panic);
    });
    // Comparing addresses shows that the read hands out the state in the slot itself and not a
    // copy.
    EXPECT_EQ(&read_server_state(host.rules), &*host.rules.server_state);
}

TEST_F(LendingTest, TheConnectCheckAsksTheRulesWithThePeersAddress) {
    hooks.settings["server.max_players"] = "0";
    EXPECT_EQ(rules_connect_check(host, hooks, "IP:192.0.2.1:5000"), "CR_SERVERFULL");
    // The player limit is still zero here, yet the local peer is let in: the limit does not apply
    // to it.
    EXPECT_EQ(rules_connect_check(host, hooks, "local"), "");
    ASSERT_GE(hooks.calls.size(), 2u);
    EXPECT_EQ(hooks.calls.front(), "console_print \"Connect request from: IP:192.0.2.1:5000\"");
}

TEST_F(LendingTest, AnEnteringConnectionIsBoundToItsNewPlayerOfTheRightKind) {
    // The kind of player follows from this field: connection 2 equals the server end and becomes a
    // local client, while 0x40000000 does not and becomes a remote one.
    host.link.server_end = 2;
    const std::vector<std::string> args = {"Ace", "", "1"};
    rules_client_enters(host, hooks, 2, args);
    // An argument list with only a name is accepted as well as the three-part one above.
    rules_client_enters(host, hooks, 0x40000000, std::vector<std::string>{"Bob"});

    const auto local = player_connection(host.rules.match, 2);
    const auto remote = player_connection(host.rules.match, 0x40000000);
    ASSERT_TRUE(local && remote);
    EXPECT_NE(*local, *remote);
    const auto& players = read_server_state(host.rules).players;
    EXPECT_EQ(players.at(*local).kind, gameplay::ConnectionKind::local_client);
    EXPECT_EQ(players.at(*remote).kind, gameplay::ConnectionKind::remote_client);

    // The local player is found through the link's server end, so it must be the one bound to
    // connection 2.
    const auto mine = local_match_player(host.link, host.rules);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->id, *local);

    // Unbinding removes both the binding and the record.
    unbind_connection_player(host, hooks, 0x40000000);
    EXPECT_FALSE(player_connection(host.rules.match, 0x40000000));
    EXPECT_FALSE(read_server_state(host.rules).players.contains(*remote));
    // A second unbind has nothing to remove.
    const auto calls = hooks.calls.size();
    unbind_connection_player(host, hooks, 0x40000000);
    EXPECT_EQ(hooks.calls.size(), calls);
}

TEST_F(LendingTest, WorkForAConnectionWithoutAPlayerIsDroppedWithoutCallingTheRules) {
    // A copy of the state, so that the player count can be compared after the four calls.
    // Connection 7 was never entered and has no binding.
    const auto before = *host.rules.server_state;
    connection_client_command(host, hooks, 7, gameplay::ClientCommand{});
    connection_phase1_ack(host, hooks, 7, "1");
    send_phase3_to_connection(host, hooks, 7);
    rules_drop_connection(host, hooks, 7);
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(host.rules.server_state->players.size(), before.players.size());
    EXPECT_FALSE(local_match_player(host.link, host.rules));
}

TEST_F(LendingTest, DroppingAPlayerKeepsTheBindingForTheUnbindThatFollows) {
    rules_client_enters(host, hooks, 0x40000001, std::vector<std::string>{"Ace", "", "1"});
    const auto player = player_connection(host.rules.match, 0x40000001);
    ASSERT_TRUE(player);
    rules_drop_connection(host, hooks, 0x40000001);
    // The binding must survive the drop because the unbind looks the player up through it.
    EXPECT_EQ(player_connection(host.rules.match, 0x40000001), player);
    unbind_connection_player(host, hooks, 0x40000001);
    EXPECT_FALSE(player_connection(host.rules.match, 0x40000001));
}

// A kill in the running game, from the step's report to the K and D columns
// of the local player's score board: at once while no remote client plays,
// through the session's rows broadcast when one does.
TEST_F(LendingTest, AKillReachesTheLocalScoreBoardAndTheRowsTheSessionSends) {
    // Used for the setup only. After the dispatches the state is reached through the host again.
    gameplay::ServerState& state = *host.rules.server_state;
    state.game_running = true;
    for (const gameplay::PlayerId id : {5u, 6u}) {
        state.players[id].id = id;
        // Object 50 belongs to player 5 and object 60 to player 6, which is how a report naming
        // two objects can be credited to two players.
        state.object_owners[id * 10] = {gameplay::kOwnerPlayer, id};
        hooks.objects.insert(id * 10);
    }
    host.link.client_end = 1;
    gameplay::PlayerList& board = host.client.client_play.player_list;
    gameplay::add_player_row(board, "5", "Ann", "", "0", "0", "0", "0");
    gameplay::add_player_row(board, "6", "Bot", "", "0", "0", "0", "0");
    // Formats a row as name, first stat, slash, second stat. A row without stats would give "Ann
    // /" rather than fail.
    const auto kd = [&](std::size_t row) {
        const gameplay::BoardEntry entry = gameplay::score_board_rows(board).players.at(row);
        return entry.name + " " + entry.stats.value_or(std::array<std::string, 3>{})[0] + "/" +
               entry.stats.value_or(std::array<std::string, 3>{})[1];
    };
    const gameplay::HostEvent ann_kills_bot{gameplay::kTankDestroyedByObject, 50, 60};

    dispatch_server_event(host, hooks, std::span(&ann_kills_bot, 1), 1000);
    EXPECT_EQ(kd(0), "Ann 1/0");
    EXPECT_EQ(kd(1), "Bot 0/1");
    // With no remote client the board was updated directly, so no change is left waiting for a
    // broadcast.
    EXPECT_FALSE(host.rules.server_state->stats_changed);

    // With a remote client in the game the session sends the rows to
    // everybody, the local board included.
    host.session.block.clients[9].loaded = true;
    dispatch_server_event(host, hooks, std::span(&ann_kills_bot, 1), 2000);
    // The second kill is already counted in the state, but the board keeps the old figures until
    // the session posts its rows.
    EXPECT_EQ(kd(0), "Ann 1/0");
    HostSession session(host, hooks);
    EXPECT_TRUE(session.take_rows_changed());
    // Taking the flag also clears it, so one change leads to one broadcast.
    EXPECT_FALSE(session.take_rows_changed());
    const std::vector<std::array<std::uint32_t, 4>> rows = session.player_rows();
    // Rows carry the player's id and then running totals, not differences: two kills give {5, 2,
    // 0, 0} for Ann and {6, 0, 2, 0} for Bot.
    EXPECT_EQ(rows, (std::vector<std::array<std::uint32_t, 4>>{{5, 2, 0, 0}, {6, 0, 2, 0}}));
    session.post_local_rows(rows);
    EXPECT_EQ(kd(0), "Ann 2/0");
    EXPECT_EQ(kd(1), "Bot 0/2");
}

}  // namespace
}  // namespace kr::engine
