/*
 * Drives a game server over an in-memory network, on a clock that moves only when a test changes
 * it. A test injects datagrams as a client or a master server would, calls poll, and then looks at
 * the events queued for the session layer and at the datagrams sent. Reading either one empties
 * it, so whatever a test leaves unread turns up in its next check. A client gets in by a challenge
 * response with a valid cookie, which raises a request event that the test then accepts or
 * rejects; helpers run these steps for tests that need a connected client.
 */
#include "net/server.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/master_message.h"
#include "support/counting_bytes.h"
#include "support/memory_network.h"

namespace kr::net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Event = ServerEvent;

// restart gives this build to the server and response puts it in each challenge response, so
// identities match unless a test changes one.
constexpr std::uint64_t kBuild = 0xb011d;
const SocketAddress kServerAddress = SocketAddress::v4(10, 0, 0, 1, 28000);
const SocketAddress kMaster = SocketAddress::v4(10, 9, 9, 9, 28100);

// Only the last byte of the address and the port vary. Calls with one host and different ports are
// a single source for the limits kept per IP address.
SocketAddress client_at(std::uint8_t host, std::uint16_t port = 5000) {
    return SocketAddress::v4(10, 0, 1, host, port);
}

DisconnectReason protocol_error(std::string text) {
    return DisconnectReason{DisconnectReason::ProtocolError{std::move(text)}};
}

// The server under test on an in-memory network; the test plays the clients
// with hand-built datagrams and the session layer by calling the server.
class NetServerTest : public ::testing::Test {
protected:
    NetServerTest() { restart({}); }

    // A fresh server of this configuration (its build set to the test's).
    void restart(NetServerConfig config) {
        // The configuration is a copy, so the caller's own stays as it was; a build set in it is
        // overwritten here.
        config.build = kBuild;
        server.reset();  // its address is free for the next one
        server = std::make_unique<NetServer>(
            std::make_unique<test::MemoryTransport>(network, kServerAddress), config, 7);
        // Anything sent so far is forgotten, but `now` is not reset: a new server carries on at
        // the time the test has reached.
        network->log.clear();
    }

    // What a client has to remember to write valid datagrams. The tests raise sequence by hand
    // with each datagram they build, starting at 1. An id and token of 0 are left when connect
    // failed.
    struct Client {
        std::uint32_t id = 0;
        std::uint32_t token = 0;
        SocketAddress address;
        std::uint16_t sequence = 1;
    };

    // Only queues the datagram. The server sees nothing until the next poll, so several sends
    // before one poll arrive in the same read, in the order they were sent.
    void send_bytes(const SocketAddress& from, Bytes bytes) {
        network->inject(from, kServerAddress, std::move(bytes));
    }
    void send(const SocketAddress& from, const GamePacket& packet) {
        send_bytes(from, encode_game_packet(packet));
    }
    void send_master(const SocketAddress& from, const MasterMessage& message) {
        send_bytes(from, encode_net_message(message));
    }
    void poll() { server->poll(now); }
    // Hands over the queued events and leaves none behind. Helpers also call this just to drop
    // events that a test has no interest in.
    std::vector<Event> events() { return server->take_events(); }

    // Takes the datagrams sent to `to` out of the network's log.
    std::vector<Bytes> take_sent(const SocketAddress& to) {
        // Splits the log in two and keeps the order within each part. The log's entries are moved
        // from in the loop, so it has to be replaced by the kept part afterwards. A second call
        // for the same address returns nothing until the server sends again.
        std::vector<Bytes> out;
        std::vector<test::MemoryDatagram> kept;
        for (auto& datagram : network->log) {
            if (datagram.to == to) {
                out.push_back(std::move(datagram.bytes));
            } else {
                kept.push_back(std::move(datagram));
            }
        }
        network->log = std::move(kept);
        return out;
    }
    // Takes the datagrams sent to `to` and decodes each; one that does not
    // decode fails the test and is left out.
    template <typename T>
    std::vector<T> decoded_to(const SocketAddress& to,
                              platform::WireResult<T> (*decode)(std::span<const std::uint8_t>),
                              const char* what) {
        // T follows from the decoder passed in, so one loop serves both game packets and master
        // messages.
        std::vector<T> out;
        for (const Bytes& bytes : take_sent(to)) {
            auto decoded = decode(bytes);
            if (!decoded) {
                ADD_FAILURE() << "the server sent an undecodable " << what;
                continue;
            }
            out.push_back(decoded.value());
        }
        return out;
    }
    std::vector<GamePacket> packets_to(const SocketAddress& to) {
        return decoded_to(to, decode_game_packet, "game datagram");
    }
    std::vector<MasterMessage> master_messages_to(const SocketAddress& to) {
        return decoded_to(to, decode_master_message, "master message");
    }

    // A connection the server ends tells its client three times.
    void expect_close_notices(const SocketAddress& to, const std::string& reason) {
        SCOPED_TRACE(reason);
        // Takes the notices out of the log as well. Exactly three packets are expected, so any
        // other datagram still waiting for this address fails the check; drain it first.
        const auto sent = packets_to(to);
        ASSERT_EQ(sent.size(), 3u);
        for (const GamePacket& packet : sent) {
            const auto* close = std::get_if<Close>(&packet);
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->reason, reason);
        }
    }

    // Asks the server itself for the cookie of the current 10-second window, so no challenge has
    // to be exchanged. At 100 s the window is 100 / 10 = 10. The cookie is tied to the address,
    // its port and the nonce.
    std::uint64_t cookie_for(const SocketAddress& address, std::uint64_t nonce) const {
        return server->connect_cookie(address, nonce, whole_seconds(now) / 10);
    }
    // A response the server accepts at the current time. If `now` moves far enough before it is
    // sent, its cookie belongs to a window that is no longer valid.
    ChallengeResponse response(const SocketAddress& address, std::uint64_t nonce) const {
        ChallengeResponse r;
        r.build = kBuild;
        r.client_nonce = nonce;
        r.server_cookie = cookie_for(address, nonce);
        r.password_proof = 0x5151;
        r.payload = {1, 2, 3};
        return r;
    }
    // Sends a valid ChallengeResponse and returns the pending id of the
    // request it produced, if any.
    std::optional<std::uint64_t> request(const SocketAddress& address, std::uint64_t nonce) {
        // No ConnectRequest goes first, so the budgets for challenges are not touched. Each call
        // does cost one datagram of the address's own budget.
        send(address, response(address, nonce));
        poll();
        std::optional<std::uint64_t> pending;
        // Takes all waiting events and keeps only a request's id; other events are lost here, so a
        // test that needs them must read them before calling this.
        for (const Event& e : events()) {
            if (const auto* r = std::get_if<Event::ConnectionRequest>(&e.detail)) {
                pending = r->pending_id;
            }
        }
        return pending;
    }
    // Runs the handshake to its end and leaves neither events nor datagrams for this address
    // behind. Failures use ADD_FAILURE, because the ASSERT macros cannot be used in a function
    // that returns a value.
    Client connect(const SocketAddress& address, std::uint64_t nonce) {
        Client client;
        client.address = address;
        const auto pending = request(address, nonce);
        if (!pending) {
            ADD_FAILURE() << "no connection request";
            return client;
        }
        const auto id = server->accept_pending(*pending, now);
        events();
        const auto sent = packets_to(address);
        // Looks at the last packet and not the first: when the address already had a connection,
        // the close notices for it are sent ahead of the Accept.
        if (!id || sent.empty() || !std::holds_alternative<Accept>(sent.back())) {
            ADD_FAILURE() << "not accepted";
            return client;
        }
        client.id = *id;
        client.token = std::get<Accept>(sent.back()).token;
        return client;
    }
    // Takes the client by reference since each datagram uses up a sequence number.
    void send_data(Client& client, const DataPayload& payload) {
        send(client.address,
             Data{DataHeader{client.token, client.sequence++, 0, 0}, encode_data_payload(payload)});
    }

    // Declared before the server, so it is destroyed after it.
    std::shared_ptr<test::MemoryNetwork> network = std::make_shared<test::MemoryNetwork>();
    std::unique_ptr<NetServer> server;
    // Starting at 100 s puts the tests in cookie window 10, well away from the first window, which
    // has a test of its own.
    NetTime now = 100s;
};

TEST(NetServerToken, IsTheUpperHalfFlippedByTheTopBitAndNeverZero) {
    struct Case {
        std::uint64_t draw;
        std::uint32_t token;  // 0: draw again
    };
    // The token is the draw's upper 32 bits with their lowest bit flipped when the top bit is set.
    // An upper half of 0x80000000 gives 0x80000001, and 0x80000001 gives 0x80000000. The flip
    // never turns a non-zero half into 0, so only an upper half of 0 asks for another draw.
    const Case kCases[] = {
        {0x0000'0000'ffff'ffffull, 0},          {0x0000'0001'0000'0000ull, 1},
        {0x7fff'ffff'0000'0000ull, 0x7fffffff}, {0x8000'0000'0000'0000ull, 0x80000001},
        {0x8000'0001'1234'5678ull, 0x80000000}, {0xffff'ffff'ffff'ffffull, 0xfffffffe},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(token_from_draw(c.draw), c.token);
    }
}

TEST_F(NetServerTest, AnswersConnectRequestsWithChallengeOrWrongVersion) {
    struct Case {
        const char* name;
        std::uint16_t version;
        std::uint64_t build;
        bool challenged;
    };
    const Case kCases[] = {
        {"matching", kProtocolVersion, kBuild, true},
        {"version 10", 10, kBuild, false},
        {"other build", kProtocolVersion, kBuild + 1, false},
    };
    // Each case comes from an address of its own, so no case uses up the budget of another.
    std::uint8_t host = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SocketAddress from = client_at(host++);
        const std::uint64_t nonce = 0xabc0 + host;
        send(from, ConnectRequest{c.version, c.build, nonce});
        poll();
        const auto sent = packets_to(from);
        ASSERT_EQ(sent.size(), 1u);
        if (c.challenged) {
            // The cookie can be predicted because cookie_for uses the same time as the poll above.
            EXPECT_EQ(sent[0], GamePacket(Challenge{nonce, cookie_for(from, nonce)}));
        } else {
            EXPECT_EQ(sent[0], GamePacket(Reject{nonce, "CR_WRONGVERSION"}));
        }
        // A challenge leaves nothing behind on the server: no waiting handshake and no event. A
        // place is taken only once a response brings the cookie back.
        EXPECT_EQ(server->pending_count(), 0u);
        EXPECT_TRUE(events().empty());
    }
}

TEST_F(NetServerTest, RefusesAChallengeResponseOfAnotherVersionWithoutRememberingIt) {
    struct Case {
        const char* name;
        std::uint16_t version;
        std::uint64_t build;
    };
    const Case kCases[] = {
        {"version 10", 10, kBuild},
        {"other build", kProtocolVersion, kBuild + 1},
    };
    std::uint8_t host = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SocketAddress from = client_at(host++);
        const std::uint64_t nonce = 0x7700 + host;
        // Everything but the identity is valid, the cookie included, so the refusal can only come
        // from the version or the build.
        ChallengeResponse r = response(from, nonce);
        r.protocol_version = c.version;
        r.build = c.build;
        send(from, r);
        poll();
        const std::vector<GamePacket> refusal{Reject{nonce, "CR_WRONGVERSION"}};
        EXPECT_EQ(packets_to(from), refusal);
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(server->pending_count(), 0u);

        // Not remembered: the same cookie with the right identity is a request.
        const auto pending = request(from, nonce);
        ASSERT_TRUE(pending.has_value());
        // A valid request gets no answer of its own; the client hears nothing until the session
        // layer decides.
        EXPECT_TRUE(packets_to(from).empty());
        server->take_pending(*pending);
    }
}

TEST_F(NetServerTest, ConnectRequestsBeyondTheServerWideRateGetNoAnswer) {
    // Each request has its own source address, so the limit per source plays no part and only the
    // server-wide one is left: ten at once, then ten a second. The eleventh is dropped without a
    // Reject.
    for (std::uint8_t host = 0; host < 11; ++host) {
        send(client_at(host), ConnectRequest{kProtocolVersion, kBuild, host});
    }
    poll();
    for (std::uint8_t host = 0; host < 11; ++host) {
        SCOPED_TRACE(static_cast<int>(host));
        EXPECT_EQ(packets_to(client_at(host)).size(), host < 10 ? 1u : 0u);
    }
    now += 100ms;  // one token back
    // 100 ms at ten a second give back a single token. The first request in the queue takes it and
    // the second goes unanswered.
    send(client_at(10), ConnectRequest{kProtocolVersion, kBuild, 10});
    send(client_at(11), ConnectRequest{kProtocolVersion, kBuild, 11});
    poll();
    EXPECT_EQ(packets_to(client_at(10)).size(), 1u);
    EXPECT_EQ(packets_to(client_at(11)).size(), 0u);
}

// The first eight bytes form the /64 network, so subnet chooses the network and host an address
// within it. Both numbers are laid out high byte first.
SocketAddress ipv6_at(std::uint16_t subnet, std::uint16_t host, std::uint16_t port = 5000) {
    // 2001:db8:0:subnet::host
    return SocketAddress::v6(
        {0x20, 0x01, 0x0d, 0xb8, 0, 0, static_cast<std::uint8_t>(subnet >> 8),
         static_cast<std::uint8_t>(subnet), 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(host >> 8),
         static_cast<std::uint8_t>(host)},
        port);
}

// A storm of 1,000 ConnectRequests a second for 2 s from one source: the
// ports of one IPv4 address, or the addresses of one IPv6 /64. Each 200 ms
// a round of one request from each of its 200 sources, and from the second
// round on a newcomer behind it in the same read, from an IPv4 and an IPv6
// address in turn. The storm has five challenges at once and five a second,
// 15 in all; each newcomer is challenged at its first request, where the
// server-wide ten a second alone would all have gone to the storm.
TEST_F(NetServerTest, AStormFromOneAddressLeavesNewcomersFromOthersChallenged) {
    struct Case {
        const char* name;
        SocketAddress (*storm)(std::uint16_t i);
    };
    const Case kCases[] = {
        {"IPv4 address, 200 ports",
         [](std::uint16_t i) { return SocketAddress::v4(10, 0, 1, 1, 5000 + i); }},
        {"IPv6 /64, 200 addresses", [](std::uint16_t i) { return ipv6_at(1, 1 + i); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh server gives the second storm full budgets, so what the first one spent does not
        // count.
        restart({});
        std::size_t storm_challenges = 0;
        std::uint64_t nonce = 1;
        // Round 0 finds full budgets and lets the storm have 5 challenges; rounds 1 to 10 add 1
        // each, 15 in all. The server-wide budget drops from 10 to 5 in round 0. Each later round
        // gives back 2 and spends 2, one on the storm and one on the newcomer, so it never runs
        // dry.
        for (std::uint8_t round = 0; round <= 10; ++round) {
            SCOPED_TRACE(static_cast<int>(round));
            for (std::uint16_t i = 0; i < 200; ++i) {
                send(c.storm(i), ConnectRequest{kProtocolVersion, kBuild, nonce++});
            }
            // The IPv6 newcomers share one /64 other than the storm's, and so one budget. One
            // request each 400 ms stays well within it.
            const SocketAddress newcomer =
                round % 2 == 1 ? client_at(100 + round) : ipv6_at(2, round);
            if (round > 0) {
                send(newcomer, ConnectRequest{kProtocolVersion, kBuild, nonce++});
            }
            poll();
            if (round > 0) {
                const auto sent = packets_to(newcomer);
                ASSERT_EQ(sent.size(), 1u) << ip_text(newcomer);
                EXPECT_TRUE(std::holds_alternative<Challenge>(sent[0])) << ip_text(newcomer);
            }
            // Also takes the storm's challenges out of the log, so the next round counts only its
            // own.
            for (std::uint16_t i = 0; i < 200; ++i) {
                storm_challenges += packets_to(c.storm(i)).size();
            }
            now += 200ms;  // one token back for the storm's source
        }
        EXPECT_EQ(storm_challenges, 15u);
    }
}

// The budgets a flood of addresses makes are bounded: past the largest
// number kept, a new address is not answered until a kept budget has filled
// up again, when it is forgotten as a fresh one would be the same.
TEST_F(NetServerTest, ConnectBudgetsAreBoundedAndForgottenOnceFullAgain) {
    NetServerConfig config;
    config.max_connect_budgets = 3;
    restart(config);
    // Four requests are fewer than the ten the server-wide budget allows, so the missing fourth
    // answer comes from the limit of three kept budgets.
    for (std::uint8_t host = 1; host <= 4; ++host) {
        send(client_at(host), ConnectRequest{kProtocolVersion, kBuild, host});
    }
    poll();
    for (std::uint8_t host = 1; host <= 4; ++host) {
        SCOPED_TRACE(static_cast<int>(host));
        EXPECT_EQ(packets_to(client_at(host)).size(), host <= 3 ? 1u : 0u);
    }
    EXPECT_EQ(server->connect_budget_count(), 3u);

    now += 100ms;  // each of the three at 4.5 of 5
    // A half-spent budget is not given up for a newcomer: forgetting it early would hand its
    // address a full one.
    send(client_at(4), ConnectRequest{kProtocolVersion, kBuild, 4});
    poll();
    EXPECT_TRUE(packets_to(client_at(4)).empty());
    EXPECT_EQ(server->connect_budget_count(), 3u);

    now += 100ms;  // full again: forgotten
    // Polling alone does the forgetting; no datagram has to arrive. Each budget was one short, and
    // at five tokens a second that takes 200 ms to refill.
    poll();
    EXPECT_EQ(server->connect_budget_count(), 0u);
    send(client_at(4), ConnectRequest{kProtocolVersion, kBuild, 4});
    poll();
    EXPECT_EQ(packets_to(client_at(4)).size(), 1u);
    EXPECT_EQ(server->connect_budget_count(), 1u);
}

TEST_F(NetServerTest, AcceptsCookiesOfTheCurrentAndPreviousWindowOnly) {
    struct Case {
        const char* name;
        NetTime at;
        std::uint64_t window;
        std::uint16_t cookie_port;  // the port the cookie was made for
        bool accepted;
    };
    // The value that 0 - 1 wraps to in 64 bits. During window 0 there is no previous window, and a
    // cookie made for the wrapped number must not pass as one.
    const std::uint64_t kNoWindow = std::numeric_limits<std::uint64_t>::max();
    // The window is the time in seconds divided by 10, so 25 s lies in window 2, where cookies of
    // windows 2 and 1 pass and those of 0 and 3 do not. The responses are sent from port 5000, so
    // a cookie made for 5001 fails as well.
    const Case kCases[] = {
        {"current window", 25s, 2, 5000, true},
        {"previous window", 25s, 1, 5000, true},
        {"two windows back", 25s, 0, 5000, false},
        {"next window", 25s, 3, 5000, false},
        {"another port's cookie", 25s, 2, 5001, false},
        {"first window", 5s, 0, 5000, true},
        {"before the first window", 5s, kNoWindow, 5000, false},
    };
    std::uint8_t host = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        now = c.at;
        const SocketAddress from = client_at(host++);
        const std::uint64_t nonce = 0x1000 + host;
        ChallengeResponse r = response(from, nonce);
        // Only the port and the window differ from case to case; from.ip[3] is the host byte, so
        // the address stays the sender's.
        r.server_cookie =
            server->connect_cookie(client_at(from.ip[3], c.cookie_port), nonce, c.window);
        send(from, r);
        poll();
        const auto got = events();
        // A wrong cookie is met with silence: no Reject, and no event for the session layer.
        if (!c.accepted) {
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(packets_to(from).empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        const auto* request = std::get_if<Event::ConnectionRequest>(&got[0].detail);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->payload, r.payload);
        EXPECT_EQ(request->address, from);
        EXPECT_EQ(request->server_cookie, r.server_cookie);
        EXPECT_EQ(request->client_nonce, nonce);
        EXPECT_EQ(request->password_proof, r.password_proof);
        // The event carries a copy of the handshake's data, while the handshake itself waits on
        // the server under its id. Taking it removes it, so it does not count in later cases.
        const auto pending = server->take_pending(request->pending_id);
        ASSERT_TRUE(pending.has_value());
        EXPECT_EQ(pending->address, from);
        EXPECT_EQ(pending->server_cookie, r.server_cookie);
    }
}

TEST_F(NetServerTest, RepeatedChallengeResponseGetsTheSameAnswer) {
    const SocketAddress a = client_at(1);
    const ChallengeResponse ra = response(a, 11);
    send(a, ra);
    poll();
    const auto first = events();
    ASSERT_EQ(first.size(), 1u);
    const auto pending = std::get<Event::ConnectionRequest>(first[0].detail).pending_id;

    // Undecided: no answer and no second request.
    send(a, ra);
    poll();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(packets_to(a).empty());
    EXPECT_EQ(server->pending_count(), 1u);

    // Accepting uses up the waiting handshake and sends the Accept at once, without a poll.
    ASSERT_TRUE(server->accept_pending(pending, now).has_value());
    const auto accepted = packets_to(a);
    ASSERT_EQ(accepted.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Accept>(accepted[0]));
    EXPECT_NE(std::get<Accept>(accepted[0]).token, 0u);
    events();

    // The repeat must bring back the very same Accept, token included, and open no second
    // connection. This is what a client sees when the first Accept was lost and it sends its
    // response again.
    now += 2s;
    send(a, ra);
    poll();
    EXPECT_EQ(packets_to(a), accepted);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(server->connection_count(), 1u);

    // A refusal is remembered in the same way.
    const SocketAddress b = client_at(2);
    // Built at the same time as the one sent by request below, so both carry the same cookie and
    // the server sees a repeat.
    const ChallengeResponse rb = response(b, 22);
    const auto pending_b = request(b, 22);
    ASSERT_TRUE(pending_b.has_value());
    // Taking the handshake out hands the decision to the caller, so a second take finds nothing.
    // send_reject needs the taken value to know whom to answer and what to remember.
    const auto handshake = server->take_pending(*pending_b);
    ASSERT_TRUE(handshake.has_value());
    EXPECT_FALSE(server->take_pending(*pending_b).has_value());
    server->send_reject(*handshake, "CHR_PASSWORD", now);
    const std::vector<GamePacket> refusal{Reject{22, "CHR_PASSWORD"}};
    EXPECT_EQ(packets_to(b), refusal);
    send(b, rb);
    poll();
    EXPECT_EQ(packets_to(b), refusal);
    EXPECT_TRUE(events().empty());
}

TEST_F(NetServerTest, BoundsWaitingHandshakesPerIpAndInTotal) {
    // Four from one IP address on four ports wait; the fifth is dropped.
    for (std::uint16_t port = 5000; port < 5004; ++port) {
        // The port doubles as the nonce, so the handshakes of one IP address differ in both.
        EXPECT_TRUE(request(client_at(0, port), port).has_value());
    }
    // Dropped without an answer, so the client may simply try again later.
    EXPECT_FALSE(request(client_at(0, 5004), 5004).has_value());
    EXPECT_TRUE(packets_to(client_at(0, 5004)).empty());

    // Fifteen more addresses fill the 64 places; the next is dropped.
    for (std::uint8_t host = 1; host < 16; ++host) {
        for (std::uint16_t port = 5000; port < 5004; ++port) {
            ASSERT_TRUE(request(client_at(host, port), port).has_value());
        }
    }
    EXPECT_EQ(server->pending_count(), 64u);
    // This address has nothing waiting, so only the total of 16 x 4 = 64 can stop it.
    EXPECT_FALSE(request(client_at(16), 1).has_value());

    // Undecided handshakes lapse after five seconds and make room again.
    now += 5s;
    // At exactly five seconds the handshakes still hold their places; the next millisecond ends
    // them all. No event is raised for a lapse, and the address refused at the start gets in
    // afterwards.
    poll();
    EXPECT_EQ(server->pending_count(), 64u);
    now += 1ms;
    poll();
    EXPECT_EQ(server->pending_count(), 0u);
    EXPECT_TRUE(request(client_at(0, 5004), 5004).has_value());
}

TEST_F(NetServerTest, AcceptingAgainFromAnAddressReplacesItsConnection) {
    const SocketAddress a = client_at(1);
    // The second request uses another nonce. With the first one it would count as a repeat and get
    // the old Accept again.
    const Client old = connect(a, 1);
    const auto pending = request(a, 2);
    ASSERT_TRUE(pending.has_value());
    const auto id = server->accept_pending(*pending, now);
    ASSERT_TRUE(id.has_value());
    EXPECT_NE(*id, old.id);

    // The old connection's end is reported before the new one's start, so the session layer never
    // holds two clients for one address.
    const std::vector<Event> expected{
        {Event::Disconnected{old.id, DisconnectReason{DisconnectReason::Replaced{}}}},
        {Event::Connected{*id, a}},
    };
    EXPECT_EQ(events(), expected);
    // The close notices carry the old token and come ahead of the Accept.
    const auto sent = packets_to(a);
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const auto* close = std::get_if<Close>(&sent[i]);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->reason, "replaced");
        EXPECT_EQ(close->header.token, old.token);
    }
    ASSERT_TRUE(std::holds_alternative<Accept>(sent[3]));
    EXPECT_EQ(std::get<Accept>(sent[3]).client_nonce, 2u);
    EXPECT_EQ(server->connection_ids(), std::vector<std::uint32_t>{*id});
}

TEST_F(NetServerTest, RefusesClientsBeyondTheLimitAndRepeatsTheRefusal) {
    // This client asks while there is still room and is decided on only after the server has
    // filled up, so the limit has to hold at the moment of accepting as well as at the request.
    const SocketAddress waiting = client_at(200);
    const ChallengeResponse waiting_response = response(waiting, 9);
    const auto waiting_id = request(waiting, 9);
    ASSERT_TRUE(waiting_id.has_value());
    for (std::uint8_t host = 0; host < 64; ++host) {
        connect(client_at(host), host);
    }
    ASSERT_EQ(server->connection_count(), 64u);

    const std::vector<GamePacket> full{Reject{9, "CR_SERVERFULL"}};
    // No id comes back, yet the client is not left waiting: accept_pending itself sends the
    // Reject.
    EXPECT_FALSE(server->accept_pending(*waiting_id, now).has_value());
    EXPECT_EQ(packets_to(waiting), full);

    // With the server full already, the refusal is sent straight from the poll. Neither an event
    // nor a waiting handshake is made.
    const SocketAddress late = client_at(201);
    const ChallengeResponse late_response = response(late, 9);
    send(late, late_response);
    poll();
    EXPECT_EQ(packets_to(late), full);
    EXPECT_EQ(server->pending_count(), 0u);

    // Nine seconds also stay below the 10 s time-out of the 64 silent clients. Past it they would
    // leave, raise events and make room.
    now += 9s;  // the cookies stay valid for at most 20 s
    send(waiting, waiting_response);
    send(late, late_response);
    poll();
    EXPECT_EQ(packets_to(waiting), full);
    EXPECT_EQ(packets_to(late), full);
    EXPECT_TRUE(events().empty());
}

TEST_F(NetServerTest, AnswersInfoQueriesWithAtMost371BytesOfTheRecord) {
    const SocketAddress browser = client_at(50);
    // Until a record has been set there is nothing to tell, and queries are ignored.
    send(browser, InfoQuery{kProtocolVersion, 77});
    poll();
    EXPECT_TRUE(packets_to(browser).empty());

    const Bytes record = test::counting_bytes(500);
    server->set_info_record(record);
    // The reply repeats the query's nonce but carries the server's own protocol version and not
    // the 10 asked with.
    send(browser, InfoQuery{10, 78});  // any version is answered
    poll();
    const std::vector<GamePacket> expected{
        InfoReply{kProtocolVersion, 78, Bytes(record.begin(), record.begin() + 371)}};
    EXPECT_EQ(packets_to(browser), expected);

    // A datagram past 1200 bytes is refused whole, not cut to a valid query.
    Bytes oversize = encode_game_packet(InfoQuery{kProtocolVersion, 79});
    // The first bytes are still a valid query; only the length, one byte past kMaxDatagram, makes
    // it unacceptable.
    oversize.resize(kMaxDatagram + 1, 0);
    send_bytes(browser, oversize);
    poll();
    EXPECT_TRUE(packets_to(browser).empty());
}

TEST_F(NetServerTest, LimitsDatagramsPerSourceAddress) {
    server->set_info_record(Bytes{1, 2, 3});
    const SocketAddress busy = client_at(1);
    const SocketAddress other = client_at(2);
    // One more than the 64 datagrams a source may send at once. The other address is served from
    // its own budget although its query stands behind all of these.
    for (int i = 0; i < 65; ++i) {
        send(busy, InfoQuery{kProtocolVersion, 1});
    }
    send(other, InfoQuery{kProtocolVersion, 2});
    poll();
    EXPECT_EQ(packets_to(busy).size(), 64u);
    EXPECT_EQ(packets_to(other).size(), 1u);

    now += 15625us;  // 1/64 s: one token back
    send(busy, InfoQuery{kProtocolVersion, 3});
    // Only one token came back, so of these two queries the first alone is answered.
    send(busy, InfoQuery{kProtocolVersion, 4});
    poll();
    EXPECT_EQ(packets_to(busy).size(), 1u);
}

// An address's datagram budget and its connection are kept apart: the
// budget of an idle address is forgotten while its client stays, and it
// outlives the client that leaves.
TEST_F(NetServerTest, ASourceBudgetIsForgottenApartFromItsConnection) {
    server->set_info_record(Bytes{1, 2, 3});
    Client c = connect(client_at(1), 1);
    // Polling at this point drops the idle budget. That the message sent next is delivered shows
    // that the connection did not go with it.
    now += 6s;  // past the budget's 5 idle seconds, within the 10 s time-out
    poll();
    DataPayload payload;
    payload.unreliable.push_back({4});
    send_data(c, payload);
    poll();
    const std::vector<Event> delivered{{Event::Message{c.id, 2, {4}}}};
    EXPECT_EQ(events(), delivered);

    // A fresh budget of 64 paid for the datagram and pays for the Close; the
    // queries after it share the 62 left.
    send(c.address, Close{DataHeader{c.token, c.sequence++, 0, 0}, "bye"});
    for (int i = 0; i < 63; ++i) {
        send(c.address, InfoQuery{kProtocolVersion, 1});
    }
    poll();
    // Had the budget gone with the connection, a new one of 64 would have answered all 63 queries;
    // 62 answers show that the old one was still in use.
    EXPECT_EQ(server->connection_count(), 0u);
    EXPECT_EQ(packets_to(c.address).size(), 62u);
}

TEST_F(NetServerTest, DeliversMessagesInChannelOrderAndDropsWrongTokens) {
    Client c = connect(client_at(1), 1);
    DataPayload payload;
    // One payload carries all three kinds: chunks arrive on channel 0, messages on channel 1 and
    // unreliable ones on channel 2. The events come in that order.
    payload.chunks.push_back({0, true, {1, 2}});
    payload.messages.push_back({0, {7}});
    payload.unreliable.push_back({8, 9});
    send_data(c, payload);
    poll();
    const std::vector<Event> expected{
        {Event::Message{c.id, 0, {1, 2}}},
        {Event::Message{c.id, 1, {7}}},
        {Event::Message{c.id, 2, {8, 9}}},
    };
    EXPECT_EQ(events(), expected);

    // A wrong token from the client's address is counted, not delivered; the
    // right token from another address is neither.
    DataPayload more;
    more.unreliable.push_back({5});
    // Flipping the lowest bit gives a token that is certain to be wrong. It counts as an invalid
    // datagram because its source address leads to a connection.
    send(c.address, Data{DataHeader{c.token ^ 1, c.sequence++, 0, 0}, encode_data_payload(more)});
    send(client_at(2), Data{DataHeader{c.token, c.sequence++, 0, 0}, encode_data_payload(more)});
    poll();
    EXPECT_TRUE(events().empty());
    ASSERT_NE(server->connection(c.id), nullptr);
    // Still 1: the datagram from the other address was not held against the owner of the token it
    // carried.
    EXPECT_EQ(server->connection(c.id)->stats(now).invalid_datagrams, 1u);
}

TEST_F(NetServerTest, ClientsLeaveByCloseTimeoutOrProtocolError) {
    // A Close with the right token ends the connection without an answer.
    Client closing = connect(client_at(1), 1);
    // The reason given by the client reaches the session layer unchanged in ClosedByPeer.
    send(closing.address, Close{DataHeader{closing.token, closing.sequence++, 0, 0}, "bye"});
    poll();
    const std::vector<Event> closed{
        {Event::Disconnected{closing.id, DisconnectReason{DisconnectReason::ClosedByPeer{"bye"}}}}};
    EXPECT_EQ(events(), closed);
    EXPECT_TRUE(packets_to(closing.address).empty());

    // A reliable chunk past its limit is a protocol error with its text.
    Client bad = connect(client_at(2), 2);
    DataPayload payload;
    // A single chunk of 385 bytes is enough to end the connection. The same text goes into the
    // event and into the close notices.
    payload.chunks.push_back({0, true, Bytes(385, 1)});
    send_data(bad, payload);
    poll();
    const std::vector<Event> broken{
        {Event::Disconnected{bad.id, protocol_error("reliable chunk too large")}}};
    EXPECT_EQ(events(), broken);
    expect_close_notices(bad.address, "reliable chunk too large");
    EXPECT_EQ(server->connection_count(), 0u);
}

TEST_F(NetServerTest, ClientsTimingOutInOnePollLeaveInAscendingIdOrder) {
    // Higher addresses first, so that no address order can pass for id order.
    Client first = connect(client_at(9), 1);
    Client kept = connect(client_at(5), 2);
    Client second = connect(client_at(1), 3);
    ASSERT_LT(first.id, second.id);

    // Half of the 10 s time-out. The kept client sends here, which starts its time again; the
    // other two stay silent.
    now += 5s;
    send(kept.address, AckOnly{DataHeader{kept.token, kept.sequence++, 0, 0}});
    poll();
    // The result is dropped on purpose: this clears whatever the server sent the kept client so
    // far.
    packets_to(kept.address);
    // The two silent clients are now at 10.001 s, just past the limit, and the kept one at 5.001
    // s.
    now += 5s + 1ms;
    poll();
    const std::vector<Event> expected{
        {Event::Disconnected{first.id, DisconnectReason{DisconnectReason::Timeout{}}}},
        {Event::Disconnected{second.id, DisconnectReason{DisconnectReason::Timeout{}}}},
    };
    EXPECT_EQ(events(), expected);
    for (const Client* gone : {&first, &second}) {
        expect_close_notices(gone->address, "timeout");
    }
    EXPECT_EQ(server->connection_ids(), std::vector<std::uint32_t>{kept.id});
}

TEST_F(NetServerTest, DropsAClientAfterMoreThan100MalformedDatagramsInOneSecond) {
    struct Case {
        const char* name;
        NetDuration last_at;  // when the 101st arrives, after the first
        bool dropped;
    };
    // Both cases send the same 100 datagrams and differ only in when the next one arrives. The
    // window runs from the first malformed datagram, so one arriving a full second after it starts
    // a new count.
    const Case kCases[] = {
        {"within the window", 600ms, true},
        {"in a new window", 1s, false},
    };
    std::uint8_t host = 1;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Client client = connect(client_at(host), host);
        ++host;
        now += 1s;  // the source's datagram bucket is full again
        const NetTime start = now;
        // Four kinds of malformed datagram: an unknown kind, one past 1200
        // bytes, Data cut inside its header, and Data whose payload does not
        // decode.
        auto send_malformed = [&](int i) {
            // Equal shares of the four kinds, 25 each among the first 100. The connection is found
            // by the source address, since an unknown kind or a cut header gives no token to go
            // by.
            switch (i % 4) {
                case 0:
                    send_bytes(client.address, Bytes{12, 0, 0});
                    break;
                case 1:
                    send_bytes(client.address, Bytes(kMaxDatagram + 1, 5));
                    break;
                case 2:
                    send_bytes(client.address, Bytes{5, 1, 2, 3, 4, 5});
                    break;
                default:
                    send(client.address,
                         Data{DataHeader{client.token, client.sequence++, 0, 0}, Bytes{}});
            }
        };
        // Paced under the 64 per second that reach the counter at all.
        const std::pair<NetDuration, int> kBursts[] = {{0ms, 64}, {300ms, 19}, {600ms, 17}};
        // The bucket holds 64 and regains 64 a second, 19.2 in 300 ms. So 64 are let in at once,
        // 19 at 300 ms, and at 600 ms up to 19, of which 17 are used. That leaves room for the
        // 101st at the same moment. Larger bursts would be stopped by the source budget and never
        // be counted.
        int sent = 0;
        for (const auto& [offset, count] : kBursts) {
            now = start + offset;
            for (int i = 0; i < count; ++i) {
                send_malformed(sent++);
            }
            poll();
        }
        ASSERT_EQ(sent, 100);
        EXPECT_TRUE(events().empty());
        ASSERT_NE(server->connection(client.id), nullptr);
        // Exactly 100 is still tolerated, and each of them was counted.
        EXPECT_EQ(server->connection(client.id)->stats(now).invalid_datagrams, 100u);

        now = start + c.last_at;
        send_malformed(sent++);
        poll();
        if (c.dropped) {
            const std::vector<Event> expected{
                {Event::Disconnected{client.id, protocol_error("too many malformed packets")}}};
            EXPECT_EQ(events(), expected);
            expect_close_notices(client.address, "too many malformed packets");
        } else {
            EXPECT_TRUE(events().empty());
            ASSERT_NE(server->connection(client.id), nullptr);
            // The statistic is a running total and goes on to 101. Only the count that decides
            // about dropping begins again with a new window.
            EXPECT_EQ(server->connection(client.id)->stats(now).invalid_datagrams, 101u);
        }
    }
}

TEST_F(NetServerTest, SendMessageReportsQueueResultsAndDropsOnOverflow) {
    Client c = connect(client_at(1), 1);
    // What queueing did, or nothing when the server knows no such connection.
    auto queued = [&](std::uint32_t id, std::uint8_t channel,
                      const Bytes& bytes) -> std::optional<QueueResult> {
        // The call has two layers of result: an error when the id is unknown, and otherwise what
        // the queue did. The error becomes nullopt so that both can be compared in one expression.
        const auto sent = server->send_message(id, channel, bytes, now);
        return sent.ok() ? std::optional<QueueResult>(*sent) : std::nullopt;
    };
    const auto unknown = server->send_message(c.id + 100, 1, Bytes{1}, now);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "no connection " + std::to_string(c.id + 100));
    // A message that is too large is refused alone. The connection stays, as the next call shows
    // by queueing on it.
    EXPECT_EQ(queued(c.id, 1, Bytes(kMaxSmallMessage + 1, 1)), QueueResult::TooLarge);
    EXPECT_EQ(queued(c.id, 2, Bytes{4, 5}), QueueResult::Queued);

    // Queued messages leave only when flushed. The datagram carries the connection's token and, as
    // its unreliable part, just the one message queued on channel 2.
    server->flush_all(now);
    const auto sent = packets_to(c.address);
    ASSERT_EQ(sent.size(), 1u);
    const auto* data = std::get_if<Data>(&sent[0]);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->header.token, c.token);
    const auto payload = decode_data_payload(data->payload);
    ASSERT_TRUE(payload.ok());
    EXPECT_EQ(payload->unreliable, std::vector<Bytes>{Bytes({4, 5})});

    std::optional<QueueResult> result = QueueResult::Queued;
    // The loop ends at the first result that is not Queued. Four tries have to be enough, so the
    // reliable queue may hold three messages of the largest size at most.
    for (int i = 0; i < 4 && result == QueueResult::Queued; ++i) {
        result = queued(c.id, 0, Bytes(kMaxReliableMessage, 3));
    }
    EXPECT_EQ(result, QueueResult::Full);
    const std::vector<Event> expected{
        {Event::Disconnected{c.id, DisconnectReason{DisconnectReason::Overflow{}}}}};
    EXPECT_EQ(events(), expected);
    expect_close_notices(c.address, "overflow");
    // A full reliable queue has ended the connection inside send_message, so its id is now
    // unknown.
    EXPECT_EQ(queued(c.id, 2, Bytes{1}), std::nullopt);

    // Disconnecting twice tells the client once.
    Client d = connect(client_at(2), 2);
    const DisconnectReason shut{DisconnectReason::Closed{"Server shut down"}};
    // The first call sends the notices and raises the event at once. The second finds no such
    // connection and does nothing, so there are three notices and one event, not six and two.
    server->disconnect(d.id, shut, now);
    server->disconnect(d.id, shut, now);
    EXPECT_EQ(packets_to(d.address).size(), 3u);
    const std::vector<Event> expected_shut{{Event::Disconnected{d.id, shut}}};
    EXPECT_EQ(events(), expected_shut);
}

TEST_F(NetServerTest, RegistersWithAMasterAndFallsBackWhenNoLongerAcknowledged) {
    server->set_master_servers({kMaster}, 77, now);
    ASSERT_EQ(server->master_registrations().size(), 1u);
    const std::uint64_t nonce = server->master_registrations()[0].nonce;
    // The heartbeat expected from this server. Only the cookie changes in this test: 0 until the
    // master has sent a challenge, and then the challenge's value.
    auto heartbeat = [&](std::uint64_t cookie) {
        return std::vector<MasterMessage>{Heartbeat{kMasterVersion, nonce, cookie, 77, false}};
    };

    poll();
    EXPECT_EQ(master_messages_to(kMaster), heartbeat(0));
    // One second is too early for a repeat; an unanswered heartbeat is sent again after two, as
    // the last two times in the list below show.
    now += 1s;
    poll();
    EXPECT_TRUE(master_messages_to(kMaster).empty());

    // Only the master's own address with the right echo counts.
    SocketAddress impostor = kMaster;
    impostor.port += 1;
    // Same IP address with another port, then the right address with another nonce: both must
    // match before the cookie is taken over.
    send_master(impostor, MasterChallenge{nonce, 5});
    send_master(kMaster, MasterChallenge{nonce + 1, 6});
    poll();
    EXPECT_TRUE(master_messages_to(kMaster).empty());
    // A valid challenge is answered at once, without waiting for the next heartbeat to fall due.
    send_master(kMaster, MasterChallenge{nonce, 99});
    poll();
    EXPECT_EQ(master_messages_to(kMaster), heartbeat(99));

    const SocketAddress seen_as = SocketAddress::v4(198, 51, 100, 7, 28000);
    send_master(impostor, Registered{nonce, seen_as});
    poll();
    EXPECT_FALSE(server->master_registrations()[0].registered);
    send_master(kMaster, Registered{nonce, seen_as});
    poll();
    // The 20 s steps and the 70 s limit below are both counted from this moment.
    const NetTime acknowledged = now;
    ASSERT_TRUE(server->master_registrations()[0].registered);
    EXPECT_EQ(server->master_registrations()[0].public_address, seen_as);

    // Registered: every 20 s; 70 s without Registered: challenged again.
    std::vector<int> sent_at;
    // Polls once a second and never acknowledges again. At 70 s the registration still holds; 71
    // is the first poll past it, so the server starts over there with cookie 0 and repeats two
    // seconds later, at 73.
    for (int s = 1; s <= 73; ++s) {
        now = acknowledged + std::chrono::seconds(s);
        poll();
        const auto sent = master_messages_to(kMaster);
        if (!sent.empty()) {
            sent_at.push_back(s);
            EXPECT_EQ(sent, heartbeat(s <= 70 ? 99 : 0)) << s;
        }
    }
    EXPECT_EQ(sent_at, (std::vector<int>{20, 40, 60, 71, 73}));
    EXPECT_FALSE(server->master_registrations()[0].registered);
}

TEST_F(NetServerTest, RemovedMastersGetAClosingHeartbeatOnlyWhenRegistered) {
    const SocketAddress other = SocketAddress::v4(10, 9, 9, 8, 28100);
    server->set_master_servers({kMaster, other}, 1, now);
    const std::uint64_t nonce = server->master_registrations()[0].nonce;
    // The master may acknowledge without a challenge first. No cookie was ever received, which is
    // why the closing heartbeat below carries 0.
    send_master(kMaster, Registered{nonce, kServerAddress});
    poll();
    // Clears the first heartbeats, sent by the poll above, so that later checks see only what the
    // calls to set_master_servers cause.
    master_messages_to(kMaster);
    master_messages_to(other);

    // Setting the same masters again keeps their state and takes the new
    // instance id.
    server->set_master_servers({other, kMaster}, 2, now);
    ASSERT_EQ(server->master_registrations().size(), 2u);
    // The list was given in the other order, but the registrations keep their old one, so index 0
    // is still the same master with its nonce.
    EXPECT_EQ(server->master_registrations()[0].master, kMaster);
    EXPECT_TRUE(server->master_registrations()[0].registered);
    EXPECT_EQ(server->master_registrations()[0].nonce, nonce);
    EXPECT_TRUE(master_messages_to(kMaster).empty());

    // Leaving the list out removes both masters. The farewell is sent from this call, with no poll
    // needed, and only to the master that had acknowledged the server.
    server->set_master_servers({}, 2, now);
    EXPECT_TRUE(server->master_registrations().empty());
    const std::vector<MasterMessage> closing{Heartbeat{kMasterVersion, nonce, 0, 2, true}};
    EXPECT_EQ(master_messages_to(kMaster), closing);
    EXPECT_TRUE(master_messages_to(other).empty());
}

TEST_F(NetServerTest, IntroducedClientsGetThreePunchesWithinTheIntroductionRate) {
    server->set_master_servers({kMaster}, 1, now);
    const SocketAddress joining = SocketAddress::v4(203, 0, 113, 5, 6000);

    // An introduction counts only when it comes from the address of a master in the list. This one
    // is ignored and does not use up the rate either.
    send_master(client_at(1), Introduce{joining});
    poll();
    EXPECT_TRUE(master_messages_to(joining).empty());

    // No Registered has arrived yet: being in the list is enough for a master to introduce
    // clients.
    send_master(kMaster, Introduce{joining});
    poll();
    const auto punches = master_messages_to(joining);
    ASSERT_EQ(punches.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<Punch>(punches[0]));
    EXPECT_EQ(punches[1], punches[0]);
    EXPECT_EQ(punches[2], punches[0]);

    // Twenty at once, then one per 50 ms.
    for (int i = 0; i < 20; ++i) {
        // The introduction above has spent one of the twenty, so 19 of these are handled: 19 x 3 =
        // 57 punches, and 20 introductions counted in all.
        send_master(kMaster, Introduce{joining});
    }
    poll();
    EXPECT_EQ(master_messages_to(joining).size(), 57u);
    EXPECT_EQ(server->master_registrations()[0].introductions_handled, 20u);
    now += 50ms;
    send_master(kMaster, Introduce{joining});
    send_master(kMaster, Introduce{joining});
    // 50 ms give back one introduction, so the second of the pair is dropped and the counter moves
    // on by one only.
    poll();
    EXPECT_EQ(master_messages_to(joining).size(), 3u);
    EXPECT_EQ(server->master_registrations()[0].introductions_handled, 21u);
}

}  // namespace
}  // namespace kr::net
