/*
 * Drives a NetClient through handshake, live connection and ending, on a clock that is only the
 * time values the tests pass to connect, poll, disconnect and stats. A typical test calls connect,
 * injects an answer as the server, polls so that the client takes it in, then checks the client's
 * state, its events and the datagrams in the server's inbox. Reading events or an inbox also
 * empties it, so tests drain between steps to tie what they find to the step just made. Exact
 * limits are pinned by polling on both sides of them, such as 259 ms and 260 ms.
 */
#include "net/client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/master_message.h"
#include "net/packet.h"
#include "support/memory_network.h"

namespace kr::net {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kBuild = 0x0123'4567'89ab'cdefull;
// Every client that make_client builds gets this same seed. No test writes a nonce down as a
// constant; they ask client_nonce() after connect.
constexpr std::uint64_t kSeed = 42;
constexpr std::uint32_t kToken = 0xbeef'0001u;
constexpr std::uint64_t kCookie = 0xc00c'1e00'0000'0001ull;

// Gives an event that is not a disconnect a marker reason instead of dereferencing null. No test
// expects that text, so a wrong event type shows up as a plain mismatch with readable content.
DisconnectReason reason_of(const ClientEvent& event) {
    const auto* d = std::get_if<ClientEvent::Disconnected>(&event.detail);
    return d ? d->reason : DisconnectReason{DisconnectReason::Closed{"<not a disconnect>"}};
}

// The client on an in-memory network; the test plays the server by hand,
// reading what the client sent from the server address's inbox and injecting
// answers from it.
class NetClientTest : public ::testing::Test {
public:
    // Members are initialized in declaration order, and the transports and make_client below use
    // net and the addresses, so these must stay above server, master and client.
    std::shared_ptr<test::MemoryNetwork> net = std::make_shared<test::MemoryNetwork>();
    const SocketAddress client_address = SocketAddress::v4(10, 0, 0, 2, 5000);
    const SocketAddress server_address = SocketAddress::v4(10, 0, 0, 1, 28000);
    const SocketAddress master_address = SocketAddress::v4(10, 0, 0, 9, 28100);
    test::MemoryTransport server{net, server_address};
    test::MemoryTransport master{net, master_address};
    // Tests that loop over cases assign a fresh client here. The new client and its transport are
    // built before the assignment destroys the old pair, so for a moment two transports exist for
    // client_address.
    std::unique_ptr<NetClient> client = make_client(0);
    const Bytes payload = {3, 4, 'n', 'a', 'm', 'e'};

    // A digest of 0 stands for no password, and the proof sent is then 0. The constant matters
    // only to the proof test; the other callers keep the default.
    std::unique_ptr<NetClient> make_client(std::uint64_t digest,
                                           std::uint64_t constant = kDefaultProofConstant) {
        NetClientConfig config;
        config.proof_constant = constant;
        return std::make_unique<NetClient>(
            std::make_unique<test::MemoryTransport>(net, client_address), kBuild, digest, kSeed,
            config);
    }

    // Everything the client has sent to one of our addresses since the last call.
    std::vector<Bytes> drain(test::MemoryTransport& at) {
        // The loop ends when recv_from returns nothing, not when a datagram has size 0, so an
        // empty datagram is kept as an empty entry. The buffer is reused, hence the copy of just
        // the r->size bytes received.
        std::vector<Bytes> out;
        std::vector<std::uint8_t> buffer(2000);
        while (auto r = at.recv_from(buffer)) {
            out.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r->size));
        }
        return out;
    }
    // Empties the server's inbox as a side effect, which is why tests also call it and drop the
    // result. Undecodable bytes fail the test but do not stop it, and that datagram is left out of
    // the list.
    std::vector<GamePacket> to_server() {
        std::vector<GamePacket> out;
        for (const Bytes& bytes : drain(server)) {
            auto decoded = decode_game_packet(bytes);
            EXPECT_TRUE(decoded.ok());
            if (decoded.ok()) {
                out.push_back(decoded.value());
            }
        }
        return out;
    }
    // Only puts the datagram on the network. The client reacts at its next poll, and the time
    // given to that poll, not the moment of this call, is the arrival time.
    void answer(const GamePacket& packet) { send_raw(encode_game_packet(packet)); }
    void send_raw(Bytes bytes) { send_raw(std::move(bytes), server_address); }
    void send_raw(Bytes bytes, const SocketAddress& from) {
        net->inject(from, client_address, std::move(bytes));
    }
    // The two zeros are the acknowledgement and its bits, so the datagram acknowledges nothing the
    // client sent. A test that sends several to one connection must pass a new sequence each time,
    // or the later ones count as duplicates.
    Data data_with(const DataPayload& p, std::uint32_t token = kToken, std::uint16_t sequence = 1) {
        return Data{{token, sequence, 0, 0}, encode_data_payload(p)};
    }

    // connect at 0, Challenge answered at 10 ms, Accept at 50 ms.
    void connect_fully() {
        ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
        answer(Challenge{client->client_nonce(), kCookie});
        client->poll(10ms);
        answer(Accept{client->client_nonce(), kToken});
        client->poll(50ms);
        ASSERT_EQ(client->state(), ClientState::Connected);
        // Drops the handshake datagrams and the Connected event, so that a caller's first drain or
        // take_events shows only what happened after 50 ms.
        to_server();
        client->take_events();
    }
};

TEST_F(NetClientTest, ConnectRefusesOversizePayloadAndOtherwiseSendsRequestAtOnce) {
    // The size is checked in connect although the payload first travels in the ChallengeResponse.
    // 901 bytes is one past the limit and must leave no trace: the state stays Idle and nothing is
    // sent.
    const Status refused = client->connect(server_address, Bytes(901, 0), 0ms);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "connect payload over 900 bytes");
    EXPECT_EQ(client->state(), ClientState::Idle);
    EXPECT_TRUE(to_server().empty());

    ASSERT_TRUE(client->connect(server_address, Bytes(900, 7), 0ms).ok());
    EXPECT_EQ(client->state(), ClientState::Requesting);
    const auto sent = to_server();
    ASSERT_EQ(sent.size(), 1u);
    // The request carries version, build and nonce but not the payload, which the client holds
    // back until the server has answered with a Challenge.
    EXPECT_EQ(sent[0],
              GamePacket(ConnectRequest{kProtocolVersion, kBuild, client->client_nonce()}));

    // Every attempt draws a fresh nonce, so answers to an old one are ignored.
    const std::uint64_t first = client->client_nonce();
    // Called while the first attempt is still Requesting: a new connect replaces it without a
    // disconnect in between.
    ASSERT_TRUE(client->connect(server_address, payload, 1ms).ok());
    EXPECT_NE(client->client_nonce(), first);
}

TEST_F(NetClientTest, CompletesHandshakeAndDeliversMessages) {
    ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
    to_server();

    answer(Challenge{client->client_nonce(), kCookie});
    // One poll both takes in the Challenge and sends the response, so the response leaves at 10
    // ms.
    client->poll(10ms);
    EXPECT_EQ(client->state(), ClientState::Responding);
    auto sent = to_server();
    ASSERT_EQ(sent.size(), 1u);
    const auto* response = std::get_if<ChallengeResponse>(&sent[0]);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->protocol_version, kProtocolVersion);
    EXPECT_EQ(response->build, kBuild);
    EXPECT_EQ(response->client_nonce, client->client_nonce());
    EXPECT_EQ(response->server_cookie, kCookie);
    EXPECT_EQ(response->payload, payload);

    // The response left at 10 ms and this Accept is taken in at 50 ms, which gives the 40 ms round
    // trip checked below.
    answer(Accept{client->client_nonce(), kToken});
    client->poll(50ms);
    EXPECT_EQ(client->state(), ClientState::Connected);
    auto events = client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ClientEvent::Connected>(events[0].detail));
    ASSERT_NE(client->connection(), nullptr);
    EXPECT_EQ(client->connection()->token(), kToken);
    EXPECT_EQ(client->connection()->peer(), server_address);
    // The first RTT estimate is the time since the last handshake datagram.
    EXPECT_EQ(client->connection()->stats(50ms).rtt, 40ms);

    DataPayload p;
    // The two lists arrive on different channels: messages on channel 1 and unreliable on channel
    // 2. The events follow that order within the datagram, whatever order the fields are filled in
    // here.
    p.messages = {{0, {1, 2}}};
    p.unreliable = {{9, 9, 9}};
    answer(data_with(p));
    client->poll(60ms);
    events = client->take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (ClientEvent{ClientEvent::Message{1, {1, 2}}}));
    EXPECT_EQ(events[1], (ClientEvent{ClientEvent::Message{2, {9, 9, 9}}}));
}

TEST_F(NetClientTest, IgnoresAnswersThatDoNotBelongToTheAttempt) {
    struct Case {
        const char* name;
        bool responding;  // after a first Challenge, else still requesting
        // Takes the fixture as an argument because it runs after the loop has made a new client
        // and connected it. Reading client_nonce() inside the call therefore gives the current
        // attempt's nonce.
        std::function<void(NetClientTest&)> send;
    };
    const Case cases[] = {
        {"Accept before any Challenge", false,
         [](NetClientTest& t) {
             // The nonce is right, so only the state can make the client ignore it: an Accept
             // counts only after a Challenge.
             t.answer(Accept{t.client->client_nonce(), kToken});
         }},
        {"Challenge with another nonce", false,
         [](NetClientTest& t) {
             t.answer(Challenge{t.client->client_nonce() + 1, kCookie});
         }},
        {"Challenge from another port", false,
         [](NetClientTest& t) {
             // Nonce and cookie are right and the host is the server's. Only the port differs,
             // 28001 instead of 28000, so the whole source address must match.
             t.send_raw(encode_game_packet(Challenge{t.client->client_nonce(), kCookie}),
                        SocketAddress::v4(10, 0, 0, 1, 28001));
         }},
        {"Reject with another nonce", false,
         [](NetClientTest& t) {
             t.answer(Reject{t.client->client_nonce() ^ 1, "CR_SERVERFULL"});
         }},
        {"undecodable bytes", false,
         [](NetClientTest& t) {
             t.send_raw({200, 1, 2, 3});
         }},
        {"empty datagram", false, [](NetClientTest& t) { t.send_raw({}); }},
        {"master message", false,
         [](NetClientTest& t) { t.send_raw(encode_net_message(Punch{7})); }},
        {"duplicate Challenge while responding", true,
         [](NetClientTest& t) {
             // The changed cookie is what makes this case visible. Taking the second Challenge
             // would leave the state at Responding, but server_cookie() would then no longer equal
             // kCookie.
             t.answer(Challenge{t.client->client_nonce(), kCookie + 1});
         }},
        {"Accept with another nonce", true,
         [](NetClientTest& t) {
             t.answer(Accept{t.client->client_nonce() + 1, kToken});
         }},
        {"Data before any Accept", true,
         [](NetClientTest& t) {
             // A well-formed payload with one unreliable message. The client has been given no
             // token yet, so it has no connection to hand it to.
             t.answer(t.data_with({{}, {}, {{1}}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = make_client(0);
        ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
        if (c.responding) {
            answer(Challenge{client->client_nonce(), kCookie});
            client->poll(1ms);
        }
        // Removes the request, and the response if there was one, so that the last check of the
        // loop sees only what the stray datagram provoked.
        to_server();
        const ClientState before = client->state();

        c.send(*this);
        // At 2 ms no resend is near, since they come 250 ms after the last send. Anything sent by
        // this poll would be a reaction to the stray datagram.
        client->poll(2ms);
        EXPECT_EQ(client->state(), before);
        EXPECT_EQ(client->server_cookie(), c.responding ? kCookie : 0u);
        EXPECT_EQ(client->connection(), nullptr);
        EXPECT_TRUE(client->take_events().empty());
        // Nothing answered early: the next datagram waits for the resend pacing.
        EXPECT_TRUE(to_server().empty());
    }
}

TEST_F(NetClientTest, ResendsRequestEveryEighthPollAndGivesUpAfterFiveSeconds) {
    ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
    ASSERT_EQ(to_server().size(), 1u);
    std::vector<int> sending_polls;
    int timeout_poll = 0;
    // Bounded at 200 polls, 6.4 s, so a client that never gives up ends the loop with timeout_poll
    // still 0 and fails below.
    for (int i = 1; i <= 200 && timeout_poll == 0; ++i) {
        client->poll(i * 32ms);
        // Drained before the events are looked at, so a datagram sent by the very poll that times
        // out would be recorded as well and break the comparison with expected.
        for (const GamePacket& p : to_server()) {
            EXPECT_TRUE(std::holds_alternative<ConnectRequest>(p));
            sending_polls.push_back(i);
        }
        auto events = client->take_events();
        if (!events.empty()) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(reason_of(events[0]), DisconnectReason{DisconnectReason::ConnectTimeout{}});
            timeout_poll = i;
        }
    }
    std::vector<int> expected;
    // A resend is due 250 ms after the last send: 7 polls make 224 ms, 8 make 256 ms. The wait
    // runs from the actual send, so the steps stay at 8, 16, 24 up to 152. On a fixed 250 ms grid
    // the sixth resend, due at 1500 ms, would come at poll 47 instead of 48.
    for (int i = 8; i < 157; i += 8) {
        expected.push_back(i);
    }
    EXPECT_EQ(sending_polls, expected);
    EXPECT_EQ(timeout_poll, 157);  // 5.024 s; the poll at 4.992 s still waits
    EXPECT_EQ(client->state(), ClientState::Idle);
}

TEST_F(NetClientTest, ResendsResponseWhileWaitingAndTimesOutFromTheStart) {
    ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
    answer(Challenge{client->client_nonce(), kCookie});
    client->poll(10ms);
    to_server();

    // A lost Accept is recovered by repeating the same response.
    client->poll(259ms);
    // The response left at 10 ms, so 249 ms have passed here and 250 ms at the next poll. The
    // resend is due at exactly 250 ms.
    EXPECT_TRUE(to_server().empty());
    client->poll(260ms);
    auto sent = to_server();
    ASSERT_EQ(sent.size(), 1u);
    const auto* response = std::get_if<ChallengeResponse>(&sent[0]);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->server_cookie, kCookie);
    EXPECT_EQ(response->client_nonce, client->client_nonce());

    // The Challenge does not restart the five seconds.
    client->poll(5000ms);
    // Exactly five seconds is still in time; only more than that ends the attempt. Counted from
    // the Challenge at 10 ms, the limit would be 5010 ms and the poll at 5001 ms would find it
    // still Responding.
    EXPECT_EQ(client->state(), ClientState::Responding);
    // The poll at 5000 ms is long past the resend time. Clearing its datagram lets the check after
    // the next poll show that giving up sends nothing.
    to_server();
    client->poll(5001ms);
    EXPECT_EQ(client->state(), ClientState::Idle);
    EXPECT_TRUE(to_server().empty());
    const auto events = client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(reason_of(events[0]), DisconnectReason{DisconnectReason::ConnectTimeout{}});
}

TEST_F(NetClientTest, RejectEndsTheAttemptAtOnce) {
    for (const bool responding : {false, true}) {
        SCOPED_TRACE(responding ? "responding" : "requesting");
        client = make_client(0);
        ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
        if (responding) {
            answer(Challenge{client->client_nonce(), kCookie});
            client->poll(1ms);
        }
        to_server();
        answer(Reject{client->client_nonce(), "CR_SERVERFULL"});
        // 100 ms is earlier than any resend, so the inbox stays empty unless the Reject itself
        // makes the client send.
        client->poll(100ms);
        EXPECT_EQ(client->state(), ClientState::Idle);
        const auto events = client->take_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(reason_of(events[0]),
                  DisconnectReason{DisconnectReason::Rejected{"CR_SERVERFULL"}});
        // No notice goes back, and nothing more is resent.
        client->poll(1000ms);
        // Covers both polls, as nothing was drained since the Reject. At 1000 ms a live attempt
        // would have been due a resend, so an empty inbox shows that the attempt is really over.
        EXPECT_TRUE(to_server().empty());
        EXPECT_TRUE(client->take_events().empty());
    }
}

TEST_F(NetClientTest, AsksMastersForAnIntroductionAtMostOncePerSecond) {
    // An empty list (a server on a private address) sends nothing to anyone but the server.
    client->set_master_servers({});
    ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
    // 40 polls reach 1.28 s, past the one-second spacing of introduction requests, so a repeated
    // request would show up here as well as a first one.
    for (int i = 1; i <= 40; ++i) {
        client->poll(i * 32ms);
    }
    for (const auto& d : net->log) {
        EXPECT_EQ(d.to, server_address);
    }

    client = make_client(0);
    client->set_master_servers({master_address});
    ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
    // The first request goes out from connect itself, before any poll. It is entered in
    // intro_polls as poll 0.
    ASSERT_EQ(drain(master).size(), 1u);
    std::vector<int> intro_polls{0};
    for (int i = 1; i * 32 <= 2100; ++i) {
        client->poll(i * 32ms);
        for (const Bytes& bytes : drain(master)) {
            // Several datagrams to the master within one poll count as one entry, so the list
            // compares times of asking and not numbers of datagrams.
            if (intro_polls.back() != i) {
                intro_polls.push_back(i);
            }
            auto decoded = decode_master_message(bytes);
            ASSERT_TRUE(decoded.ok());
            EXPECT_EQ(decoded.value(),
                      MasterMessage(
                          IntroRequest{kMasterVersion, client->client_nonce(), server_address}));
        }
    }
    // Handshake steps fall every 256 ms; the ones at 1.024 s and 2.048 s are
    // the first a whole second after the previous request.
    EXPECT_EQ(intro_polls, (std::vector<int>{0, 32, 64}));

    // A new list counts as never asked.
    client->set_master_servers({master_address});
    // The last handshake step was at 2048 ms, so by 2356 ms another is due. Only 308 ms have
    // passed since the last request to the master, so without the new list this step would not ask
    // it.
    client->poll(2100ms + 256ms);
    EXPECT_EQ(drain(master).size(), 1u);
}

TEST_F(NetClientTest, MasterListLengthensTheConnectionTimeOut) {
    connect_fully();
    EXPECT_EQ(client->connection()->config().timeout, 10s);
    client->set_master_servers({master_address});
    // The new time-out reaches the connection that is already open as well as the client's own
    // configuration, checked next.
    EXPECT_EQ(client->connection()->config().timeout, 15s);
    EXPECT_EQ(client->config().connection.timeout, 15s);

    // The connection has heard nothing since it began at 50 ms. Surviving 14 s of silence shows
    // that the longer limit is really applied, as the former 10 s would have ended it.
    client->poll(50ms + 14s);
    EXPECT_EQ(client->state(), ClientState::Connected);
    client->poll(50ms + 15s + 1ms);
    EXPECT_EQ(client->state(), ClientState::Idle);
}

TEST_F(NetClientTest, IgnoresDataWithAnotherTokenWithoutCountingIt) {
    connect_fully();
    DataPayload p;
    p.unreliable = {{1, 2, 3}};
    answer(data_with(p, kToken + 1));
    // A Close with a foreign token must not end the connection, or a leftover from another
    // connection could cut off this one.
    answer(Close{{kToken + 1, 2, 0, 0}, "bye"});
    client->poll(60ms);
    EXPECT_TRUE(client->take_events().empty());
    EXPECT_EQ(client->state(), ClientState::Connected);
    auto stats = client->connection()->stats(60ms);
    EXPECT_EQ(stats.invalid_datagrams, 0u);
    // Datagrams with a foreign token are dropped before the connection sees them, so they appear
    // neither as received nor as invalid.
    EXPECT_EQ(stats.datagrams_received, 0u);

    // With our token, an unreadable payload is counted against the connection.
    answer(Data{{kToken, 3, 0, 0}, {0xff, 0xff, 0xff}});
    client->poll(70ms);
    EXPECT_TRUE(client->take_events().empty());
    EXPECT_EQ(client->connection()->stats(70ms).invalid_datagrams, 1u);
}

TEST_F(NetClientTest, AckOnlyFromTheServerKeepsTheConnectionAlive) {
    connect_fully();  // at 50 ms, silent after 10 s
    answer(AckOnly{{kToken, 1, 0, 0}});
    // The acknowledgement is taken in here, so the silence is counted from 9 s and the limit moves
    // from 10.05 s to 19 s.
    client->poll(9s);
    answer(AckOnly{{kToken + 1, 2, 0, 0}});  // not ours: no sign of life
    // Had the foreign datagram counted as a sign of life, the limit would move on to 20 s and the
    // client would still be connected at 19.001 s. The count of 1 below shows the same thing
    // directly.
    client->poll(10s);
    EXPECT_EQ(client->connection()->stats(10s).datagrams_received, 1u);
    client->poll(19s);
    EXPECT_EQ(client->state(), ClientState::Connected);
    EXPECT_TRUE(client->take_events().empty());
    client->poll(19s + 1ms);
    EXPECT_EQ(client->state(), ClientState::Idle);
    const auto events = client->take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(reason_of(events[0]), DisconnectReason{DisconnectReason::Timeout{}});
}

TEST_F(NetClientTest, ProofIsDerivedFromDigestCookieAndNonce) {
    struct Case {
        std::uint64_t digest;
        std::uint64_t constant;
    };
    // The second and third cases differ only in the constant, so they show that the configured
    // value reaches the proof.
    const Case cases[] = {{0, kDefaultProofConstant},
                          {0x1234'5678'9abc'def1ull, kDefaultProofConstant},
                          {0x1234'5678'9abc'def1ull, 0x0fed'cba9'8765'4321ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digest);
        client = make_client(c.digest, c.constant);
        ASSERT_TRUE(client->connect(server_address, payload, 0ms).ok());
        answer(Challenge{client->client_nonce(), kCookie});
        // Takes out the ConnectRequest sent by connect, so that the response is the only datagram
        // left after the poll.
        to_server();
        client->poll(1ms);
        const auto sent = to_server();
        ASSERT_EQ(sent.size(), 1u);
        const auto* response = std::get_if<ChallengeResponse>(&sent[0]);
        ASSERT_NE(response, nullptr);
        const std::uint64_t expected =
            c.digest == 0 ? 0
                          : password_proof(c.digest, kCookie, client->client_nonce(), c.constant);
        EXPECT_EQ(response->password_proof, expected);
        // A proof made from a digest is odd, so it can never be 0, the value sent when there is no
        // digest.
        if (c.digest != 0) {
            EXPECT_EQ(response->password_proof & 1, 1u);
        }
    }
}

TEST_F(NetClientTest, EndsConnectionWithTheRightReasonAndNotice) {
    struct Case {
        const char* name;
        std::function<void(NetClientTest&)> act;  // at 60 ms
        // Time of the single poll after act. Connections here begin at 50 ms, so the silent case
        // needs 10050 ms plus 1 ms to pass the 10 s limit.
        NetTime poll_at;
        DisconnectReason reason;
        const char* notice;  // the Close text sent to the server, or none
    };
    const Case cases[] = {
        {"server closes",
         [](NetClientTest& t) {
             t.answer(Close{{kToken, 2, 0, 0}, "Server shut down"});
         },
         60ms,
         {DisconnectReason::ClosedByPeer{"Server shut down"}},
         nullptr},
        {"server falls silent",
         [](NetClientTest&) {},
         10050ms + 1ms,
         {DisconnectReason::Timeout{}},
         "timeout"},
        {"oversize reliable chunk",
         [](NetClientTest& t) {
             // One byte over the 384 a chunk may carry. The payload still decodes, so unlike
             // unreadable bytes, which are merely counted as invalid, this ends the connection.
             t.answer(t.data_with({{{0, true, Bytes(385, 1)}}, {}, {}}));
         },
         60ms,
         {DisconnectReason::ProtocolError{"reliable chunk too large"}},
         "reliable chunk too large"},
        {"local quit",
         [](NetClientTest& t) {
             // Ends the connection inside the call, before the loop polls. That poll at the same
             // time must not add another notice.
             t.client->disconnect({DisconnectReason::Closed{"quit"}}, true, 60ms);
         },
         60ms,
         {DisconnectReason::Closed{"quit"}},
         "quit"},
        {"reconnect",
         [](NetClientTest& t) { (void)t.client->connect(t.server_address, t.payload, 60ms); },
         60ms,
         {DisconnectReason::Closed{"reconnect"}},
         "reconnect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = make_client(0);
        // Also discards the Connected event, which lets the loop expect the disconnect as
        // events[0].
        connect_fully();
        c.act(*this);
        client->poll(c.poll_at);
        EXPECT_EQ(client->connection(), nullptr);
        const auto events = client->take_events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(reason_of(events[0]), c.reason);

        std::vector<std::string> closes;
        // Looks for Close only, because other datagrams may be there too: in the reconnect case
        // the new attempt's ConnectRequest follows the notices.
        for (const GamePacket& p : to_server()) {
            if (const auto* close = std::get_if<Close>(&p)) {
                // The notice carries the token of the connection that ended, also when a new
                // attempt has already begun.
                EXPECT_EQ(close->header.token, kToken);
                closes.push_back(close->reason);
            }
        }
        if (c.notice) {
            // A notice is sent three times over, as a single datagram may be lost. The exact count
            // also catches a notice sent again by the later poll.
            EXPECT_EQ(closes, std::vector<std::string>(3, c.notice));
        } else {
            // A server that closed the connection itself is not sent a notice in return.
            EXPECT_TRUE(closes.empty());
        }
    }
}

}  // namespace
}  // namespace kr::net
