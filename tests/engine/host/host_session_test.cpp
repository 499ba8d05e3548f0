/*
 * Checks the layer that connects the network session to the rest of the host. The first tests
 * build a HostSession on a bare HostContext and look at what its calls leave behind: queued
 * events, cleared link state, copied counters and the lagging mark. The last one starts a network
 * game and joins it with a real client over loopback, alternating host ticks with client polls in
 * one loop. There the client has to acknowledge each loading step before the next can come, and
 * the session's clock stamps the traffic on both sides.
 */
#include "engine/host/host_session.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mods.h"
#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/host_delivery.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "engine/session/session_message.h"
#include "gameplay/server_start.h"
#include "net/client.h"
#include "net/transport.h"
#include "platform/bits.h"
#include "platform/fnv1a.h"
#include "support/dev_asset_host.h"

namespace kr::engine {
namespace {

using Kind = ServerConnectionEvent::Kind;

TEST(HostSessionEvents, EveryConnectionEventReachesTheMenusWithItsText) {
    struct Case {
        Kind kind;
        ConnectionEvent expected;
    };
    const Case kCases[] = {
        {Kind::Connected, {ConnectionEvent::Connected{}}},
        {Kind::ServerTimedOut, {ConnectionEvent::ServerTimedOut{}}},
        {Kind::TimedOut, {ConnectionEvent::TimedOut{}}},
        {Kind::Dropped, {ConnectionEvent::Dropped{"why"}}},
        {Kind::Rejected, {ConnectionEvent::Rejected{"why"}}},
        {Kind::Failed, {ConnectionEvent::Failed{"why"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Each kind is given the same text, but just Dropped, Rejected and Failed carry it on; the
        // other three events have no field for it.
        EXPECT_EQ(to_connection_event({c.kind, "why"}), c.expected);
    }
}

TEST(HostSessionEvents, TheSessionLayerQueuesOnTheHostAndForgetsConnections) {
    HostContext host;
    host.console.log.echo = false;
    HostRulesHooks hooks(host);
    HostSession session(host, hooks);

    // These calls append to host.link.events in call order. The connection event names its
    // connection in depends_on, while the other two are checked by the id inside their detail.
    session.queue_connection_event(5, {Kind::Rejected, "full"});
    session.queue_phase_three(7);
    session.queue_end_session(5);
    ASSERT_EQ(host.link.events.size(), 3u);
    EXPECT_EQ(host.link.events[0].depends_on, 5u);
    EXPECT_EQ(std::get<HostEvent::Connection>(host.link.events[0].detail).event,
              ConnectionEvent{ConnectionEvent::Rejected{"full"}});
    EXPECT_EQ(std::get<HostEvent::PhaseThree>(host.link.events[1].detail).id, 7u);
    EXPECT_EQ(std::get<HostEvent::EndSession>(host.link.events[2].detail).id, 5u);

    // Connection 2 is entered in each of the four places that refer to it, and forgetting it has
    // to clear them all, or the host would go on treating a gone connection as present.
    host.link.server_end = 2;
    host.link.control_objects[2] = 9;
    host.link.mission_sent.insert(2);
    host.link.entered.insert(2);
    session.forget_connection(2);
    EXPECT_FALSE(host.link.server_end);
    EXPECT_TRUE(host.link.control_objects.empty());
    EXPECT_TRUE(host.link.mission_sent.empty());
    EXPECT_TRUE(host.link.entered.empty());

    shell::set_setting_value(host.user.vars, "server.port", shell::TextForm{"28001"});
    EXPECT_EQ(session.setting("server.port"), "28001");
    // An unknown setting reads as empty text rather than as an error.
    EXPECT_EQ(session.setting("server.none"), "");
}

// Only keeps a broken build from spinning forever.
constexpr auto kSocketWait = std::chrono::seconds(10);

TEST(HostSessionEvents, PredictionCountersAreTheClientReplications) {
    HostContext host;
    host.console.log.echo = false;
    HostRulesHooks hooks(host);
    HostSession session(host, hooks);
    // There is no client replication yet, so the counters must come out as zero instead of being
    // read through an empty pointer.
    EXPECT_EQ(session.prediction_counters().reconciles, 0u);

    host.client.client_replication = new_client_replication();
    // The delay comes from the replication itself, not from its statistics, and arrives as
    // delay_ticks.
    host.client.client_replication->interp_delay = 3.5;
    PredictionStatistics& s = host.client.client_replication->prediction.statistics;
    // The single counters all have different values, so two fields swapped in the copy would show
    // up.
    s.reconciles_checked = 40;
    s.mispredicted = 3;
    s.correction_distances = {0.5f, 2.5f};
    s.snaps = 1;
    s.shots_predicted = 7;
    s.shots_confirmed = 5;
    s.shots_faded = 2;
    // The history is turned into floats in the same order, and a negative entry keeps its sign.
    s.queue_history = {1, -2, 3};
    const PredictionCounters p = session.prediction_counters();
    EXPECT_EQ(p.reconciles, 40u);
    EXPECT_EQ(p.mispredicted, 3u);
    EXPECT_EQ(p.corrections, (std::vector<float>{0.5f, 2.5f}));
    EXPECT_EQ(p.snapped, 1u);
    EXPECT_EQ(p.shots_predicted, 7u);
    EXPECT_EQ(p.shots_confirmed, 5u);
    EXPECT_EQ(p.shots_faded, 2u);
    EXPECT_EQ(p.server_queue, (std::vector<float>{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(p.delay_ticks, 3.5f);
}

// The session raises the mark after 400 ms without a snapshot; the HUD's lag
// icon reads it from the client's game, and the next snapshot lowers it.
TEST(HostSessionEvents, SilentSnapshotsMarkTheClientsGameLagging) {
    HostContext host;
    host.console.log.echo = false;
    HostRulesHooks hooks(host);
    HostSession session(host, hooks);
    host.session.block.own_id = 9;
    host.client.client_replication = new_client_replication();
    host.client.client_replication->snapshots_received = 1;

    // The clock is set by hand, so no real waiting is needed. At 390 ms the silence is still below
    // the 400 ms limit; at 420 ms it is past it.
    host.session.block.fixed_clock_ms = 390.0;
    session_poll(host.session.block, session);
    EXPECT_FALSE(host.client.client_play.lagging);
    host.session.block.fixed_clock_ms = 420.0;
    session_poll(host.session.block, session);
    EXPECT_TRUE(host.client.client_play.lagging);

    // Stamped while the clock still reads 420, so the poll at 430 sees a silence of 10 ms and
    // lowers the mark.
    host.session.block.last_snapshot = session_now(host.session.block);
    host.session.block.fixed_clock_ms = 430.0;
    session_poll(host.session.block, session);
    EXPECT_FALSE(host.client.client_play.lagging);
}

using HostSessionLoopback = test::DevAssetHost;

TEST_F(HostSessionLoopback, ARemotePlayerJoinsAMultiplayerGameAndIsSentTheGameDataAndTheMission) {
    start_network_game();
    ASSERT_TRUE(host.session.block.server);
    ASSERT_TRUE(host.session.block.accepting);
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);

    const auto joining = connect_loopback_client("Remy");
    ASSERT_TRUE(joining);
    net::NetClient& client = *joining;

    // The host ticks as the game does; the client answers each step of the
    // mission load as soon as it comes.
    HostParts parts(host, hooks);
    // One text table for each direction, both living as long as the exchange: this one for
    // decoding what the server sends, the next for encoding the client's answers.
    net::TextTable table;
    net::TextTable out;
    // Queues a message without sending it; the send at the end of each loop pass puts it on the
    // wire. A failed ASSERT in here leaves the lambda, not the test.
    const auto send = [&](const SessionMessage& m) {
        ASSERT_EQ(client.connection()->queue_message(0, encode_session_message(m, out),
                                                     session_now(host.session.block)),
                  net::QueueResult::Queued);
    };
    std::optional<session::MissionInfo> mission_info;
    bool connected = false;
    bool acked = false;
    bool mods_seen = false;
    std::optional<session::LoadData> load_data;
    // The deadline runs on real time, apart from the session clock that the network calls use.
    const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    while (!mission_info && std::chrono::steady_clock::now() < deadline) {
        // The host ticks first, then the client polls, so answers queued in this pass reach the
        // host in a later tick.
        host_tick(host, hooks, parts);
        client.poll(session_now(host.session.block));
        for (auto& event : client.take_events()) {
            if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                // Records the reason but does not leave the loop, which then runs on to the
                // deadline unless the mission info arrives.
                ADD_FAILURE() << gone->reason.text();
            }
            if (std::holds_alternative<net::ClientEvent::Connected>(event.detail)) {
                connected = true;
            }
            const auto* message = std::get_if<net::ClientEvent::Message>(&event.detail);
            if (message == nullptr) {
                continue;
            }
            auto decoded = decode_session_message(message->bytes, table);
            ASSERT_TRUE(decoded.ok());
            if (const auto* game = std::get_if<session::Game>(&*decoded)) {
                if (const auto* phase = std::get_if<gameplay::MissionStartPhase1>(&game->message)) {
                    EXPECT_EQ(phase->mission_name, "missions/kr1_5.ron");
                    // The acknowledgement returns the phase number together with the mission
                    // counter the server sent, which ties it to this mission start.
                    send(session::Command{
                        gameplay::MissionStartPhaseAck{1, phase->mission_counter}});
                    acked = true;
                } else if (const auto* two =
                               std::get_if<gameplay::MissionStartPhase2>(&game->message)) {
                    send(session::Command{gameplay::MissionStartPhaseAck{2, two->mission_counter}});
                }
            } else if (std::holds_alternative<session::GameMods>(*decoded)) {
                // The mods come first; the dev assets have none.
                EXPECT_FALSE(load_data);
                EXPECT_TRUE(std::get<session::GameMods>(*decoded).mods.empty());
                mods_seen = true;
            } else if (const auto* data = std::get_if<session::LoadData>(&*decoded)) {
                load_data = *data;
                // Echoes the phase of the data it answers.
                send(session::LoadDataAck{data->phase});
            } else if (const auto* info = std::get_if<session::MissionInfo>(&*decoded)) {
                // The last step of the exchange: the loop ends once this pass is finished.
                mission_info = *info;
            }
        }
        // The client may have no connection at this point, for example after a disconnect.
        if (auto* connection = client.connection()) {
            connection->send(session_now(host.session.block), client.transport());
        }
        // The loop polls without sleeping, so it offers the processor to other threads between
        // passes.
        std::this_thread::yield();
    }
    for (const ConsoleLine& line : host.console.log.lines) {
        EXPECT_NE(line.level, LogLevel::error) << line.text;
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(acked);
    // Stops here if the data never came, since the checks below dereference it.
    ASSERT_TRUE(load_data);
    EXPECT_TRUE(mods_seen);
    EXPECT_EQ(load_data->definition_count, gameplay::definition_fingerprint(host.data.defs).count);
    EXPECT_FALSE(load_data->used_files.empty());
    // Phase 2: the mission with the fingerprint the client checks.
    ASSERT_TRUE(mission_info);
    EXPECT_EQ(mission_info->path, "missions/kr1_5.ron");
    EXPECT_EQ(mission_info->fingerprint,
              mission_fingerprint(host.data, host.mission, "missions/kr1_5.ron"));
    // The starting value of the hash is what hashing nothing gives. The comparison above would
    // still hold if both sides had hashed nothing, so this rules that out.
    EXPECT_NE(mission_info->fingerprint, platform::Fnv1a64{}.value);

    // The rules know the player under its remote connection and its address.
    ASSERT_EQ(host.session.block.clients.size(), 1u);
    const ClientId id = host.session.block.clients.begin()->first;
    const auto player = player_connection(host.rules.match, id);
    ASSERT_TRUE(player);
    // Compares the beginning of the address and leaves the port open.
    EXPECT_EQ(hooks.player_address(*player).rfind("IP:127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace kr::engine
