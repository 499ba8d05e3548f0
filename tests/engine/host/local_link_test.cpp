/*
 * Drives the local link, where one process holds both ends of a connection, and checks what each
 * operation leaves in the host's link state, the rules' player table and the events the client
 * side receives. Connecting hands out a pair of session ids, client end first, and the rules know
 * the player by the server end's id. Work between the ends is queued as host events and runs only
 * when process_host_events is called, while ending a session acts at once. An event may name a
 * session it depends on, and it is dropped if that session has gone by its turn.
 */
#include "engine/host/local_link.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "gameplay/server_state.h"
#include "support/recording_host.h"

namespace kr::engine {
namespace {

// Stands in for the menus and the client's receiver.
struct RecordingSink : HostEventSink {
    std::vector<ConnectionEvent> connection_events;
    std::vector<gameplay::GameMessage> messages;
    // May be left empty. It runs after the event is stored, so a handler that looks at
    // connection_events already finds the current one there.
    std::function<void()> on_event;

    void connection_event(const ConnectionEvent& event) override {
        connection_events.push_back(event);
        if (on_event) {
            on_event();
        }
    }
    void local_message(const gameplay::GameMessage& message) override {
        messages.push_back(message);
    }
};

class LocalLinkTest : public ::testing::Test {
protected:
    // The rules need a server state before anyone can connect, since joining adds the player to
    // it. The host keeps only a plain pointer to the sink, which the fixture owns.
    LocalLinkTest() {
        host.console.log.echo = false;
        host.rules.server_state = gameplay::new_server_state();
        host.client_side = &sink;
    }

    void connect(const std::string& name = "Ace") {
        const std::vector<std::string> args = {name, "", "1"};
        host.local_games.connect_local_client(hooks, client_side, args);
    }
    // Matches a whole console line exactly, not a part of one.
    bool logged(const std::string& text) const {
        for (const ConsoleLine& line : host.console.log.lines) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }
    // The count serves as a tag that tells events apart in the sink. Without depends_on the event
    // runs whether or not a session exists, so a test can use it before connecting.
    static HostEvent menu_event(std::uint32_t count, std::optional<ClientId> depends_on = {}) {
        return {HostEvent::Connection{{ConnectionEvent::ObjectTotal{count}}}, depends_on};
    }

    HostContext host;
    test::RecordingHost hooks;
    RecordingSink sink;
    // Declared after host and hooks because members are built in declaration order and this one is
    // built from both. It is a different thing from host.client_side, which points to the sink.
    HostClientSide client_side{host, hooks};
};

TEST_F(LocalLinkTest, TheLocalPlayerJoinsThroughTheRulesUnderTheServerEnd) {
    connect();
    EXPECT_EQ(host.link.client_end, 1u);
    EXPECT_EQ(host.link.server_end, 2u);
    EXPECT_EQ(host.link.player_session, 1u);
    EXPECT_EQ(host.link.local_sessions, (std::set<ClientId>{1, 2}));
    ASSERT_FALSE(hooks.calls.empty());
    // Only the first hook call is pinned: the request is announced before any other hook is used.
    EXPECT_EQ(hooks.calls.front(), "console_print \"Connect request from: local\"");
    EXPECT_TRUE(logged("Local connection established"));

    const auto player = player_connection(host.rules.match, 2);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player_connection(host.rules.match, 1));
    EXPECT_EQ(read_server_state(host.rules).players.at(*player).kind,
              gameplay::ConnectionKind::local_client);
    EXPECT_TRUE(sink.connection_events.empty());
}

TEST_F(LocalLinkTest, ASecondLocalGameEndsTheOldServerEndBeforeTheNewLink) {
    connect("Ace");
    // Copied before the second connect, because afterwards id 2 no longer leads to a player.
    const auto old_player = *player_connection(host.rules.match, 2);
    connect("Bob");
    // Ids are not reused: the first link took 1 and 2, so the second gets 3 and 4.
    EXPECT_EQ(host.link.client_end, 3u);
    EXPECT_EQ(host.link.server_end, 4u);
    EXPECT_EQ(host.link.player_session, 3u);
    EXPECT_FALSE(host.link.local_sessions.contains(2));
    EXPECT_FALSE(player_connection(host.rules.match, 2));
    const auto& players = read_server_state(host.rules).players;
    EXPECT_FALSE(players.contains(old_player));
    const auto new_player = player_connection(host.rules.match, 4);
    ASSERT_TRUE(new_player);
    EXPECT_TRUE(players.contains(*new_player));
}

TEST_F(LocalLinkTest, EndingTheClientEndEndsTheServerEndWithoutADropScreen) {
    connect();
    const auto player = *player_connection(host.rules.match, 2);
    // Entries for both ends, so that the empty checks below prove that ending one end clears the
    // state of the two.
    host.link.control_objects[1] = 5;
    host.link.control_objects[2] = 6;
    host.link.entered.insert(2);
    end_client_session(host.link, host.rules, hooks, client_side, 1);
    EXPECT_FALSE(host.link.client_end);
    EXPECT_FALSE(host.link.server_end);
    EXPECT_FALSE(host.link.player_session);
    EXPECT_TRUE(host.link.local_sessions.empty());
    EXPECT_TRUE(host.link.control_objects.empty());
    EXPECT_TRUE(host.link.entered.empty());
    EXPECT_FALSE(player_connection(host.rules.match, 2));
    EXPECT_FALSE(read_server_state(host.rules).players.contains(player));
    EXPECT_TRUE(sink.connection_events.empty());
}

TEST_F(LocalLinkTest, EndingTheServerEndTellsTheClientEndServerShutDownAtOnce) {
    connect();
    end_client_session(host.link, host.rules, hooks, client_side, 2);
    EXPECT_FALSE(host.link.server_end);
    EXPECT_FALSE(host.link.client_end);
    EXPECT_FALSE(player_connection(host.rules.match, 2));
    // No process_host_events call comes before this: the event reached the sink directly from
    // end_client_session.
    ASSERT_EQ(sink.connection_events.size(), 1u);
    EXPECT_EQ(sink.connection_events[0],
              (ConnectionEvent{ConnectionEvent::Dropped{"Server shut down"}}));
    EXPECT_EQ(sink.connection_events[0].kind(), 2u);
    // The player's session stays for leave_game to end.
    EXPECT_EQ(host.link.player_session, 1u);
    EXPECT_TRUE(host.link.events.empty());
}

TEST_F(LocalLinkTest, EndingAnIdThatIsNoLocalSessionChangesNothing) {
    connect();
    const auto calls = hooks.calls.size();
    // Neither id is in local_sessions, which holds 1 and 2, so no hook may be called and the link
    // must stay up.
    end_client_session(host.link, host.rules, hooks, client_side, 0x40000000);
    end_client_session(host.link, host.rules, hooks, client_side, 99);
    EXPECT_EQ(hooks.calls.size(), calls);
    EXPECT_EQ(host.link.local_sessions, (std::set<ClientId>{1, 2}));
    EXPECT_TRUE(player_connection(host.rules.match, 2));
}

TEST_F(LocalLinkTest, EventsRunInOrderAndThoseQueuedMeanwhileWaitForTheNextStep) {
    queue_host_event(host.link, menu_event(1));
    queue_host_event(host.link, menu_event(2));
    sink.on_event = [&] {
        // True only while the first event is being delivered, so event 3 is queued exactly once,
        // with event 2 still waiting. The first call then delivers 1 and 2, and the second
        // delivers 3.
        if (sink.connection_events.size() == 1) {
            queue_host_event(host.link, menu_event(3));
        }
    };
    process_host_events(host.link, host.rules, hooks, client_side);
    ASSERT_EQ(sink.connection_events.size(), 2u);
    EXPECT_EQ(sink.connection_events[0], (ConnectionEvent{ConnectionEvent::ObjectTotal{1}}));
    EXPECT_EQ(sink.connection_events[1], (ConnectionEvent{ConnectionEvent::ObjectTotal{2}}));
    process_host_events(host.link, host.rules, hooks, client_side);
    ASSERT_EQ(sink.connection_events.size(), 3u);
    EXPECT_EQ(sink.connection_events[2], (ConnectionEvent{ConnectionEvent::ObjectTotal{3}}));
}

TEST_F(LocalLinkTest, AnEventForASessionThatWentIsReleasedUnrun) {
    connect();
    // A command for the server end, and the client leaving in the same step.
    send_client_command(host.link, host.session, gameplay::ClientCommand{});
    ASSERT_EQ(host.link.events.size(), 1u);
    EXPECT_EQ(host.link.events.front().depends_on, 2u);
    queue_host_event(host.link, menu_event(7, 2));
    // Ending client end 1 takes server end 2 with it, and both queued events depend on 2.
    end_client_session(host.link, host.rules, hooks, client_side, 1);
    // Counted after the ending, so that hook calls made by the ending itself are left out of the
    // comparison.
    const auto calls = hooks.calls.size();
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_EQ(hooks.calls.size(), calls);
    EXPECT_TRUE(sink.connection_events.empty());
    EXPECT_TRUE(host.link.events.empty());
}

TEST_F(LocalLinkTest, ARemoteClientsEventRunsWhileTheSessionTableKnowsIt) {
    const ClientId remote = 0x40000000;
    queue_host_event(host.link, menu_event(1, remote));
    // A remote id is never in local_sessions, so the optional predicate has to vouch for it. The
    // second call passes none, and the same kind of event is dropped.
    process_host_events(host.link, host.rules, hooks, client_side,
                        [&](ClientId id) { return id == remote; });
    EXPECT_EQ(sink.connection_events.size(), 1u);
    queue_host_event(host.link, menu_event(2, remote));
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_EQ(sink.connection_events.size(), 1u);
}

TEST_F(LocalLinkTest, EndSessionEventEndsTheSessionWhenItsTurnComes) {
    connect();
    queue_host_event(host.link, {HostEvent::EndSession{1}, std::nullopt});
    // Queueing alone changes nothing; the link is still up until the events are processed.
    EXPECT_TRUE(host.link.client_end);
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_FALSE(host.link.client_end);
    EXPECT_FALSE(host.link.server_end);
}

TEST_F(LocalLinkTest, ACommandWithoutALocalLinkIsDropped) {
    send_client_command(host.link, host.session, gameplay::ClientCommand{});
    EXPECT_TRUE(host.link.events.empty());
}

TEST_F(LocalLinkTest, TheLocalPlayersObjectIsTheServerEndsControlObject) {
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 0}));
    connect();
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 0}));
    // An entry under the client end's id is ignored: the answer stays 0 until the server end, id
    // 2, has one.
    host.link.control_objects[1] = 8;
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 0}));
    // Without a world nothing is known of the object, but it is the one.
    host.link.control_objects[2] = 9;
    EXPECT_EQ(local_player_object(host.link, host.world, host.client),
              (std::pair<bool, gameplay::ObjectId>{false, 9}));
}

TEST(LocalLinkCount, LoadableObjectsAreCountedByClassInAnyCase) {
    HostContext host;
    // With no mission loaded the count is 0.
    EXPECT_EQ(count_loadable_objects(host.mission), 0u);
    LoadedMission mission;
    std::uint32_t number = 1;
    for (const char* class_name : {"terrain", "SKY", "TerrainBlock", "SimGroup", "spawnpoint",
                                   "Projectile", "ProjectileProjectile", ""}) {
        assets::FieldRecord record;
        record.class_name = class_name;
        mission.objects.emplace_back(number++, std::move(record));
    }
    host.mission.loaded = std::move(mission);
    // Four of the eight names count, whatever their case. Only the total is checked, so a name
    // added to the list above may change this number.
    EXPECT_EQ(count_loadable_objects(host.mission), 4u);
}

}  // namespace
}  // namespace kr::engine
