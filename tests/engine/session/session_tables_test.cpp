// The session layer's tables over an in-memory network with a virtual clock:
// messages from players, inputs, broadcasts, the master listing, the port
// mapping, statistics and the per-step send.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/session/session.h"
#include "net/client.h"
#include "support/memory_network.h"
#include "support/recording_session_host.h"

namespace kr::engine {
namespace {

using namespace std::chrono_literals;
using net::SocketAddress;
using test::FakeHost;
using Bytes = std::vector<std::uint8_t>;

const SocketAddress kServerAddress = SocketAddress::v4(10, 0, 0, 1, 28000);

Bytes connect_payload() {
    const std::string texts[] = {"ann", "1", "tank"};
    // The qualified name is needed: a plain connect_payload here would find the parameterless
    // function in the unnamed namespace, which hides the one in kr::engine.
    return engine::connect_payload(texts);
}

// One remote player as a test sees it. step() moves the messages out of the client's events into
// received, in the order they were taken, whatever channel they came on.
struct Player {
    std::unique_ptr<net::NetClient> client;
    // Stays 0 until join() has seen the host admit the player.
    ClientId id = 0;
    std::vector<net::ClientEvent::Message> received;
};

// A server and its players in one thread on one virtual clock. Time moves only through step(), so
// timers of seconds or minutes run out at once. The transport factory captures this, so the object
// must stay where it was constructed.
struct MemoryServer {
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    SessionBlock block;
    FakeHost host;
    std::vector<Player> players;

    MemoryServer() {
        // Tests hold references to players while more join.
        players.reserve(16);
        // The fixed clock and the transport factory must be in place before open_server_port,
        // which already needs a transport.
        block.fixed_clock_ms = 0.0;
        block.transport_factory =
            [this](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            return std::unique_ptr<net::Transport>(std::make_unique<test::MemoryTransport>(
                network, SocketAddress::v4(10, 0, 0, 1, port)));
        };
        open_server_port(block, host, true);
    }

    net::NetTime now() const { return session_now(block); }

    // One round: every client, then the server; `ms` of session time pass.
    void step(double ms = 1.0) {
        // Everything in a round happens at the same instant, because the clock moves after the
        // last step. The argument is thus the gap before the next round: a poll sees the time
        // added by earlier rounds, not by its own.
        for (auto& player : players) {
            if (!player.client) {
                continue;
            }
            player.client->poll(now());
            if (auto* conn = player.client->connection()) {
                conn->send(now(), player.client->transport());
            }
            for (auto& event : player.client->take_events()) {
                // Other events are taken and dropped here, so a test that waits for a disconnect
                // has to poll the client itself.
                if (auto* message = std::get_if<net::ClientEvent::Message>(&event.detail)) {
                    player.received.push_back(std::move(*message));
                }
            }
        }
        session_poll(block, host);
        // Flushing after the poll sends what the poll queued within the same round.
        block.server->flush_all(now());
        *block.fixed_clock_ms += ms;
    }
    void run(int rounds, double ms = 1.0) {
        for (int i = 0; i < rounds; ++i) {
            step(ms);
        }
    }

    // Connects a player from 10.0.0.host_byte, port 5000, and runs rounds until the host reports
    // it. Each player of a test needs its own host byte to have its own address. The returned
    // reference stays valid while the vector keeps within its reserved 16 entries.
    Player& join(std::uint8_t host_byte) {
        Player player;
        player.client = std::make_unique<net::NetClient>(
            std::make_unique<test::MemoryTransport>(network,
                                                    SocketAddress::v4(10, 0, 0, host_byte, 5000)),
            kProtocolIdentity, 0);
        EXPECT_TRUE(player.client->connect(kServerAddress, connect_payload(), now()).ok());
        // The count is taken before the first round, so an increase can only come from this join.
        const std::size_t before = host.entered.size();
        // The player must be in the list before the loop, since step() drives the clients it finds
        // there.
        players.push_back(std::move(player));
        for (int i = 0; i < 100 && host.entered.size() == before; ++i) {
            step();
        }
        EXPECT_EQ(host.entered.size(), before + 1);
        players.back().id = host.entered.empty() ? 0 : host.entered.back();
        // These extra rounds let what follows the admission reach the client before the test uses
        // its connection.
        run(5);
        return players.back();
    }

    // This only queues the message; it leaves the client in the next step(). ASSERT_NE returns
    // from this helper alone, so a test goes on after a missing connection, with the failure
    // recorded.
    void send(Player& player, std::uint8_t channel, const Bytes& bytes) {
        ASSERT_NE(player.client->connection(), nullptr);
        EXPECT_EQ(player.client->connection()->queue_message(channel, bytes, now()),
                  net::QueueResult::Queued);
    }
    void send(Player& player, const SessionMessage& message) {
        net::TextTable table;
        // Channel 0 is one of the reliable channels, so the messages a test sends this way reach
        // the server in their order.
        send(player, 0, encode_session_message(message, table));
    }

    // The session messages a player has received on the reliable channels.
    static std::vector<SessionMessage> messages_of(const Player& player) {
        std::vector<SessionMessage> out;
        for (const auto& message : player.received) {
            // Channel 2 carries snapshots and input datagrams, which are not session messages and
            // would not decode as such.
            if (message.channel == 2) {
                continue;
            }
            net::TextTable table;
            auto decoded = decode_session_message(message.bytes, table);
            EXPECT_TRUE(decoded.ok());
            if (decoded.ok()) {
                out.push_back(std::move(*decoded));
            }
        }
        return out;
    }
};

TEST(SessionTablesTest, PlayerCommandsAreCleanedAndObjectCommandsRefused) {
    MemoryServer server;
    Player& player = server.join(2);
    // 300 bytes: code-1 characters, then "é" (two bytes) across the 255 mark.
    std::string text =
        std::string(10, '\x01') + std::string(254, 'a') + "\xC3\xA9" + std::string(34, 'b');
    server.send(player, session::Command{gameplay::MessageSent{text}});
    server.send(player, session::Command{gameplay::ObjectCommand{}});
    // Kind 7 does not exist, so this fails to decode and is logged as a bad message. The LoadReset
    // after it decodes well but is not something a player may send, which is a different log line.
    server.send(player, 0, Bytes{7, 1});
    server.send(player, session::LoadReset{});
    server.send(player, session::LoadDataAck{"3"});
    server.run(20);

    ASSERT_EQ(server.host.commands.size(), 1u);
    const auto& sent = std::get<gameplay::MessageSent>(server.host.commands[0].second);
    // Without the ten code-1 characters 290 bytes remain. A cut at 255 would keep 254 letters and
    // half of the two-byte character, so the cut moves back to 254. Cutting before cleaning would
    // have left 245 letters.
    EXPECT_EQ(sent.text, std::string(254, 'a'));
    const std::string id = std::to_string(player.id);
    EXPECT_EQ(server.host.count_prefix("Client " + id + ": command "), 1);
    EXPECT_TRUE(server.host.logged("Client " + id + ": bad message dropped"));
    EXPECT_TRUE(server.host.logged("Client " + id + ": unexpected message"));
    // The connection survives all of it.
    EXPECT_TRUE(server.block.clients.at(player.id).connection);
}

TEST(SessionTablesTest, InputDatagramsFillTheQueueAndOthersAreIgnored) {
    MemoryServer server;
    Player& player = server.join(2);
    // The first byte 2 marks an input datagram, and the fake host reads the 9 as its sequence
    // number.
    server.send(player, 2, Bytes{2, 9});
    server.send(player, 2, Bytes{1, 4});  // not an input datagram
    server.send(player, 2, Bytes{2});     // unreadable: the fake refuses it
    server.run(10);
    const auto& queue = server.block.clients.at(player.id).input.input_queue;
    // One entry from three datagrams: the two that are not usable leave nothing in the queue and
    // do not stop the good one from being kept.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].sequence, 9u);
}

TEST(SessionTablesTest, PingsAndRowsGoToEveryPlayerAndTheLocalBoard) {
    MemoryServer server;
    server.host.local = 1;
    // The map leads from a client id to the player number that the ping list uses: the local
    // client 1 appears as player 7, the remote one as player 3.
    server.host.players[1] = 7;
    // With rules present a change of the rows is sent without waiting for the timer; the test
    // without rules below covers the other case.
    server.host.rules_present = true;
    Player& player = server.join(2);
    server.host.players[player.id] = 3;
    server.host.rows = {{3, 10, 0, 1}};
    server.host.rows_changed = true;
    server.run(10);
    // 25 rounds of 100 ms make 2.5 s, enough for a 2-second timer to fire.
    server.run(25, 100.0);  // past the 2-second timers

    bool rows = false;
    bool pinged = false;
    for (const auto& message : MemoryServer::messages_of(player)) {
        if (const auto* r = std::get_if<session::PlayerRows>(&message)) {
            // The lists are sent repeatedly, so one matching message is enough and later ones must
            // not reset the flag.
            rows = rows || r->rows == server.host.rows;
        }
        if (const auto* p = std::get_if<session::Pings>(&message)) {
            ASSERT_FALSE(p->pings.empty());
            // The local player heads the list and has ping 0, as no network lies between it and
            // the server.
            EXPECT_EQ(p->pings[0], (session::PlayerPing{7, 0}));
            // A list may hold the local player alone at first; at least one must also include the
            // remote player.
            pinged = pinged || p->pings.size() == 2;
        }
    }
    EXPECT_TRUE(rows);
    EXPECT_TRUE(pinged);
    ASSERT_FALSE(server.host.local_pings.empty());
    EXPECT_EQ(server.host.local_pings.front().front(), (session::PlayerPing{7, 0}));
}

TEST(SessionTablesTest, AServerWithoutPlayersStillRunsItsTimers) {
    MemoryServer server;
    server.host.local = 1;
    server.host.players[1] = 4;
    // Polls run at 0, 1000 and 2000 ms, so the last one reaches the 2-second timer although no
    // connection exists to drive it.
    server.run(3, 1000.0);
    ASSERT_FALSE(server.host.local_pings.empty());
    EXPECT_EQ(server.host.local_pings.back(), (std::vector<session::PlayerPing>{{4, 0}}));
}

TEST(SessionTablesTest, WithoutRulesOnlyTheTimerSendsRowsAndThenAnEmptyList) {
    MemoryServer server;
    Player& player = server.join(2);
    server.host.rows = {{1, 2, 3, 4}};
    server.host.rows_changed = true;  // ignored while no rules run
    server.run(10);
    auto rows_received = [&] {
        std::vector<session::PlayerRows> rows;
        for (const auto& message : MemoryServer::messages_of(player)) {
            if (const auto* r = std::get_if<session::PlayerRows>(&message)) {
                rows.push_back(*r);
            }
        }
        return rows;
    };
    // Ten rounds of 1 ms stay far below the timer, so rows sent by now could only come from the
    // change flag.
    EXPECT_TRUE(rows_received().empty());
    server.run(25, 100.0);
    const auto rows = rows_received();
    ASSERT_FALSE(rows.empty());
    // The host still holds a row, yet the list is empty: without running rules its rows are not
    // used, and the players' boards are cleared instead.
    EXPECT_TRUE(rows.front().rows.empty());
}

TEST(SessionTablesTest, TheMasterListFollowsTheSettings) {
    MemoryServer server;
    server.host.settings["net.master_server"] = "master.example";
    int resolutions = 0;
    // Counts the lookups and stands in for real name resolution, so the test needs no DNS and
    // knows the resulting address.
    server.block.resolve_master_list = [&](const std::string& text) {
        ++resolutions;
        EXPECT_EQ(text, "master.example");
        return std::vector<SocketAddress>{SocketAddress::v4(10, 0, 0, 9, 28100)};
    };
    server.step();
    EXPECT_EQ(resolutions, 0);  // not listed yet

    server.block.list_on_master = true;
    // Two rounds leave room for one poll to start the lookup and the next to take its result.
    server.run(2);
    EXPECT_EQ(resolutions, 1);
    ASSERT_EQ(server.block.server->master_registrations().size(), 1u);
    // No master answers here: the registration is reported once it has
    // waited for an answer, and once only.
    const std::string unlisted =
        "Master server 10.0.0.9:28100: not listed (no answer for 10 s); still trying";
    EXPECT_FALSE(server.host.logged(unlisted));
    // Eleven seconds exceed the 10 s allowed for an answer. The second run of eleven checks that
    // the same silence is not reported again.
    server.run(11, 1000.0);
    EXPECT_TRUE(server.host.logged(unlisted));
    server.run(11, 1000.0);
    EXPECT_EQ(server.host.count_prefix(unlisted), 1);

    // The word is compared without regard to case but as a whole: "never!" below is an ordinary
    // value and puts the server back on the list.
    for (const char* never : {"never", "NEVER", "Never"}) {
        server.host.settings["server.display_on_master"] = never;
        server.step();
        EXPECT_TRUE(server.block.server->master_registrations().empty()) << never;
        // The old masters went at once; the new list comes with the new
        // resolution.
        server.host.settings["server.display_on_master"] = "never!";
        server.run(2);
        EXPECT_EQ(server.block.server->master_registrations().size(), 1u);
    }
}

TEST(SessionTablesTest, TheSameMasterTextIsResolvedAgainEveryFiveMinutes) {
    MemoryServer server;
    server.host.settings["net.master_server"] = "m";
    server.block.list_on_master = true;
    // Held threads do not run: the host keeps their functions in held until the test calls them,
    // so a lookup lasts as long as the test wants. The threads counter shows how many were
    // started.
    server.host.hold_threads = true;
    server.block.resolve_master_list = [](const std::string&) {
        return std::vector<SocketAddress>{SocketAddress::v4(10, 0, 0, 9, 28100)};
    };
    server.step();
    EXPECT_EQ(server.host.threads, 1);
    // Still running after five minutes: no second resolution.
    server.run(4, 100'000.0);
    // 400 seconds have passed, but a lookup in progress keeps another from starting, whatever its
    // age.
    EXPECT_EQ(server.host.threads, 1);
    // Its result comes in; the five minutes are over, so the next starts.
    server.host.held.front()();
    // The finished function must go before the next step, which starts another lookup; otherwise
    // front() would later run the old one again.
    server.host.held.clear();
    // This one poll, at 400001 ms, does both: it takes the first result and starts the second
    // lookup.
    server.step();
    EXPECT_EQ(server.block.resolved_masters.size(), 1u);
    EXPECT_EQ(server.host.threads, 2);
    server.host.held.front()();
    server.host.held.clear();
    server.step();
    // The result is taken and no third lookup has begun, since the interval counts from the second
    // start just one poll ago.
    EXPECT_FALSE(server.block.resolver);
    // Then nothing until five whole minutes after that start.
    server.run(2, 150'000.0);
    // step() polls before it moves the clock, so these two polls came 2 ms and 150002 ms after the
    // second start. The clock now stands 300002 ms after it, which the next poll will see.
    EXPECT_EQ(server.host.threads, 2);
    server.run(2, 1.0);
    EXPECT_EQ(server.host.threads, 3);
    // The third lookup is still held; until it delivers, the registration from the earlier result
    // stays.
    EXPECT_EQ(server.block.server->master_registrations().size(), 1u);
}

// A master name that does not resolve is told once with the resolver's
// reason, however often it is looked up again; once it resolved, a later
// failure is told again.
TEST(SessionTablesTest, AMasterNameThatDoesNotResolveIsToldOnceUntilItResolves) {
    MemoryServer server;
    server.host.settings["net.master_server"] = "m, nowhere";
    server.block.list_on_master = true;
    int resolutions = 0;
    bool resolves = false;
    server.block.resolve_master_list = [&](const std::string&) {
        ++resolutions;
        // A lookup can succeed in part: the address of one name is returned together with the name
        // that failed and the reason.
        MasterLookup found(std::vector<SocketAddress>{SocketAddress::v4(10, 0, 0, 9, 28100)});
        if (!resolves) {
            found.unresolved.emplace_back("nowhere", "Name or service not known");
        }
        return found;
    };
    const std::string told =
        "master server nowhere: cannot resolve (Name or service not known); retrying";
    server.run(2);
    EXPECT_EQ(server.host.count_prefix(told), 1);
    // The name that failed does not hold back the one that resolved: its address is registered all
    // the same.
    EXPECT_EQ(server.block.server->master_registrations().size(), 1u);
    // Four rounds of 100 s contain one five-minute mark, so each such run adds one lookup: 2 after
    // this run, then 3 and 4.
    server.run(4, 100'000.0);
    EXPECT_EQ(resolutions, 2);
    EXPECT_EQ(server.host.count_prefix(told), 1);
    // The successful lookup in this run ends the silence about the name, so the failure in the
    // next run is logged as new.
    resolves = true;
    server.run(4, 100'000.0);
    resolves = false;
    server.run(4, 100'000.0);
    EXPECT_EQ(resolutions, 4);
    EXPECT_EQ(server.host.count_prefix(told), 2);
}

TEST(SessionTablesTest, AResolverThatCannotStartIsTriedAgain) {
    MemoryServer server;
    server.host.settings["net.master_server"] = "m";
    server.block.list_on_master = true;
    // The host refuses the next thread start and accepts the one after; a refused start is not
    // counted in threads.
    server.host.refuse_threads = 1;
    server.block.resolve_master_list = [](const std::string&) {
        return std::vector<SocketAddress>{SocketAddress::v4(10, 0, 0, 9, 28100)};
    };
    server.step();
    EXPECT_EQ(server.host.threads, 0);
    EXPECT_TRUE(server.block.server->master_registrations().empty());
    // The retry comes within two rounds of 1 ms: a start that failed must not use up the
    // five-minute interval.
    server.run(2);
    EXPECT_EQ(server.host.threads, 1);
    EXPECT_EQ(server.block.server->master_registrations().size(), 1u);
}

TEST(SessionTablesTest, StatisticsLinesListEveryConnectionInOrder) {
    MemoryServer server;
    const Player& a = server.join(2);
    const ClientId a_id = a.id;
    server.join(3);
    server.join(4);
    // The average is bytes over count, 300 / 2 = 150 B. The other two players have no snapshots,
    // and their average must come out as 0 rather than divide by zero.
    server.block.clients.at(a_id).snapshot_bytes = 300;
    server.block.clients.at(a_id).snapshot_count = 2;
    server.block.stats_interval = 1s;
    // The polls at 0, 600 and 1200 ms after the joins pass the one-second interval, so the session
    // also logs the lines by itself; the direct call below returns them.
    server.run(3, 600.0);

    const auto lines = report_net_stats(server.block, server.host);
    ASSERT_EQ(lines.size(), 3u);
    // The lines count the connections from 0 in the order they joined; these are not the ClientId
    // values, which start at kRemoteClientBase.
    EXPECT_TRUE(lines[0].starts_with("[net] client 0 10.0.0.2:5000: rtt ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(", snapshot avg 150 B")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("[net] client 1 10.0.0.3:5000: ")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(", snapshot avg 0 B")) << lines[2];
    EXPECT_GE(server.host.count_prefix("[net] client 2 "), 1);

    auto stats = console_net_stats(server.block, a_id);
    ASSERT_TRUE(stats);
    EXPECT_GE(stats->first, 0.0);
    EXPECT_FALSE(console_net_stats(server.block, 1));  // a local link end
}

TEST(SessionTablesTest, ADroppedPlayerIsClosedAndForgotten) {
    MemoryServer server;
    Player& player = server.join(2);
    EXPECT_TRUE(handle_server_drop(server.block, server.host, player.id, "kicked"));
    // The second drop finds no record and returns false, and the host is not told again: dropped
    // holds the id once.
    EXPECT_FALSE(handle_server_drop(server.block, server.host, player.id, "again"));
    EXPECT_TRUE(server.block.clients.empty());
    EXPECT_TRUE(server.block.connection_map.empty());
    EXPECT_EQ(server.host.dropped, std::vector<ClientId>{player.id});
    bool closed = false;
    for (int i = 0; i < 10 && !closed; ++i) {
        // Only the client is polled from here on, so the close notice must already have been sent
        // by handle_server_drop itself. step() would not do, because it discards the Disconnected
        // event.
        player.client->poll(server.now());
        for (auto& event : player.client->take_events()) {
            if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                closed = gone->reason.text() == "kicked";
            }
        }
    }
    EXPECT_TRUE(closed);
}

// Stands in for the game world: tanks says who controls what, and the calls of apply_client_inputs
// are recorded for the test to inspect.
struct FakeTargets final : InputTargets {
    std::map<ClientId, game::EntityId> tanks;
    std::vector<std::pair<game::EntityId, game::TankInput>> applied;
    // The entry for tank 99 is a leftover planted on purpose. It disappears only if
    // clear_shooter_latency is called, so an empty map at the end proves the call.
    std::map<game::EntityId, float> latency{{99, 1.0f}};

    // Follows the tanks map, so a test that wants the world to have a controlled tank must add
    // one, even for an unrelated client.
    bool no_control_objects() override { return tanks.empty(); }
    std::optional<game::EntityId> controlled_tank(ClientId id) override {
        auto found = tanks.find(id);
        return found == tanks.end() ? std::nullopt : std::optional(found->second);
    }
    void apply_input(game::EntityId tank, const game::TankInput& input) override {
        applied.emplace_back(tank, input);
    }
    void clear_shooter_latency() override { latency.clear(); }
    void set_shooter_latency(game::EntityId tank, float ticks) override { latency[tank] = ticks; }
};

game::TankInput throttle(float value) {
    game::TankInput input;
    input.throttle = value;
    return input;
}

TEST(SessionInputTest, AnEmptyQueueRepeatsTheLastCommandAndCountsMisses) {
    SessionBlock block;
    auto& client = block.clients[kRemoteClientBase];
    client.loaded = true;
    client.input.input_queue.push_back({5, throttle(1.0f)});
    FakeTargets targets;
    targets.tanks[kRemoteClientBase] = 12;
    for (int i = 0; i < 4; ++i) {
        // One call is one simulation step and takes at most one command from each queue.
        apply_client_inputs(block, targets, 0);
    }
    ASSERT_EQ(targets.applied.size(), 4u);
    for (const auto& [tank, input] : targets.applied) {
        EXPECT_EQ(tank, 12u);
        EXPECT_EQ(input.throttle, 1.0f);
    }
    // The first call takes command 5; the other three find the queue empty, apply it again and
    // count a miss each.
    EXPECT_EQ(client.missed_ticks, 3u);
    EXPECT_EQ(client.last_taken, 5u);
    client.input.input_queue.push_back({6, throttle(-1.0f)});
    apply_client_inputs(block, targets, 0);
    // The count is of misses in a row: one fresh command brings it back to zero.
    EXPECT_EQ(client.missed_ticks, 0u);
    EXPECT_EQ(targets.applied.back().second.throttle, -1.0f);
}

TEST(SessionInputTest, QueuesAdvanceWithoutATankAndWaitUntilLoaded) {
    SessionBlock block;
    auto& spawned_later = block.clients[kRemoteClientBase];
    spawned_later.loaded = true;
    spawned_later.input.input_queue = {{1, throttle(1.0f)}, {2, throttle(1.0f)}};
    auto& loading = block.clients[kRemoteClientBase + 1];
    loading.input.input_queue = {{1, throttle(1.0f)}};
    FakeTargets targets;
    // This makes no_control_objects() return false while neither of the two clients has a tank.
    targets.tanks[kRemoteClientBase + 7] = 3;  // someone else's tank
    apply_client_inputs(block, targets, 0);
    // A loaded client without a tank still uses up one command per step, 2 down to 1, so no
    // backlog of old commands waits for its tank.
    EXPECT_EQ(spawned_later.input.input_queue.size(), 1u);
    // A client still loading keeps its queue untouched.
    EXPECT_EQ(loading.input.input_queue.size(), 1u);
    EXPECT_TRUE(targets.applied.empty());
    // Old rewinds are cleared even in a step that applies no input.
    EXPECT_TRUE(targets.latency.empty());
}

TEST(SessionInputTest, TheRewindIsTheInputDelayCappedAndOnlyWithLagCompensation) {
    struct Case {
        float delay;
        bool compensation;
        std::optional<float> rewind;
    };
    for (const Case& c :
         {Case{20.0f, true, 18.75f}, Case{5.5f, true, 5.5f}, Case{5.5f, false, std::nullopt}}) {
        SessionBlock block;
        block.lag_compensation = c.compensation;
        auto& client = block.clients[kRemoteClientBase];
        client.loaded = true;
        // The delay is preset and no clock sample or command is given, so the call uses this value
        // as it stands.
        client.input_delay = c.delay;
        client.input_delay_known = true;
        FakeTargets targets;
        targets.tanks[kRemoteClientBase] = 8;
        apply_client_inputs(block, targets, 0);
        if (c.rewind) {
            ASSERT_EQ(targets.latency.size(), 1u);
            // 20 ticks are cut to the cap of 18.75, which is 600 ms at 32 ms a tick; 5.5 is below
            // it and passes unchanged.
            EXPECT_EQ(targets.latency.at(8), *c.rewind);
        } else {
            // Without compensation no rewind is set, and the planted entry must be gone too.
            EXPECT_TRUE(targets.latency.empty());
        }
    }
}

TEST(SessionInputTest, TheInputDelayComesFromTheClientsClockAndIsSmoothed) {
    SessionBlock block;
    block.lag_compensation = true;
    auto& client = block.clients[kRemoteClientBase];
    client.loaded = true;
    // The player showed tick 90 with its newest move, 14; the server is at
    // tick 100 (3200 ms) and takes move 12, made 2 moves before it:
    // 100 - 90 + 2 + 1 ticks.
    client.input.clock_sample = net::ClockSample{14, 90.0};
    client.input.input_queue = {{12, throttle(1.0f)}, {13, throttle(1.0f)}};
    FakeTargets targets;
    targets.tanks[kRemoteClientBase] = 4;
    apply_client_inputs(block, targets, 3200);
    ASSERT_TRUE(client.input_delay_known);
    // The first measurement is taken whole, as there is no earlier delay to smooth it against.
    EXPECT_FLOAT_EQ(client.input_delay, 13.0f);
    EXPECT_FLOAT_EQ(targets.latency.at(4), 13.0f);
    // One step later move 13 is a move nearer the sample, the server a tick
    // further: 13 again. Then the queue is empty and move 13 stays the last
    // taken while the server moves on: 14, and the delay moves a tenth of the
    // way there.
    apply_client_inputs(block, targets, 3232);
    EXPECT_FLOAT_EQ(client.input_delay, 13.0f);
    apply_client_inputs(block, targets, 3264);
    // Tick 102 - 90 + 1 + 1 gives 14, and a tenth of the step from 13 makes 13.1. The empty queue
    // does not stop the measurement.
    EXPECT_FLOAT_EQ(client.input_delay, 0.1f * 14.0f + 0.9f * 13.0f);
    EXPECT_EQ(client.missed_ticks, 1u);

    // A sample 65 or more moves after the move taken, or one older than it,
    // is not used; a huge one is held at 64 ticks.
    struct Case {
        std::uint32_t sample_sequence;
        double sample_ticks;
        std::optional<float> delay;
    };
    // The server is at tick 100 and takes move 200. A sample 64 moves ahead at tick 0 gives 100 +
    // 64 + 1 = 165, held at 64; one far in the future gives a negative delay, held at 0; the last
    // gives 100 - 95 + 0 + 1 = 6.
    for (const Case& c : {Case{200 + 65, 0.0, std::nullopt}, Case{200 + 1000, 0.0, std::nullopt},
                          Case{199, 0.0, std::nullopt}, Case{200 + 64, 0.0, 64.0f},
                          Case{200, 1e6, 0.0f}, Case{200, 95.0, 6.0f}}) {
        SCOPED_TRACE(c.sample_sequence);
        SessionBlock b;
        auto& player = b.clients[kRemoteClientBase];
        player.loaded = true;
        player.input.clock_sample = net::ClockSample{c.sample_sequence, c.sample_ticks};
        player.input.input_queue = {{200, throttle(0.0f)}};
        FakeTargets t;
        apply_client_inputs(b, t, 3200);
        // A rejected sample must leave the delay unknown, not set it to zero, which would pass for
        // a measured value.
        EXPECT_EQ(player.input_delay_known, c.delay.has_value());
        if (c.delay) {
            EXPECT_FLOAT_EQ(player.input_delay, *c.delay);
        }
    }
    // A known delay stays as it was when the sample is 65 moves ahead.
    SessionBlock b;
    auto& player = b.clients[kRemoteClientBase];
    player.loaded = true;
    player.input_delay = 7.5f;
    player.input_delay_known = true;
    player.input.clock_sample = net::ClockSample{265, 0.0};
    player.input.input_queue = {{200, throttle(0.0f)}};
    FakeTargets t;
    apply_client_inputs(b, t, 3200);
    // Compared exactly, because an unusable sample must not even enter the smoothing.
    EXPECT_EQ(player.input_delay, 7.5f);
}

// A snapshot source with fixed output that counts how often it is asked to build and to clear, so
// a test can tell which path session_send took.
struct FakeSource final : SnapshotSource {
    bool world = true;
    int builds = 0;
    int cleared = 0;
    bool has_world() override { return world; }
    // Events in events_now carry no step of their own and are sent with this number; the stepped
    // ones keep their 70 and 71.
    std::uint32_t current_step() override { return 77; }
    SnapshotOutput build_snapshot(ClientId, SessionClient&, std::uint16_t,
                                  const std::vector<std::uint16_t>&) override {
        ++builds;
        SnapshotOutput out;
        out.events_now.push_back(game::net_event::FlagAdded{5, "BlueFlag"});
        out.events_stepped = stepped;
        out.snapshot = snapshot;
        return out;
    }
    // The two kinds are chosen to travel differently: the removal goes out on channel 0, the
    // bounce on channel 1.
    const std::vector<PendingObjectEvent> stepped{
        {70, game::net_event::MapObjectRemoved{4}},
        {71, game::net_event::ProjectileBounced{7, {}, {}}}};
    const std::vector<std::uint8_t> snapshot{1, 2, 3};
    void clear_pending_events() override { ++cleared; }
    std::optional<std::vector<std::uint8_t>> client_input_datagram(std::uint16_t) override {
        return std::nullopt;
    }
    void input_packets_acked(const std::vector<std::uint16_t>&) override {}
};

TEST(SessionSendTest, ReadyPlayersGetEventsOnTheirChannelsAndASnapshot) {
    MemoryServer server;
    Player& ready = server.join(2);
    Player& loading = server.join(3);
    server.block.clients.at(ready.id).loaded = true;
    FakeSource source;
    // step() does not call session_send, so this is the only send; the rounds after it merely
    // deliver what was queued, and builds stays at 1.
    session_send(server.block, source);
    server.run(5);
    EXPECT_EQ(source.builds, 1);
    // The pending events are cleared once per send, not once per player.
    EXPECT_EQ(source.cleared, 1);
    EXPECT_EQ(server.block.clients.at(ready.id).snapshot_count, 1u);
    EXPECT_EQ(server.block.clients.at(ready.id).snapshot_bytes, 3u);

    std::vector<std::pair<std::uint8_t, session::ObjectEventMessage>> events;
    bool snapshot = false;
    for (const auto& message : ready.received) {
        if (message.channel == 2) {
            // Snapshot bytes arrive unwrapped on channel 2, so they are compared directly and kept
            // away from the message decoder.
            snapshot = snapshot || message.bytes == Bytes{1, 2, 3};
            continue;
        }
        net::TextTable table;
        auto decoded = decode_session_message(message.bytes, table);
        ASSERT_TRUE(decoded.ok());
        if (auto* event = std::get_if<session::ObjectEventMessage>(&*decoded)) {
            events.emplace_back(message.channel, *event);
        }
    }
    EXPECT_TRUE(snapshot);
    ASSERT_EQ(events.size(), 3u);
    // Channel 0 keeps its order; channel 1 may come at any point.
    std::vector<std::pair<std::uint8_t, session::ObjectEventMessage>> expected = {
        {0, {77, game::net_event::FlagAdded{5, "BlueFlag"}}},
        {0, {70, game::net_event::MapObjectRemoved{4}}},
        {1, {71, game::net_event::ProjectileBounced{7, {}, {}}}}};
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(events, expected);

    for (const auto& message : loading.received) {
        // A player still loading must receive no snapshot, though it is connected and the same
        // send served the other player.
        EXPECT_NE(message.channel, 2);
    }
}

TEST(SessionSendTest, WithoutAMissionThePendingEventsAreDropped) {
    MemoryServer server;
    Player& ready = server.join(2);
    server.block.clients.at(ready.id).loaded = true;
    FakeSource source;
    source.world = false;
    session_send(server.block, source);
    // Without a world nothing is built even for a loaded player, but the events are still cleared,
    // so they cannot pile up and reach players in a later mission.
    EXPECT_EQ(source.builds, 0);
    EXPECT_EQ(source.cleared, 1);
}

}  // namespace
}  // namespace kr::engine
