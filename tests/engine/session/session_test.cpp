// The session layer of a game server: joins over real UDP on the loopback
// interface with a virtual session clock, and the tables over an in-memory
// network.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/session/session.h"
#include "net/client.h"
#include "net/transport.h"
#include "platform/thread.h"
#include "shell/banlist.h"
#include "support/memory_network.h"
#include "support/recording_session_host.h"

namespace kr::engine {
namespace {

using test::FakeHost;

using namespace std::chrono_literals;
using net::SocketAddress;

std::vector<std::uint8_t> connect_payload(const std::string& name) {
    const std::string texts[] = {name, "1", "tank"};
    return engine::connect_payload(texts);
}

// Only keeps a broken build from spinning forever.
constexpr auto kSocketWait = std::chrono::seconds(10);

// A server host over a real UDP port and its clients on loopback sockets.
struct LoopbackServer {
    SessionBlock block;
    FakeHost host;

    // The session clock is the real one: a busy machine may delay loopback
    // deliveries, and a virtual clock run ahead by spinning polls would time
    // the handshakes out.
    LoopbackServer() { block.requested_port = 0; }

    void open() {
        open_server_port(block, host, true);
        ASSERT_TRUE(block.server);
    }
    SocketAddress address() const {
        return SocketAddress::loopback_v4(server_local_address(block)->port);
    }
    net::NetTime now() const { return session_now(block); }

    std::unique_ptr<net::NetClient> client(const std::string& password,
                                           std::optional<std::uint16_t> port = std::nullopt) {
        auto bound = net::bind_udp_socket_at(SocketAddress::loopback_v4(port.value_or(0)));
        EXPECT_TRUE(bound.ok());
        if (!bound.ok()) {
            return nullptr;
        }
        return std::make_unique<net::NetClient>(std::move(bound.value()), kProtocolIdentity,
                                                password_digest(password));
    }

    // Polls both sides until the client connects or is turned away; the
    // rejection text, or "" when connected.
    std::optional<std::string> join(net::NetClient& client, const std::string& name = "ann") {
        if (!client.connect(address(), connect_payload(name), now()).ok()) {
            return std::nullopt;
        }
        const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
        while (std::chrono::steady_clock::now() < deadline) {
            session_poll(block, host);
            client.poll(now());
            for (auto& event : client.take_events()) {
                if (std::holds_alternative<net::ClientEvent::Connected>(event.detail)) {
                    return std::string();
                }
                if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                    return gone->reason.text();
                }
            }
            std::this_thread::yield();
        }
        return std::nullopt;
    }

    // Runs the server alone for a while, so that what the clients sent
    // arrives: some rounds however long the machine held the test back.
    void settle(net::NetClient* client = nullptr) {
        const auto end = std::chrono::steady_clock::now() + 100ms;
        for (int round = 0; round < 10 || std::chrono::steady_clock::now() < end; ++round) {
            if (client != nullptr) {
                client->poll(now());
            }
            session_poll(block, host);
            std::this_thread::sleep_for(100us);
        }
    }
};

// The session's own threads (the master-list lookup) start as every thread
// of the engine does: named, so that the crash report names one that panics.
TEST(SessionHost, StartsItsThreadsNamed) {
    FakeHost host;
    std::promise<std::optional<std::string>> ran_on;
    std::future<std::optional<std::string>> name = ran_on.get_future();
    ASSERT_TRUE(host.SessionHost::start_thread(
        [&ran_on] { ran_on.set_value(platform::current_thread_name()); }));
    ASSERT_EQ(name.wait_for(kSocketWait), std::future_status::ready);
    EXPECT_EQ(name.get(), std::optional<std::string>("kr-session"));
}

TEST(SessionLoopbackTest, AClientJoinsAndGetsTheFirstRemoteId) {
    LoopbackServer server;
    server.open();
    EXPECT_EQ(server.host.ban_loads, 1);
    EXPECT_TRUE(server.host.count_prefix("Server listening on ") == 1);
    auto client = server.client("");
    ASSERT_EQ(server.join(*client), std::string());
    EXPECT_EQ(server.host.entered, std::vector<ClientId>{0x40000000});
    ASSERT_EQ(server.block.clients.size(), 1u);
    const auto& record = server.block.clients.at(0x40000000);
    ASSERT_TRUE(record.connection);
    EXPECT_EQ(server.block.server->connection(*record.connection)->config().timeout, 15s);
    EXPECT_EQ(server.host.count_prefix("Connection established: 1073741824 from 127.0.0.1:"), 1);

    // The player reports its mission loaded: ten seconds of silence now end it.
    net::TextTable table;
    const auto loaded = encode_session_message(session::MissionLoaded{}, table);
    ASSERT_TRUE(client->connection()->queue_message(0, loaded, server.now()) ==
                net::QueueResult::Queued);
    client->connection()->send(server.now(), client->transport());
    server.settle(client.get());
    EXPECT_EQ(server.host.phase_three, std::vector<ClientId>{0x40000000});
    EXPECT_TRUE(server.block.clients.at(0x40000000).loaded);
    EXPECT_EQ(server.block.server->connection(*record.connection)->config().timeout, 10s);
}

TEST(SessionLoopbackTest, AClosedServerTurnsJoinersAway) {
    LoopbackServer server;
    server.open();
    open_server_port(server.block, server.host, false);
    ASSERT_TRUE(server.block.server);
    auto client = server.client("");
    EXPECT_EQ(server.join(*client), "CR_SERVERCLOSED");
    EXPECT_TRUE(server.host.entered.empty());
}

TEST(SessionLoopbackTest, ABannedAddressIsRefusedUntilItsBanEnds) {
    LoopbackServer server;
    server.host.bans.bans.push_back({"g", "127.0.0.1", server.host.now_unix + 1});
    server.open();
    auto banned = server.client("");
    EXPECT_EQ(server.join(*banned), "CR_YOUAREBANNED");
    // An expiry equal to the current second no longer bans.
    server.host.now_unix += 1;
    auto later = server.client("");
    EXPECT_EQ(server.join(*later), std::string());
}

TEST(SessionLoopbackTest, OnlyTheRightPasswordGetsIn) {
    LoopbackServer server;
    server.host.settings["server.password"] = "secret";
    server.open();
    auto wrong = server.client("guess");
    EXPECT_EQ(server.join(*wrong), "CHR_PASSWORD");
    auto none = server.client("");
    EXPECT_EQ(server.join(*none), "CHR_PASSWORD");
    auto right = server.client("secret");
    EXPECT_EQ(server.join(*right), std::string());
    // Refusals spend no ids: the first one in is still the first remote id.
    EXPECT_EQ(server.host.entered, std::vector<ClientId>{0x40000000});
}

TEST(SessionLoopbackTest, WrongPasswordsFromOneAddressAreAnsweredLaterAndLater) {
    LoopbackServer server;
    server.host.settings["server.password"] = "secret";
    server.open();
    std::vector<net::NetDuration> waited;
    for (int i = 0; i < 3; ++i) {
        auto client = server.client("guess");
        const auto start = server.now();
        ASSERT_EQ(server.join(*client), "CHR_PASSWORD");
        waited.push_back(server.now() - start);
    }
    // The first is answered at once; then after the delays of 0.5 s and 1 s,
    // which run from the previous refusal, a little before join() returned.
    EXPECT_LT(waited[0], 400ms);
    EXPECT_GE(waited[1], 450ms);
    EXPECT_GE(waited[2], 950ms);
    // The right password still gets in once its turn comes, and clears the
    // delay.
    auto right = server.client("secret");
    EXPECT_EQ(server.join(*right), std::string());
    EXPECT_TRUE(server.block.password_backoff.empty());
}

TEST(SessionLoopbackTest, AFullServerRefusesTheNextPlayer) {
    LoopbackServer server;
    server.block.max_connections = 1;
    server.open();
    auto first = server.client("");
    ASSERT_EQ(server.join(*first), std::string());
    auto second = server.client("");
    EXPECT_EQ(server.join(*second), "CR_SERVERFULL");
    EXPECT_EQ(server.block.clients.size(), 1u);
    EXPECT_EQ(server.host.entered, std::vector<ClientId>{0x40000000});
}

TEST(SessionLoopbackTest, TheRulesRefusalReachesTheClient) {
    LoopbackServer server;
    server.host.refusal = "CR_SERVERFULL_RULES";
    server.open();
    auto client = server.client("");
    EXPECT_EQ(server.join(*client), "CR_SERVERFULL_RULES");
    EXPECT_TRUE(server.block.clients.empty());
    EXPECT_EQ(server.host.forgotten, std::vector<ClientId>{0x40000000});
}

TEST(SessionLoopbackTest, AReconnectFromTheSameAddressLeavesOnePlayer) {
    LoopbackServer server;
    server.open();
    auto first = server.client("");
    ASSERT_EQ(server.join(*first), std::string());
    const std::uint16_t port = first->transport().local_address().port;
    first.reset();  // the game crashed: no close notice

    auto again = server.client("", port);
    ASSERT_TRUE(again);
    ASSERT_EQ(server.join(*again, "ann"), std::string());
    EXPECT_EQ(server.block.clients.size(), 1u);
    EXPECT_EQ(server.block.connection_map.size(), 1u);
    EXPECT_EQ(server.block.server->connection_count(), 1u);
    EXPECT_EQ(server.host.dropped, std::vector<ClientId>{0x40000000});
    EXPECT_EQ(server.host.unbound, std::vector<ClientId>{0x40000000});
    EXPECT_TRUE(server.host.logged("Client 1073741824 dropped: replaced"));
    EXPECT_EQ(server.host.entered, (std::vector<ClientId>{0x40000000, 0x40000001}));
}

TEST(SessionLoopbackTest, AClientThatLeavesIsDroppedFromTheMatch) {
    LoopbackServer server;
    server.open();
    auto client = server.client("");
    ASSERT_EQ(server.join(*client), std::string());
    client->disconnect({net::DisconnectReason::Closed{"quit"}}, true, server.now());
    server.settle();
    EXPECT_TRUE(server.block.clients.empty());
    EXPECT_EQ(server.host.dropped, std::vector<ClientId>{0x40000000});
    EXPECT_TRUE(server.host.logged("Client 1073741824 dropped: quit"));
}

struct RecordingMapper final : PortMapper {
    std::vector<std::uint16_t>* started;
    int* stopped;
    PortMappingReport* report;
    RecordingMapper(std::vector<std::uint16_t>* s, int* t, PortMappingReport* r)
        : started(s), stopped(t), report(r) {}
    void start(std::uint16_t port) override { started->push_back(port); }
    void stop() override { ++*stopped; }
    const PortMappingReport& status() override { return *report; }
};

TEST(SessionLoopbackTest, PortMappingFollowsItsSettingWithinOnePoll) {
    LoopbackServer server;
    std::vector<std::uint16_t> started;
    int stopped = 0;
    PortMappingReport report;
    server.block.port_mapper = std::make_unique<RecordingMapper>(&started, &stopped, &report);
    server.open();
    const std::uint16_t port = server_local_address(server.block)->port;
    session_poll(server.block, server.host);
    EXPECT_TRUE(started.empty());  // unset is off

    struct Case {
        const char* text;
        bool on;
    };
    for (const Case c : {Case{"1", true}, Case{"0", false}, Case{"-1", true}, Case{"  ", false},
                         Case{" 2x", true}, Case{"", false}}) {
        const std::size_t starts = started.size();
        const int stops = stopped;
        server.host.settings["net.port_mapping"] = c.text;
        session_poll(server.block, server.host);
        session_poll(server.block, server.host);
        if (c.on) {
            EXPECT_EQ(started.size(), starts + 1) << c.text;
            EXPECT_EQ(started.back(), port);
        } else {
            EXPECT_EQ(stopped, stops + 1) << c.text;
        }
    }

    // Each change of the status is logged once.
    server.host.settings["net.port_mapping"] = "1";
    report = {PortMappingReport::State::Mapped, "UPnP", std::nullopt, 28000, ""};
    for (int i = 0; i < 3; ++i) {
        session_poll(server.block, server.host);
    }
    const std::string mapped = "Router port mapping (UPnP): ?:28000 -> UDP " + std::to_string(port);
    EXPECT_EQ(server.host.count_prefix(mapped), 1);
    report = {PortMappingReport::State::Failed, "", std::nullopt, 0, "no gateway"};
    session_poll(server.block, server.host);
    session_poll(server.block, server.host);
    EXPECT_EQ(server.host.count_prefix("Router port mapping failed (no gateway); forward UDP " +
                                       std::to_string(port) + " by hand for internet players"),
              1);
}

// A server over an in-memory network, for what needs no real socket.
struct MemoryServer {
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    SessionBlock block;
    FakeHost host;
    std::set<std::uint16_t> busy;
    std::vector<std::uint16_t> tried;

    MemoryServer() {
        block.fixed_clock_ms = 0.0;
        block.transport_factory =
            [this](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
            tried.push_back(port);
            if (busy.contains(port)) {
                return err("Address in use");
            }
            return std::unique_ptr<net::Transport>(std::make_unique<test::MemoryTransport>(
                network, SocketAddress::v4(10, 0, 0, 1, port == 0 ? 40000 : port)));
        };
    }
};

// Guessers on four ports of one address keep a handshake of theirs waiting
// for a minute, each starting again once refused or timed out; then they
// stop and the right password comes from the same address.
TEST(SessionBackoffTest, TheRightPasswordGetsInWithinTheDelayCapOfAMinuteOfGuesses) {
    MemoryServer server;
    server.host.settings["server.password"] = "secret";
    server.block.requested_port = 28000;
    open_server_port(server.block, server.host, true);
    ASSERT_TRUE(server.block.server);
    const SocketAddress address = SocketAddress::v4(10, 0, 0, 1, 28000);
    const auto now = [&] { return session_now(server.block); };
    double clock = 0.0;
    const auto step = [&] {
        clock += 10.0;
        server.block.fixed_clock_ms = clock;
        session_poll(server.block, server.host);
    };
    const auto endpoint = [&](std::uint16_t port, const std::string& password) {
        return std::make_unique<net::NetClient>(
            std::make_unique<test::MemoryTransport>(server.network,
                                                    SocketAddress::v4(10, 0, 0, 2, port)),
            kProtocolIdentity, password_digest(password));
    };
    const auto payload = connect_payload("ann");
    const std::string refused = "rejected: CHR_PASSWORD";
    const auto refusals = [&] {
        int n = 0;
        for (const auto& [level, text] : server.host.lines) {
            n += text.ends_with(refused) ? 1 : 0;
        }
        return n;
    };

    std::vector<std::unique_ptr<net::NetClient>> guessers;
    for (std::uint16_t port = 5001; port <= 5004; ++port) {
        guessers.push_back(endpoint(port, "guess"));
    }
    int answered = 0;
    while (clock < 60000.0) {
        for (auto& guesser : guessers) {
            if (guesser->state() == net::ClientState::Idle) {
                ASSERT_TRUE(guesser->connect(address, payload, now()).ok());
            }
            guesser->poll(now());
            for (const auto& event : guesser->take_events()) {
                const auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail);
                if (gone != nullptr && gone->reason.text() == "CHR_PASSWORD") {
                    ++answered;
                }
            }
        }
        step();
    }
    guessers.clear();
    // Every refusal reached a guesser still waiting for it, and only those
    // counted: a handshake let go or expired is neither answered nor counted.
    const int refused_in_attack = refusals();
    EXPECT_GT(refused_in_attack, 5);
    EXPECT_EQ(answered, refused_in_attack);
    ASSERT_EQ(server.block.password_backoff.size(), 1u);
    EXPECT_EQ(server.block.password_backoff.begin()->second.failures,
              static_cast<std::uint32_t>(refused_in_attack));

    const double attack_end = clock;
    auto right = endpoint(6000, "secret");
    ASSERT_TRUE(right->connect(address, payload, now()).ok());
    bool connected = false;
    // The delay's cap of 4 s, and three steps for the handshake's datagrams
    // on this network.
    while (!connected && clock < attack_end + 4030.0) {
        right->poll(now());
        for (const auto& event : right->take_events()) {
            connected =
                connected || std::holds_alternative<net::ClientEvent::Connected>(event.detail);
        }
        step();
    }
    EXPECT_TRUE(connected) << "still waiting " << (clock - attack_end) << " ms after the guesses";
    EXPECT_EQ(server.host.entered.size(), 1u);
    EXPECT_TRUE(server.block.password_backoff.empty());
    // Nothing left over from the guesses is decided afterwards.
    for (int i = 0; i < 2000; ++i) {
        step();
    }
    EXPECT_EQ(refusals(), refused_in_attack);
}

// Two joined players who have loaded their mission are held in one frame for
// twelve seconds (a slow machine building the scene): the one whose frame
// keeps its link alive stays, with nothing it was sent lost to it; the
// other is dropped after ten seconds of silence.
TEST(SessionKeepAliveTest, APlayerHeldInALongFrameStaysWhileItKeepsItsLinkAlive) {
    MemoryServer server;
    server.block.requested_port = 28000;
    open_server_port(server.block, server.host, true);
    ASSERT_TRUE(server.block.server);
    const SocketAddress address = SocketAddress::v4(10, 0, 0, 1, 28000);
    double clock = 0.0;
    SessionBlock keeper;
    SessionBlock quiet;
    const auto set_clocks = [&] {
        server.block.fixed_clock_ms = clock;
        keeper.fixed_clock_ms = clock;
        quiet.fixed_clock_ms = clock;
    };
    set_clocks();
    const auto disconnected = [](net::NetClient& client) {
        bool gone = false;
        for (const auto& event : client.take_events()) {
            gone = gone || std::holds_alternative<net::ClientEvent::Disconnected>(event.detail);
        }
        return gone;
    };
    std::uint16_t port = 5001;
    for (SessionBlock* player : {&keeper, &quiet}) {
        player->client = std::make_unique<net::NetClient>(
            std::make_unique<test::MemoryTransport>(server.network,
                                                    SocketAddress::v4(10, 0, 0, 2, port++)),
            kProtocolIdentity, password_digest(""));
        ASSERT_TRUE(
            player->client->connect(address, connect_payload("ann"), session_now(*player)).ok());
        for (int i = 0; i < 100 && player->client->state() != net::ClientState::Connected; ++i) {
            clock += 10.0;
            set_clocks();
            player->client->poll(session_now(*player));
            session_poll(server.block, server.host);
        }
        ASSERT_EQ(player->client->state(), net::ClientState::Connected);
        net::TextTable table;
        ASSERT_EQ(
            player->client->connection()->queue_message(
                0, encode_session_message(session::MissionLoaded{}, table), session_now(*player)),
            net::QueueResult::Queued);
        player->client->connection()->send(session_now(*player), player->client->transport());
    }
    for (int i = 0; i < 10; ++i) {
        clock += 10.0;
        set_clocks();
        session_poll(server.block, server.host);
    }
    ASSERT_EQ(server.block.clients.size(), 2u);
    ASSERT_EQ(server.block.server->connection_count(), 2u);
    EXPECT_FALSE(disconnected(*keeper.client));
    EXPECT_FALSE(disconnected(*quiet.client));

    const double held_from = clock;
    while (clock < held_from + 12000.0) {
        clock += 250.0;
        set_clocks();
        session_keep_alive(keeper);
        session_poll(server.block, server.host);
        // The server's own sends go on as every step's do.
        session_keep_alive(server.block);
    }
    EXPECT_EQ(server.host.count_prefix("Client 1073741825 dropped: timeout"), 1);
    EXPECT_EQ(server.host.count_prefix("Client 1073741824 dropped"), 0);
    EXPECT_EQ(server.block.server->connection_count(), 1u);

    // The frame is over: what the server sent meanwhile is read, and the
    // player who kept its link alive plays on.
    clock += 10.0;
    set_clocks();
    keeper.client->poll(session_now(keeper));
    EXPECT_EQ(keeper.client->state(), net::ClientState::Connected);
    EXPECT_FALSE(disconnected(*keeper.client));
}

TEST(SessionPortTest, TheServerTakesTheFirstFreeCandidate) {
    struct Case {
        std::optional<std::uint16_t> fixed;
        std::optional<std::uint16_t> requested;
        std::set<std::uint16_t> busy;
        std::vector<std::uint16_t> tried;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {}, {28000}},
        {std::nullopt, std::nullopt, {28000}, {28000, 28001}},
        {std::nullopt, 30000, {30000, 30001}, {30000, 30001, 30002}},
        {29000, 30000, {}, {29000}},
        {std::nullopt, 0, {}, {0}},
    };
    for (const auto& c : cases) {
        MemoryServer server;
        server.block.fixed_port = c.fixed;
        server.block.requested_port = c.requested;
        server.busy = c.busy;
        open_server_port(server.block, server.host, true);
        EXPECT_EQ(server.tried, c.tried);
        ASSERT_TRUE(server.block.server);
        EXPECT_EQ(server.host.count_prefix("Server listening on 10.0.0.1:"), 1);
    }
}

TEST(SessionPortTest, NoFreePortLeavesTheHostWithoutAServer) {
    MemoryServer server;
    for (std::uint16_t p = 28000; p < 28010; ++p) {
        server.busy.insert(p);
    }
    open_server_port(server.block, server.host, true);
    EXPECT_EQ(server.tried.size(), 10u);
    EXPECT_FALSE(server.block.server);
    EXPECT_TRUE(server.block.accepting);
    EXPECT_TRUE(
        server.host.logged("allowConnections: could not open UDP port 28000: Address in use"));
    // The port opens once: a second allowing call tries nothing more than
    // a fresh attempt, and the ban list is read only the first time.
    open_server_port(server.block, server.host, true);
    EXPECT_EQ(server.host.ban_loads, 1);
}

TEST(SessionClockTest, TheFixedClockGivesWholeNanoseconds) {
    SessionBlock block;
    block.fixed_clock_ms = 1.5;
    EXPECT_EQ(session_now(block), 1'500'000ns);
    block.fixed_clock_ms = -3.0;
    EXPECT_EQ(session_now(block), 0ns);
    block.fixed_clock_ms.reset();
    const auto a = session_now(block);
    const auto b = session_now(block);
    EXPECT_LE(a, b);
}

TEST(SessionSettingsTest, LagCompensationReadsTheLeadingNumber) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},   {" ", true},    {"1", true},     {"-1", true},  {"2x", true},
        {"0", false}, {"off", false}, {" +0 ", false}, {"00", false},
    };
    for (const auto& [text, on] : cases) {
        EXPECT_EQ(parse_lag_compensation(text), on) << '"' << text << '"';
    }
}

TEST(SessionSettingsTest, PasswordDigestsAreOddAndEmptyIsZero) {
    EXPECT_EQ(password_digest(""), 0u);
    for (const char* password : {"a", "secret", "pässwörd"}) {
        EXPECT_EQ(password_digest(password) & 1u, 1u) << password;
    }
    EXPECT_NE(password_digest("a"), password_digest("b"));
}

TEST(SessionSettingsTest, BackoffGrowsAndStaysWithinTheHandshakeWindow) {
    EXPECT_EQ(password_backoff_delay(0), 0ms);
    EXPECT_EQ(password_backoff_delay(1), 500ms);
    EXPECT_EQ(password_backoff_delay(2), 1000ms);
    EXPECT_EQ(password_backoff_delay(4), 4000ms);
    EXPECT_EQ(password_backoff_delay(40), 4000ms);
}

TEST(SessionAddressTest, TheAddressKeyCarriesIpAndPortAndBansTheIpFromAnyPort) {
    EXPECT_EQ(peer_address_text(SocketAddress::v4(10, 0, 0, 5, 28000)), "IP:10.0.0.5:28000");
    // An IPv6 address in brackets, so that the ban list can take the port
    // off and a ban holds whatever port the player comes back from.
    const SocketAddress v6 = SocketAddress::loopback_v6(28000);
    EXPECT_EQ(peer_address_text(v6), "IP:[::1]:28000");
    EXPECT_EQ(shell::normalize_ban_address(peer_address_text(v6)), "::1");
    EXPECT_EQ(shell::normalize_ban_address(peer_address_text(SocketAddress::v4(10, 0, 0, 5, 9))),
              "10.0.0.5");
}

}  // namespace
}  // namespace kr::engine
