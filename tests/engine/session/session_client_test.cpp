// The player's own session on a remote server: two session blocks, a
// server's and a client's, over an in-memory network with one virtual clock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/session/session.h"
#include "net/client.h"
#include "support/memory_network.h"
#include "support/recording_session_host.h"

namespace kr::engine {
namespace {

using namespace std::chrono_literals;
using net::SocketAddress;
using test::FakeHost;
using Kind = ServerConnectionEvent::Kind;

const SocketAddress kServerAddress = SocketAddress::v4(10, 0, 0, 1, 28000);
const SocketAddress kClientAddress = SocketAddress::v4(10, 0, 0, 2, 5000);
constexpr ClientId kOwnId = 3;

// Joins a server block and a client block through one in-memory network on virtual time, which
// advances only through step(). The transport factory captures this, so an instance has to stay
// where it was built and must not be copied or moved.
struct TwoHosts {
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    SessionBlock server;
    FakeHost server_host;
    SessionBlock client;
    FakeHost client_host;
    double clock = 0.0;

    TwoHosts() {
        server.fixed_clock_ms = 0.0;
        client.fixed_clock_ms = 0.0;
        server.transport_factory =
            [this](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            // The conversion to the base pointer is spelled out so that the return needs just one
            // more, into Result; C++ doesn't chain two user-defined conversions implicitly.
            return std::unique_ptr<net::Transport>(std::make_unique<test::MemoryTransport>(
                network, SocketAddress::v4(10, 0, 0, 1, port)));
        };
        open_server_port(server, server_host, true);
    }

    net::NetTime now() const { return session_now(client); }

    // Starts a join without finishing it: the handshake needs rounds of run(). A failed ASSERT in
    // here returns only from this method, and the calling test carries on.
    void start_join(const std::string& password, std::uint64_t build = kProtocolIdentity) {
        client.client = std::make_unique<net::NetClient>(
            std::make_unique<test::MemoryTransport>(network, kClientAddress), build,
            password_digest(password));
        client.own_id = kOwnId;
        platform::BitWriter writer;
        writer.write_varint(0);
        ASSERT_TRUE(client.client->connect(kServerAddress, writer.finish_bits(), now()).ok());
    }

    // One round happens at one instant: the client polls and sends, the server polls and flushes,
    // and only then do both clocks move on together. What the server flushes reaches the client's
    // poll in the next round at the earliest, which is why tests run several rounds after an
    // action.
    void step(double ms = 1.0) {
        session_poll(client, client_host);
        // The poll above may have dropped the client, as it does when a join is refused, and after
        // leave_server there is none either.
        if (client.client && client.client->connection()) {
            client.client->connection()->send(now(), client.client->transport());
        }
        session_poll(server, server_host);
        server.server->flush_all(session_now(server));
        clock += ms;
        server.fixed_clock_ms = clock;
        client.fixed_clock_ms = clock;
    }
    void run(int rounds, double ms = 1.0) {
        for (int i = 0; i < rounds; ++i) {
            step(ms);
        }
    }
    // The server's id for the first client that entered, separate from kOwnId, which the client
    // uses for itself. at() throws if nobody has entered.
    ClientId remote_id() const { return server_host.entered.at(0); }
};

TEST(SessionClientTest, AJoinIsAcceptedAndServerMessagesReachTheJoinChecks) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    ASSERT_EQ(hosts.client_host.connection_events.size(), 1u);
    EXPECT_EQ(hosts.client_host.connection_events[0],
              (std::pair<ClientId, ServerConnectionEvent>{kOwnId, {Kind::Connected, ""}}));
    EXPECT_TRUE(hosts.client_host.logged("Connection accepted"));

    // The two kinds part ways at the client: the load message reaches from_server, while the
    // object event shows up in shots by its number, 40. So from_server holds one entry after two
    // messages.
    const std::vector<SessionMessage> messages = {
        session::LoadData{"1", {"a.ron"}, 5, 6},
        session::ObjectEventMessage{40, game::net_event::DryFired{9}},
    };
    host_send_session_message(hosts.server, hosts.remote_id(), messages);
    hosts.run(10);
    ASSERT_EQ(hosts.client_host.from_server.size(), 1u);
    EXPECT_EQ(hosts.client_host.from_server[0].second, messages[0]);
    EXPECT_EQ(hosts.client_host.shots, std::vector<std::uint32_t>{40});

    // The answer goes the other way through client_send_message.
    client_send_message(hosts.client, session::MissionLoaded{});
    hosts.run(10);
    EXPECT_EQ(hosts.server_host.phase_three, std::vector<ClientId>{hosts.remote_id()});
}

TEST(SessionClientTest, SnapshotsFeedTheClientAndSilenceMarksItLagging) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    const std::uint32_t connection = *hosts.server.clients.at(hosts.remote_id()).connection;
    // Without a decoded snapshot the mark never rises.
    hosts.run(20, 100.0);
    EXPECT_TRUE(hosts.client_host.lag_changes.empty());

    const std::vector<std::uint8_t> snapshot{1, 7, 7};
    (void)hosts.server.server->send_message(connection, 2, snapshot, session_now(hosts.server));
    hosts.run(3);
    ASSERT_EQ(hosts.client_host.snapshots.size(), 1u);
    EXPECT_EQ(hosts.client_host.snapshots[0], snapshot);
    // Raising this count arms the lag check. The snapshot came a few milliseconds ago, so the next
    // three polls see roughly 0, 100 and 200 ms of silence and the three after them 300, 400 and
    // 500, which crosses the 400 ms threshold. The single entry in lag_changes shows that the mark
    // is reported when it changes, not on each poll.
    hosts.client_host.decoded = 1;
    hosts.run(3, 100.0);
    EXPECT_TRUE(hosts.client_host.lag_changes.empty());
    hosts.run(3, 100.0);
    ASSERT_EQ(hosts.client_host.lag_changes.size(), 1u);
    EXPECT_EQ(hosts.client_host.lag_changes[0], (std::pair<ClientId, bool>{kOwnId, true}));
}

TEST(SessionClientTest, TheLagThresholdFallsBackTo400) {
    struct Case {
        const char* text;
        double silent_ms;
        bool lagging;
    };
    for (const Case c :
         {Case{"0", 390, false}, Case{"0", 420, true}, Case{"-5", 420, true},
          Case{"abc", 390, false}, Case{"250", 260, true}, Case{"250", 240, false}}) {
        SessionBlock block;
        FakeHost host;
        // A new block counts its silence from time 0, so the clock reading is itself the length of
        // the silence. The texts 0, -5 and abc give way to 400, so 390 is fine and 420 lags, while
        // 250 is taken as it is.
        block.fixed_clock_ms = c.silent_ms;
        block.own_id = kOwnId;
        host.decoded = 1;
        host.settings["net.lag_threshold"] = c.text;
        session_poll(block, host);
        EXPECT_EQ(block.lagging, c.lagging) << c.text << " " << c.silent_ms;
    }
}

TEST(SessionClientTest, AWrongPasswordKeepsTheServersKeyForThePrompt) {
    TwoHosts hosts;
    // The constructor has already opened the port by now, so this works only because the server
    // reads the setting later than that.
    hosts.server_host.settings["server.password"] = "pw";
    hosts.start_join("nope");
    hosts.run(20);
    EXPECT_EQ(hosts.client.password_request, "IP:10.0.0.1:28000");
    ASSERT_EQ(hosts.client_host.connection_events.size(), 1u);
    EXPECT_EQ(hosts.client_host.connection_events[0].second,
              (ServerConnectionEvent{Kind::Rejected, "CHR_PASSWORD"}));
    EXPECT_EQ(hosts.client_host.ended, std::vector<ClientId>{kOwnId});
    EXPECT_EQ(hosts.client_host.forgotten, std::vector<ClientId>{kOwnId});
    EXPECT_FALSE(hosts.client.client);
    EXPECT_TRUE(hosts.client_host.logged("Connection ended: CHR_PASSWORD"));
}

TEST(SessionClientTest, AnotherBuildIsShownAsAnInvalidProtocolVersion) {
    TwoHosts hosts;
    hosts.start_join("", kProtocolIdentity + 1);
    hosts.run(20);
    ASSERT_EQ(hosts.client_host.connection_events.size(), 1u);
    // One refusal goes by two names: the event carries CR_INVALID_PROTOCOL_VERSION, while the log
    // line keeps CR_WRONGVERSION.
    EXPECT_EQ(hosts.client_host.connection_events[0].second,
              (ServerConnectionEvent{Kind::Rejected, "CR_INVALID_PROTOCOL_VERSION"}));
    EXPECT_TRUE(hosts.client_host.logged("Connection ended: CR_WRONGVERSION"));
}

TEST(SessionClientTest, AKickReachesTheClientAsADrop) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    ASSERT_TRUE(handle_server_drop(hosts.server, hosts.server_host, hosts.remote_id(), "kicked"));
    hosts.run(5);
    ASSERT_EQ(hosts.client_host.connection_events.size(), 2u);
    EXPECT_EQ(hosts.client_host.connection_events[1].second,
              (ServerConnectionEvent{Kind::Dropped, "kicked"}));
    EXPECT_EQ(hosts.client_host.ended, std::vector<ClientId>{kOwnId});
}

TEST(SessionClientTest, LeavingClosesAtOnceAndTellsTheMenus) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    leave_server(hosts.client, hosts.client_host, kOwnId, "Mission fingerprint differs");
    // Checked before any further round, since leaving takes effect within the call. The server
    // learns of it in the rounds below, which step() can run without a client.
    EXPECT_FALSE(hosts.client.client);
    EXPECT_EQ(hosts.client_host.connection_events.back().second,
              (ServerConnectionEvent{Kind::Dropped, "Mission fingerprint differs"}));
    EXPECT_EQ(hosts.client_host.ended, std::vector<ClientId>{kOwnId});
    EXPECT_EQ(hosts.client_host.discards, 1);
    hosts.run(5);
    EXPECT_TRUE(hosts.server.clients.empty());
    EXPECT_TRUE(hosts.server_host.logged("Client " + std::to_string(kRemoteClientBase) +
                                         " dropped: Mission fingerprint differs"));
}

TEST(SessionClientTest, AClientOnlyHostReportsTheServerLineAndThePredictionLine) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    std::vector<float> corrections;
    for (int i = 0; i < 100; ++i) {
        // The values run from 99 down to 0, so the report has to order them itself: the 99th of
        // 100 in rising order is 98, printed as 98.00.
        corrections.push_back(static_cast<float>(99 - i));
    }
    hosts.client_host.prediction.corrections = corrections;
    hosts.client_host.prediction.reconciles = 10;
    hosts.client_host.prediction.mispredicted = 2;
    hosts.client_host.prediction.server_queue = std::vector<float>(50, 9.0f);
    // Adds 150 samples of 1.0 behind the 50 of 9.0. The printed mean of 1.0 shows that only the
    // newest samples count; over all 200 it would be (450 + 150) / 200 = 3.0.
    hosts.client_host.prediction.server_queue.resize(200, 1.0f);
    const auto lines = report_net_stats(hosts.client, hosts.client_host);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("[net] server 10.0.0.1:28000: rtt ")) << lines[0];
    EXPECT_EQ(lines[1],
              "[net] prediction: 2 of 10 reconciles mispredicted, corrections p99 98.00 m, 0 "
              "snaps; shots 0 predicted, 0 confirmed, 0 faded; server queue 1.0; delay 0.0 ticks");
    // On virtual time the round trip may measure as zero, and missing console stats are accepted
    // in that case only.
    EXPECT_TRUE(console_net_stats(hosts.client, kOwnId).has_value() ||
                hosts.client.client->connection()->stats(hosts.now()).rtt == 0ns);
}

struct InputSource final : SnapshotSource {
    int asked = 0;
    std::vector<std::uint16_t> acked;
    bool has_world() override { return false; }
    std::uint32_t current_step() override { return 0; }
    SnapshotOutput build_snapshot(ClientId, SessionClient&, std::uint16_t,
                                  const std::vector<std::uint16_t>&) override {
        return {};
    }
    void clear_pending_events() override {}
    std::optional<std::vector<std::uint8_t>> client_input_datagram(std::uint16_t) override {
        ++asked;
        return std::vector<std::uint8_t>{2, static_cast<std::uint8_t>(asked)};
    }
    void input_packets_acked(const std::vector<std::uint16_t>& sequences) override {
        acked.insert(acked.end(), sequences.begin(), sequences.end());
    }
};

TEST(SessionClientTest, TheClientSendsInputsOnlyOnceConnected) {
    TwoHosts hosts;
    hosts.start_join("");
    InputSource source;
    session_send(hosts.client, source);
    EXPECT_EQ(source.asked, 0);  // still connecting
    hosts.run(20);
    for (int i = 0; i < 3; ++i) {
        // Only session_send is handed the source, so acknowledgements of earlier inputs can reach
        // it only in a later pass of this loop; the rounds in between carry them back.
        session_send(hosts.client, source);
        hosts.run(5);
    }
    EXPECT_EQ(source.asked, 3);
    const auto& queue = hosts.server.clients.at(hosts.remote_id()).input.input_queue;
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.back().sequence, 3u);
    EXPECT_FALSE(source.acked.empty());
}

TEST(SessionClientTest, PercentileAndQueueMeanFollowTheirWindows) {
    // An empty window gives 0, with no element to pick and no count to divide by.
    EXPECT_EQ(correction_p99({}), 0.0f);
    EXPECT_EQ(correction_p99({2.5f}), 2.5f);
    EXPECT_EQ(mean_server_queue({}), 0.0);
    const std::vector<float> samples = {4.0f, 2.0f};
    EXPECT_EQ(mean_server_queue(samples), 3.0);
}

TEST(SessionClientTest, APeersReasonWithLineBreaksStaysOneLogLine) {
    TwoHosts hosts;
    hosts.start_join("");
    hosts.run(20);
    // The client's goodbye in the server's log.
    leave_server(hosts.client, hosts.client_host, kOwnId, "bye\nClient 7 dropped: forged");
    hosts.run(5);
    // The line break is removed, not replaced by a space, so "bye" and "Client" run together. Left
    // in, the rest of the reason would look like a log line of its own.
    EXPECT_TRUE(hosts.server_host.logged("Client " + std::to_string(kRemoteClientBase) +
                                         " dropped: byeClient 7 dropped: forged"));

    // The server's reason in the client's log.
    hosts.start_join("");
    hosts.run(20);
    // The second join is a new client to the server, so its id is entry 1; remote_id() would still
    // name the first, which has left.
    ASSERT_TRUE(handle_server_drop(hosts.server, hosts.server_host, hosts.server_host.entered.at(1),
                                   "kicked\r\nConnection accepted"));
    hosts.run(5);
    EXPECT_TRUE(hosts.client_host.logged("Connection ended: kickedConnection accepted"));
    for (const auto& line : hosts.server_host.lines) {
        EXPECT_EQ(line.second.find_first_of("\r\n"), std::string::npos) << line.second;
    }
}

}  // namespace
}  // namespace kr::engine
