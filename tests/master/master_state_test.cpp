// The master's registry and datagram loop in-process: fake game servers and
// clients on an in-memory network, time from a clock the test moves.

#include "master/master_state.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "master/master_server.h"
#include "master/stats_json.h"
#include "net/master_message.h"
#include "net/packet.h"
#include "net/server_info.h"
#include "platform/clock.h"
#include "support/memory_network.h"

namespace kr::master {
namespace {

using net::SocketAddress;

// The address the master's transport is made with, and so the destination of each injected
// datagram.
const SocketAddress kMaster = SocketAddress::v4(198, 51, 100, 1, 28100);

// Drives one master by hand: a test injects datagrams, runs a pass at the clock's present time and
// looks at the replies and at state_ directly. The registry, the counters and the pending log
// carry over from pass to pass within a test, so a test that compares the log exactly clears it
// first or expects the earlier lines too.
class MasterLoop : public ::testing::Test {
protected:
    // The transport works on the same network object the test holds, which is how injected
    // datagrams reach the master and its replies show up in the log.
    MasterLoop() : network_(std::make_shared<test::MemoryNetwork>()) {
        state_ = make_master_state(std::make_unique<test::MemoryTransport>(network_, kMaster), 7);
    }

    NetTime now() const { return NetTime(std::chrono::microseconds(clock_.now_us())); }

    // Sends one message from `from` and runs one pass; returns what the
    // master sent back in that pass, to anyone.
    std::vector<test::MemoryDatagram> exchange(const SocketAddress& from,
                                               const std::vector<std::uint8_t>& bytes) {
        // Clearing first keeps replies of earlier passes out of the result. A test that calls
        // master_main_loop itself has to clear the log on its own.
        network_->log.clear();
        network_->inject(from, kMaster, bytes);
        master_main_loop(state_, now());
        return network_->log;
    }
    std::vector<test::MemoryDatagram> send(const SocketAddress& from,
                                           const net::MasterMessage& message) {
        return exchange(from, net::encode_net_message(message));
    }

    // The one master message of a pass's replies, or none.
    static std::optional<net::MasterMessage> only_reply(
        const std::vector<test::MemoryDatagram>& sent) {
        // Silence and several replies both give none, so a test that gets a value also knows that
        // exactly one datagram was sent.
        if (sent.size() != 1) {
            return std::nullopt;
        }
        auto decoded = net::decode_master_message(sent[0].bytes);
        return decoded ? std::optional(*decoded) : std::nullopt;
    }

    // Computes the cookie as the master would, from its own two keys and the number of the 30 s
    // window. The division drops the remainder: 31 s is window 1 and 61 s is window 2.
    std::uint64_t cookie_for(const SocketAddress& address) const {
        return challenge_cookie(state_.k0, state_.k1, address, net::whole_seconds(now()) / 30);
    }

    // A heartbeat with the right cookie of the current window.
    std::vector<test::MemoryDatagram> beat(const SocketAddress& from, std::uint64_t id = 0x51,
                                           bool closing = false) {
        // The cookie is made at the present clock time, so one call registers a server without the
        // challenge round. The default id stays the same from call to call, so a repeated beat is
        // a renewal and not a restart.
        return send(from, net::Heartbeat{1, 99, cookie_for(from), id, closing});
    }

    std::shared_ptr<test::MemoryNetwork> network_;
    platform::ManualClock clock_;
    MasterState state_;
};

// Walks through the full handshake: a heartbeat with cookie 0 gets a challenge and leaves no entry
// behind, and the same heartbeat with the challenge's cookie is registered.
TEST_F(MasterLoop, ChallengesACookielessHeartbeatThenRegistersWithTheCookie) {
    const SocketAddress server = SocketAddress::v4(203, 0, 113, 5, 28000);
    const auto challenge = only_reply(send(server, net::Heartbeat{1, 42, 0, 0xabc, false}));
    ASSERT_TRUE(challenge && std::holds_alternative<net::MasterChallenge>(*challenge));
    const auto& c = std::get<net::MasterChallenge>(*challenge);
    EXPECT_EQ(c.echo, 42u);
    // The lowest bit is set in a real cookie, so it can't be 0, the value a server sends while it
    // has none.
    EXPECT_EQ(c.cookie & 1, 1u);
    EXPECT_TRUE(state_.servers.empty());

    const auto registered = only_reply(send(server, net::Heartbeat{1, 43, c.cookie, 0xabc, false}));
    ASSERT_TRUE(registered);
    EXPECT_EQ(*registered, net::MasterMessage(net::Registered{43, server}));
    ASSERT_EQ(state_.servers.count(server), 1u);
    EXPECT_EQ(state_.servers.at(server).id, 0xabcu);
    // The challenged heartbeat counts as well as the accepted one, hence two heartbeats but one
    // registration.
    EXPECT_EQ(state_.counters.heartbeats, 2u);
    EXPECT_EQ(state_.counters.challenges, 1u);
    EXPECT_EQ(state_.counters.registrations, 1u);
    EXPECT_EQ(state_.pending_log,
              std::vector<std::string>{"added 203.0.113.5:28000 (id 0000000000000abc)"});
}

TEST_F(MasterLoop, CookiesHoldForTheirWindowAndTheNextOnly) {
    const SocketAddress server = SocketAddress::v4(203, 0, 113, 5, 28000);
    clock_.advance_ms(31'000);  // window 1
    // Taken at 31 s. The same value is then sent at 61 s, one window later, and at 91 s, two
    // windows later.
    const std::uint64_t window1 = cookie_for(server);
    clock_.advance_ms(30'000);  // window 2: the previous window still counts
    EXPECT_TRUE(std::holds_alternative<net::Registered>(
        *only_reply(send(server, net::Heartbeat{1, 1, window1, 5, false}))));
    clock_.advance_ms(30'000);  // window 3: two windows back
    EXPECT_TRUE(std::holds_alternative<net::MasterChallenge>(
        *only_reply(send(server, net::Heartbeat{1, 1, window1, 5, false}))));

    // In the first 30 s only the current window exists: the cookie of the
    // window before it (which would be window -1, read as a huge number) is
    // not accepted.
    MasterState fresh =
        make_master_state(std::make_unique<test::MemoryTransport>(network_, kMaster), 8);
    // Window 0 minus 1 wraps to the largest 64-bit number, which is ~0ull. The cookie for that
    // number is correctly computed, so a master that subtracted without a check for window 0 would
    // accept it.
    const std::uint64_t wrapped = challenge_cookie(fresh.k0, fresh.k1, server, ~0ull);
    network_->inject(server, kMaster, net::encode_net_message(net::Heartbeat{1, 1, wrapped, 5}));
    // A time of zero puts this master in window 0, whatever the fixture's clock says by now.
    master_main_loop(fresh, NetTime{});
    EXPECT_EQ(fresh.counters.challenges, 1u);
    EXPECT_TRUE(fresh.servers.empty());
}

TEST_F(MasterLoop, SixteenServersPerAddressAndNoMore) {
    // The loop takes 16 s, well under the 70 s after which a silent server is removed, so the
    // first one is still registered when the seventeenth comes.
    for (std::uint16_t port = 28000; port < 28016; ++port) {
        ASSERT_EQ(beat(SocketAddress::v4(203, 0, 113, 5, port)).size(), 1u);
        // A fresh second each, so that the per-address datagram rate never bites.
        clock_.advance_ms(1000);
    }
    EXPECT_EQ(state_.servers.size(), 16u);
    const SocketAddress seventeenth = SocketAddress::v4(203, 0, 113, 5, 28016);
    // The cookie is right, so it is the limit that refuses this server. It gets no reply at all,
    // and each try adds one to the dropped counter.
    EXPECT_TRUE(beat(seventeenth).empty());
    EXPECT_TRUE(beat(seventeenth).empty());
    EXPECT_EQ(state_.counters.dropped, 2u);
    EXPECT_EQ(state_.servers.count(seventeenth), 0u);
    // Another IP is not held back by this one's servers.
    EXPECT_EQ(beat(SocketAddress::v4(203, 0, 113, 6, 28016)).size(), 1u);
    // Nor is a known server of the full IP.
    EXPECT_EQ(beat(SocketAddress::v4(203, 0, 113, 5, 28000)).size(), 1u);
}

TEST_F(MasterLoop, TheRegistryHoldsAtMost4096Servers) {
    // Spreads the servers over 256 IPs with 16 ports each, 256 * 16 = 4096. That just meets the
    // limit of servers per IP and stays below the 40 datagrams a second, so neither limit gets in
    // the way of the total.
    for (int i = 0; i < 4096; ++i) {
        const SocketAddress server =
            SocketAddress::v4(198, 18, static_cast<std::uint8_t>(i / 16), 1,
                              static_cast<std::uint16_t>(1000 + i % 16));
        network_->inject(server, kMaster,
                         net::encode_net_message(net::Heartbeat{1, 0, cookie_for(server), 1}));
    }
    // One pass has to take in the whole queue of 4096 datagrams.
    master_main_loop(state_, now());
    ASSERT_EQ(state_.servers.size(), 4096u);
    ASSERT_EQ(state_.sorted.size(), 4096u);
    // This IP has no servers yet, which leaves the size of the registry as the reason for the
    // refusal.
    EXPECT_TRUE(beat(SocketAddress::v4(198, 19, 0, 1, 1000)).empty());
    EXPECT_EQ(state_.counters.dropped, 1u);
}

TEST_F(MasterLoop, ServersExpireAfter70SecondsAndTheirRecordsAfter90) {
    const SocketAddress a = SocketAddress::v4(203, 0, 113, 5, 28000);
    const SocketAddress b = SocketAddress::v4(203, 0, 113, 6, 28000);
    beat(a, 0x1234);
    beat(b);
    // The record is put in place directly, stamped with time 0, so its age can be followed without
    // a query and a reply.
    state_.servers.at(b).info = ReceivedInfo{net::ServerInfo{}, now()};
    state_.pending_log.clear();

    clock_.advance_ms(60'000);
    beat(b);                    // b keeps beating but sends no more records
    clock_.advance_ms(10'000);  // a's heartbeat is exactly 70 s old
    master_main_loop(state_, now());
    EXPECT_EQ(state_.servers.count(a), 1u);
    // The limit is exclusive: a server 70.000 s silent stays, and the next millisecond removes it.
    // The map and the sorted list must lose the entry in the same pass.
    clock_.advance_us(1000);  // 70.001 s
    master_main_loop(state_, now());
    EXPECT_EQ(state_.servers.count(a), 0u);
    EXPECT_EQ(state_.sorted, std::vector<SocketAddress>{b});
    EXPECT_EQ(state_.pending_log,
              std::vector<std::string>{
                  "dropped 203.0.113.5:28000 (id 0000000000001234): no heartbeat for 70s"});

    // Renews b at 70.001 s. Without this beat its last heartbeat, at 60 s, would be 30 s old at
    // the end; with it, the age of the record is far from the age of the server.
    beat(b);
    // 70.001 s plus 19.999 s makes exactly 90.000 s, at which the record is still kept.
    clock_.advance_ms(20'000 - 1);  // the record is 90.000 s old
    master_main_loop(state_, now());
    EXPECT_TRUE(state_.servers.at(b).info.has_value());
    clock_.advance_ms(1);
    master_main_loop(state_, now());
    // Heartbeats don't refresh the record: it is cleared at 90.001 s while the server itself stays
    // registered.
    EXPECT_FALSE(state_.servers.at(b).info.has_value());
    EXPECT_EQ(state_.servers.count(b), 1u);
}

// The summary's "dropped" counts the refused datagrams, as the statistics
// document's "dropped" does; the servers taken off the list are "removed".
TEST_F(MasterLoop, TheSummaryCountsRemovedServersApartFromDroppedDatagrams) {
    const SocketAddress a = SocketAddress::v4(203, 0, 113, 5, 28000);
    const SocketAddress b = SocketAddress::v4(203, 0, 113, 6, 28000);
    beat(a, 1);
    beat(b, 2);
    // The closing heartbeat is the third heartbeat counted and removes a at once. The server b
    // goes later, by its age, which makes two removals by two different paths.
    beat(a, 1, true);
    clock_.advance_ms(70'001);
    master_main_loop(state_, now());
    // Forty of these requests are answered as lists, and the forty-first is over the rate of its
    // address and becomes the single dropped datagram.
    for (int i = 0; i < 41; ++i) {
        network_->inject(SocketAddress::v4(203, 0, 113, 9, 5000), kMaster,
                         net::encode_net_message(net::ListRequest{1, 1, 0}));
    }
    master_main_loop(state_, now());
    EXPECT_EQ(state_.pending_log,
              (std::vector<std::string>{
                  "added 203.0.113.5:28000 (id 0000000000000001)",
                  "added 203.0.113.6:28000 (id 0000000000000002)",
                  "dropped 203.0.113.5:28000 (id 0000000000000001): server closed",
                  "dropped 203.0.113.6:28000 (id 0000000000000002): no heartbeat for 70s"}));
    // The log lines say "dropped" for servers, but here they are counted as "removed". The two
    // removals and the one refused datagram differ in number, so a mix-up of the two would show.
    EXPECT_EQ(summary_line(state_),
              "0 servers; 3 heartbeats, 2 registrations, 40 lists, 0 introductions, 2 removed, 1 "
              "dropped, 0 malformed");
    const std::string document = stats_json(state_, 0, now());
    // The comma ends the number, so a value such as 10 would not match.
    EXPECT_NE(document.find("\"dropped\":1,"), std::string::npos) << document;
}

TEST_F(MasterLoop, FortyDatagramsASecondPerAddress) {
    const SocketAddress client = SocketAddress::v4(203, 0, 113, 9, 5000);
    // All 41 arrive at the same moment, so the bucket gains nothing between them and its full size
    // of 40 decides how many pass.
    for (int i = 0; i < 41; ++i) {
        // Another port of the same IP shares the bucket.
        network_->inject(SocketAddress::v4(203, 0, 113, 9, static_cast<std::uint16_t>(5000 + i)),
                         kMaster, net::encode_net_message(net::ListRequest{1, 1, 0}));
    }
    master_main_loop(state_, now());
    EXPECT_EQ(state_.counters.list_requests, 40u);
    EXPECT_EQ(state_.counters.dropped, 1u);
    // A quarter second later ten tokens are back.
    clock_.advance_ms(250);
    // At 40 a second, 0.25 s brings back 10 tokens. Of these 11 requests 10 are served, for 50 in
    // total, and one more is dropped.
    for (int i = 0; i < 11; ++i) {
        network_->inject(client, kMaster, net::encode_net_message(net::ListRequest{1, 1, 0}));
    }
    master_main_loop(state_, now());
    EXPECT_EQ(state_.counters.list_requests, 50u);
    EXPECT_EQ(state_.counters.dropped, 2u);
    // An idle bucket goes after 10 s.
    clock_.advance_ms(10'000);
    master_main_loop(state_, now());
    EXPECT_TRUE(state_.rate_limits.empty());
}

TEST_F(MasterLoop, RestartsAndClosingHeartbeats) {
    const SocketAddress server = SocketAddress::v4(203, 0, 113, 5, 28000);
    beat(server, 1);
    state_.pending_log.clear();
    // A new id from a known address means the server process was started again. The entry takes
    // the new id in place, and this counts as a restart in the log but not as another
    // registration.
    EXPECT_EQ(beat(server, 2).size(), 1u);
    EXPECT_EQ(state_.servers.at(server).id, 2u);
    EXPECT_EQ(state_.counters.registrations, 1u);
    EXPECT_EQ(state_.pending_log,
              std::vector<std::string>{"restarted 203.0.113.5:28000 (id 0000000000000002)"});
    state_.pending_log.clear();

    // A closing heartbeat with a bad cookie is challenged and removes nothing.
    EXPECT_TRUE(std::holds_alternative<net::MasterChallenge>(
        *only_reply(send(server, net::Heartbeat{1, 1, 0, 2, true}))));
    // Had a closing heartbeat worked without the cookie, a sender with a forged source address
    // could take this server off the list.
    EXPECT_EQ(state_.servers.count(server), 1u);
    // One for an address that is not registered changes nothing.
    EXPECT_TRUE(beat(SocketAddress::v4(203, 0, 113, 5, 28001), 3, true).empty());
    EXPECT_TRUE(state_.pending_log.empty());
    // The right one removes the entry without a reply.
    EXPECT_TRUE(beat(server, 2, true).empty());
    EXPECT_TRUE(state_.servers.empty());
    // The sorted list is kept beside the map and has to lose the address together with it, or list
    // replies would still name the server.
    EXPECT_TRUE(state_.sorted.empty());
    EXPECT_EQ(
        state_.pending_log,
        std::vector<std::string>{"dropped 203.0.113.5:28000 (id 0000000000000002): server closed"});
}

TEST_F(MasterLoop, ListsAreSortedAndPaged) {
    const SocketAddress client = SocketAddress::v4(192, 0, 2, 50, 6000);
    // An empty registry still has one page, page 0 of 1, with no addresses in it.
    const auto empty = only_reply(send(client, net::ListRequest{1, 5, 0}));
    EXPECT_EQ(*empty, net::MasterMessage(net::ListReply{5, 0, 1, {}}));

    const std::vector<SocketAddress> order = {
        SocketAddress::v4(9, 0, 0, 1, 30000),
        SocketAddress::v4(10, 0, 0, 1, 2),
        SocketAddress::v4(10, 0, 0, 1, 10),
        SocketAddress::v4(200, 1, 1, 1, 1),
        SocketAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 5),
        SocketAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 1),
    };
    // Registering in reverse means that the order of arrival can't give the expected list by
    // accident.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        beat(*it);
    }
    const auto listed = only_reply(send(client, net::ListRequest{1, 6, 0}));
    EXPECT_EQ(*listed, net::MasterMessage(net::ListReply{6, 0, 1, order}));

    // 61 servers: page 200 is read as the last page, which holds one.
    for (int i = 0; i < 55; ++i) {
        clock_.advance_ms(100);
        beat(SocketAddress::v4(198, 18, static_cast<std::uint8_t>(i), 1, 1));
    }
    ASSERT_EQ(state_.servers.size(), 61u);
    clock_.advance_ms(1000);
    // Pages count from 0 and hold 60 addresses, so 61 servers fill page 0 and leave one on page 1.
    // The request for page 200 is answered with page 1.
    const auto last = only_reply(send(client, net::ListRequest{1, 7, 200}));
    ASSERT_TRUE(last);
    const auto& reply = std::get<net::ListReply>(*last);
    EXPECT_EQ(reply.page, 1);
    EXPECT_EQ(reply.page_count, 2);
    // The IPv6 address still sorts last, behind the 55 IPv4 servers added after it.
    EXPECT_EQ(reply.addresses, std::vector<SocketAddress>{order.back()});
}

TEST_F(MasterLoop, OtherVersionsAndTheMastersOwnMessagesAreIgnored) {
    const SocketAddress peer = SocketAddress::v4(203, 0, 113, 5, 28000);
    // The first three are requests the master knows, but with a version other than 1. The rest are
    // kinds of message that it doesn't act on.
    const net::MasterMessage ignored[] = {
        net::Heartbeat{2, 1, 0, 1, false},
        net::ListRequest{0, 1, 0},
        net::IntroRequest{2, 1, peer},
        net::MasterChallenge{1, 1},
        net::Registered{1, peer},
        net::ListReply{1, 0, 1, {}},
        net::Introduce{peer},
        net::Punch{1},
    };
    for (const auto& message : ignored) {
        SCOPED_TRACE(message.index());
        EXPECT_TRUE(send(peer, message).empty());
    }
    // The version is looked at before anything is counted: even the heartbeat of version 2 leaves
    // the heartbeat counter at zero, and being ignored is neither malformed nor dropped.
    const MasterCounters zero;
    EXPECT_EQ(state_.counters.heartbeats, zero.heartbeats);
    EXPECT_EQ(state_.counters.list_requests, zero.list_requests);
    EXPECT_EQ(state_.counters.malformed, zero.malformed);
    EXPECT_EQ(state_.counters.dropped, zero.dropped);

    // Bytes of neither family, and game datagrams other than info replies.
    exchange(peer, {16, 'K', 'R', 'M'});
    // A well-formed game packet, yet malformed to the master, which takes only info replies of
    // that family.
    exchange(peer, net::encode_game_packet(net::InfoQuery{11, 1}));
    exchange(peer, std::vector<std::uint8_t>(1201, 0));
    EXPECT_EQ(state_.counters.malformed, 3u);
}

TEST_F(MasterLoop, IntroductionsGoToTheServerTenASecond) {
    const SocketAddress server = SocketAddress::v4(203, 0, 113, 5, 28000);
    beat(server);
    const SocketAddress client = SocketAddress::v4(192, 0, 2, 50, 6000);
    // Unknown servers get nothing.
    EXPECT_TRUE(send(client, net::IntroRequest{1, 9, SocketAddress::v4(1, 2, 3, 4, 5)}).empty());
    // Each request comes from another IP, so the datagram rate per address plays no part and the
    // limit reached is the one of the target server.
    for (int i = 0; i < 10; ++i) {
        const auto sent = send(SocketAddress::v4(192, 0, 2, static_cast<std::uint8_t>(i), 1),
                               net::IntroRequest{1, 9, server});
        ASSERT_EQ(sent.size(), 1u);
        // The introduction is sent to the server and carries the source address of the client's
        // datagram. The client itself gets no reply.
        EXPECT_EQ(sent[0].to, server);
        EXPECT_EQ(*net::decode_master_message(sent[0].bytes),
                  net::MasterMessage(net::Introduce{
                      SocketAddress::v4(192, 0, 2, static_cast<std::uint8_t>(i), 1)}));
    }
    // The eleventh request within the same moment is refused and counted as dropped. The request
    // for the unknown server was not, so the counter ends at 1.
    EXPECT_TRUE(send(client, net::IntroRequest{1, 9, server}).empty());
    EXPECT_EQ(state_.counters.introductions, 10u);
    EXPECT_EQ(state_.counters.dropped, 1u);
}

TEST(MasterRegistry, APrivateSourceIsListedUnderThePublicAddress) {
    auto network = std::make_shared<test::MemoryNetwork>();
    platform::IpAddress public_ip;
    public_ip.bytes = {203, 0, 113, 77};
    MasterState state =
        make_master_state(std::make_unique<test::MemoryTransport>(network, kMaster), 3, public_ip);
    const SocketAddress lan = SocketAddress::v4(192, 168, 1, 20, 28000);
    const SocketAddress outside = SocketAddress::v4(198, 51, 100, 20, 28000);
    // Each cookie is made for the address the datagram really comes from, and for window 0 because
    // the pass below runs at time zero.
    for (const SocketAddress& source : {lan, outside}) {
        network->inject(source, kMaster,
                        net::encode_net_message(net::Heartbeat{
                            1, 1, challenge_cookie(state.k0, state.k1, source, 0), 1}));
    }
    master_main_loop(state, NetTime{});
    const SocketAddress advertised = SocketAddress::v4(203, 0, 113, 77, 28000);
    // The private IP is replaced by the public one and the port is kept, while the public source
    // is listed unchanged. The order is by address, 198 before 203, not by arrival.
    EXPECT_EQ(state.sorted, (std::vector<SocketAddress>{outside, advertised}));
    // The map is keyed by the advertised address. The real source is kept in the entry, since a
    // reply has to go there.
    EXPECT_EQ(state.servers.at(advertised).source, lan);
    // The reply names the advertised address and goes to the real source.
    ASSERT_EQ(network->log.size(), 2u);
    EXPECT_EQ(network->log[0].to, lan);
    EXPECT_EQ(*net::decode_master_message(network->log[0].bytes),
              net::MasterMessage(net::Registered{1, advertised}));
}

TEST_F(MasterLoop, WithStatisticsOnServersAreAskedForTheirRecords) {
    state_.stats_enabled = true;
    const SocketAddress server = SocketAddress::v4(203, 0, 113, 5, 28000);
    beat(server);
    // The query bucket starts empty; 5 ms give one token.
    clock_.advance_ms(5);
    // Removes the reply to the heartbeat, so that the query is the one datagram left in the log.
    network_->log.clear();
    master_main_loop(state_, now());
    ASSERT_EQ(network_->log.size(), 1u);
    auto query = net::decode_game_packet(network_->log[0].bytes);
    ASSERT_TRUE(query && std::holds_alternative<net::InfoQuery>(*query));
    const std::uint64_t token = std::get<net::InfoQuery>(*query).query_token;
    // The token sent out is the one stored with the server. An info reply counts only if it
    // repeats this token and comes from the server's own address.
    EXPECT_EQ(token, state_.servers.at(server).query_id);
    EXPECT_EQ(state_.counters.info_queries, 1u);

    net::ServerInfo info;
    info.name = "Arena";
    const auto record = net::write_lan_info(info);
    // A wrong token, or a reply from another address, is malformed.
    exchange(server, net::encode_game_packet(net::InfoReply{11, token + 1, record}));
    exchange(SocketAddress::v4(203, 0, 113, 5, 28001),
             net::encode_game_packet(net::InfoReply{11, token, record}));
    EXPECT_EQ(state_.counters.malformed, 2u);
    // Neither of the two bad replies may leave a record behind.
    EXPECT_FALSE(state_.servers.at(server).info);
    exchange(server, net::encode_game_packet(net::InfoReply{11, token, record}));
    ASSERT_TRUE(state_.servers.at(server).info);
    EXPECT_EQ(state_.servers.at(server).info->info.name, "Arena");
    EXPECT_EQ(state_.counters.info_replies, 1u);

    // Not asked again within 30 s.
    clock_.advance_ms(29'000);
    beat(server);
    // The query went out at 5 ms and it is now 29.005 s, so 29 s have passed. The heartbeat keeps
    // the server alive and runs the pass that must not ask.
    EXPECT_EQ(state_.counters.info_queries, 1u);
    clock_.advance_ms(1'000);
    master_main_loop(state_, now());
    // Now exactly 30.000 s have passed since the first query, and that is enough for the next one.
    EXPECT_EQ(state_.counters.info_queries, 2u);
}

}  // namespace
}  // namespace kr::master
