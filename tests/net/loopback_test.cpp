// The client and server endpoints over real UDP sockets on the loopback
// interface. The session clock is virtual.
// Loopback usually delivers during the send, but a busy machine may hand the
// delivery to a kernel thread, so the loops that wait for datagrams are
// bounded by a real deadline rather than by a count of polls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/client.h"
#include "net/server.h"
#include "net/transport.h"

namespace kr::net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kBuild = 0x4b52'0000'0000'0011ull;
// Only keeps a broken build from spinning forever; a working one settles in
// a few polls.
constexpr auto kSocketWait = std::chrono::seconds(10);

// Spins this many fruitless polls before it starts to give the processor
// away: yielding at once would let every busy neighbour's time slice into a
// handshake that loopback settles in three polls.
constexpr int kSpinsBeforeYield = 1000;

// Runs step() until it returns true or the real deadline passes; the answer
// is step()'s last.
bool until(const std::function<bool()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    for (int i = 0; !step(); ++i) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (i >= kSpinsBeforeYield) {
            // Lets a loopback delivery deferred to a kernel thread run here.
            std::this_thread::yield();
        }
    }
    return true;
}

std::unique_ptr<Transport> loopback_socket() {
    auto bound = bind_udp_socket_at(SocketAddress::loopback_v4(0));
    if (!bound.ok()) {
        ADD_FAILURE() << "bind: " << bound.error();
        return nullptr;
    }
    return std::move(bound.value());
}

// A socket that counts the datagrams its endpoint sends.
struct CountingSocket final : Transport {
    std::unique_ptr<Transport> socket = loopback_socket();
    std::uint64_t sent = 0;

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const SocketAddress& destination) override {
        ++sent;
        return socket->send_to(bytes, destination);
    }
    std::optional<Received> recv_from(std::span<std::uint8_t> buffer) override {
        return socket->recv_from(buffer);
    }
    SocketAddress local_address() const override { return socket->local_address(); }
};

std::uint64_t datagrams_sent(Transport& transport) {
    return static_cast<CountingSocket&>(transport).sent;
}

// The server endpoint with a session layer that admits everyone.
struct AdmittingServer {
    NetServer server;
    std::vector<ServerEvent> events;  // everything but the connection requests

    explicit AdmittingServer(std::unique_ptr<Transport> socket = loopback_socket(),
                             NetServerConfig with = config())
        : server(std::move(socket), std::move(with), 7) {}
    static NetServerConfig config() {
        NetServerConfig c;
        c.build = kBuild;
        return c;
    }
    SocketAddress address() { return server.transport().local_address(); }

    void poll(NetTime now) {
        server.poll(now);
        for (ServerEvent& event : server.take_events()) {
            if (const auto* request = std::get_if<ServerEvent::ConnectionRequest>(&event.detail)) {
                (void)server.accept_pending(request->pending_id, now);
                for (ServerEvent& accepted : server.take_events()) {
                    events.push_back(std::move(accepted));
                }
            } else {
                events.push_back(std::move(event));
            }
        }
    }
    std::vector<ServerEvent> take() { return std::exchange(events, {}); }
};

std::unique_ptr<NetClient> loopback_client(std::uint64_t seed, NetClientConfig config = {},
                                           std::unique_ptr<Transport> socket = loopback_socket()) {
    return std::make_unique<NetClient>(std::move(socket), kBuild, 0, seed, config);
}

// Polls both ends at one session time until done() holds.
bool pump(NetClient& client, AdmittingServer& server, NetTime now,
          const std::function<bool()>& done) {
    return until([&] {
        client.poll(now);
        server.poll(now);
        return done();
    });
}

bool settled(const NetClient& client) {
    return client.state() == ClientState::Connected || client.state() == ClientState::Idle;
}

const DisconnectReason* disconnect_reason(const ClientEvent& event) {
    const auto* d = std::get_if<ClientEvent::Disconnected>(&event.detail);
    return d ? &d->reason : nullptr;
}

const Bytes kPayload = {3, 1, 'p', 1, 't', 1, 'k'};

TEST(Loopback, ClientConnectsInOneExchangeWithoutAResend) {
    AdmittingServer server(std::make_unique<CountingSocket>());
    auto client = loopback_client(1, {}, std::make_unique<CountingSocket>());

    // The session clock stays at 0: a handshake that needed a resend would
    // wait for its 250 ms interval forever and never connect.
    ASSERT_TRUE(client->connect(server.address(), kPayload, 0ms).ok());
    bool server_connected = false;
    ASSERT_TRUE(pump(*client, server, 0ms, [&] {
        for (const ServerEvent& e : server.take()) {
            server_connected |= std::holds_alternative<ServerEvent::Connected>(e.detail);
        }
        return server_connected && settled(*client);
    }));
    ASSERT_EQ(client->state(), ClientState::Connected);
    // ConnectRequest and ChallengeResponse one way, Challenge and Accept the
    // other: each sent once.
    EXPECT_EQ(datagrams_sent(client->transport()), 2u);
    EXPECT_EQ(datagrams_sent(server.server.transport()), 2u);
    const auto events = client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events[0].detail));
}

TEST(Loopback, WrongProtocolVersionIsRejected) {
    AdmittingServer server;
    NetClientConfig old;
    old.protocol_version = kProtocolVersion - 1;
    auto client = loopback_client(2, old);
    ASSERT_TRUE(client->connect(server.address(), kPayload, 0ms).ok());
    ASSERT_TRUE(pump(*client, server, 0ms, [&] { return settled(*client); }));
    const auto events = client->take_events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_NE(disconnect_reason(events[0]), nullptr);
    EXPECT_EQ(*disconnect_reason(events[0]),
              DisconnectReason{DisconnectReason::Rejected{"CR_WRONGVERSION"}});
    EXPECT_EQ(server.server.connection_count(), 0u);
}

TEST(Loopback, SixtyFifthClientFindsTheServerFull) {
    // The server admits ten connect requests a second; each client starts
    // 120 ms of session time after the one before. They all come from
    // 127.0.0.1, so the address's own budget is the whole server's here:
    // what is shown is the seat limit.
    NetServerConfig with = AdmittingServer::config();
    with.connect_rate_per_address = with.connect_rate;
    AdmittingServer server(loopback_socket(), with);
    std::vector<std::unique_ptr<NetClient>> clients;
    for (int i = 0; i < 65; ++i) {
        SCOPED_TRACE(i);
        const NetTime now = i * 120ms;
        clients.push_back(loopback_client(100 + static_cast<std::uint64_t>(i)));
        NetClient& client = *clients.back();
        ASSERT_TRUE(client.connect(server.address(), kPayload, now).ok());
        ASSERT_TRUE(pump(client, server, now, [&] { return settled(client); }));
        const auto events = client.take_events();
        ASSERT_EQ(events.size(), 1u);
        if (i < 64) {
            EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events[0].detail));
        } else {
            ASSERT_NE(disconnect_reason(events[0]), nullptr);
            EXPECT_EQ(*disconnect_reason(events[0]),
                      DisconnectReason{DisconnectReason::Rejected{"CR_SERVERFULL"}});
        }
    }
    EXPECT_EQ(server.server.connection_count(), 64u);
}

class LoopbackConnected : public ::testing::Test {
protected:
    AdmittingServer server;
    std::unique_ptr<NetClient> client = loopback_client(3);
    std::uint32_t id = 0;

    void SetUp() override {
        ASSERT_TRUE(client->connect(server.address(), kPayload, 0ms).ok());
        ASSERT_TRUE(
            pump(*client, server, 0ms, [&] { return settled(*client) && !server.events.empty(); }));
        ASSERT_EQ(client->state(), ClientState::Connected);
        const auto events = server.take();
        ASSERT_EQ(events.size(), 1u);
        const auto* connected = std::get_if<ServerEvent::Connected>(&events[0].detail);
        ASSERT_NE(connected, nullptr);
        EXPECT_EQ(connected->address, client->transport().local_address());
        id = connected->connection_id;
        client->take_events();
    }
};

TEST_F(LoopbackConnected, TooManyMalformedDatagramsDropTheClient) {
    const Bytes garbage = {0xee, 0x01, 0x02};
    std::uint64_t sent = 0;
    // Sends and waits until the server has counted every one, so that each
    // lands at the session time it was sent for.
    auto send_garbage = [&](int count, NetTime now) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(client->transport().send_to(garbage, server.address()).ok());
        }
        sent += static_cast<std::uint64_t>(count);
        ASSERT_TRUE(pump(*client, server, now, [&] {
            Connection* connection = server.server.connection(id);
            return connection == nullptr || connection->stats(now).invalid_datagrams >= sent;
        }));
    };
    // A full datagram bucket first, then the rest no faster than it refills
    // (64 a second), so every one of them is counted.
    NetTime now = 1s;
    send_garbage(64, now);
    for (int step = 0; step < 12; ++step) {
        now += 50ms;
        send_garbage(3, now);
    }
    EXPECT_EQ(server.server.connection_count(), 1u);
    EXPECT_TRUE(server.take().empty());

    now += 50ms;
    send_garbage(1, now);  // the 101st within 0.65 s
    const DisconnectReason expected{DisconnectReason::ProtocolError{"too many malformed packets"}};
    const auto events = server.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ServerEvent{ServerEvent::Disconnected{id, expected}}));
    EXPECT_EQ(server.server.connection_count(), 0u);

    // The client hears the server's notice.
    ASSERT_TRUE(pump(*client, server, now, [&] { return client->state() == ClientState::Idle; }));
    const auto client_events = client->take_events();
    ASSERT_EQ(client_events.size(), 1u);
    EXPECT_EQ(*disconnect_reason(client_events[0]),
              DisconnectReason{DisconnectReason::ClosedByPeer{"too many malformed packets"}});
}

TEST_F(LoopbackConnected, ExchangesMessagesBothWaysAndClosesFromTheClient) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    const Bytes input(60, 0x11);
    const Bytes welcome = {'w', 'e', 'l', 'c', 'o', 'm', 'e'};
    const Bytes snapshot(400, 0x22);

    NetTime now = 32ms;
    ASSERT_EQ(client->connection()->queue_message(0, hello, now), QueueResult::Queued);
    ASSERT_EQ(client->connection()->queue_message(2, input, now), QueueResult::Queued);
    EXPECT_GE(client->connection()->send(now, client->transport()), 1u);
    std::vector<ServerEvent::Message> at_server;
    ASSERT_TRUE(pump(*client, server, now, [&] {
        for (ServerEvent& e : server.take()) {
            if (auto* m = std::get_if<ServerEvent::Message>(&e.detail)) {
                at_server.push_back(std::move(*m));
            }
        }
        return at_server.size() >= 2;
    }));
    ASSERT_EQ(at_server.size(), 2u);
    EXPECT_EQ(at_server[0], (ServerEvent::Message{id, 0, hello}));
    EXPECT_EQ(at_server[1], (ServerEvent::Message{id, 2, input}));

    now += 32ms;
    for (const auto& [channel, bytes] : {std::pair{1, &welcome}, std::pair{2, &snapshot}}) {
        const auto sent =
            server.server.send_message(id, static_cast<std::uint8_t>(channel), *bytes, now);
        ASSERT_TRUE(sent.ok()) << sent.error();
        EXPECT_EQ(*sent, QueueResult::Queued);
    }
    server.server.flush_all(now);
    std::vector<ClientEvent> at_client;
    ASSERT_TRUE(pump(*client, server, now, [&] {
        for (ClientEvent& e : client->take_events()) {
            at_client.push_back(std::move(e));
        }
        return at_client.size() >= 2;
    }));
    ASSERT_EQ(at_client.size(), 2u);
    EXPECT_EQ(at_client[0], (ClientEvent{ClientEvent::Message{1, welcome}}));
    EXPECT_EQ(at_client[1], (ClientEvent{ClientEvent::Message{2, snapshot}}));

    now += 32ms;
    client->disconnect({DisconnectReason::Closed{"quit"}}, true, now);
    EXPECT_EQ(client->state(), ClientState::Idle);
    ASSERT_TRUE(pump(*client, server, now, [&] { return !server.events.empty(); }));
    const auto events = server.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ServerEvent{ServerEvent::Disconnected{
                             id, DisconnectReason{DisconnectReason::ClosedByPeer{"quit"}}}}));
    EXPECT_EQ(server.server.connection_count(), 0u);
}

}  // namespace
}  // namespace kr::net
