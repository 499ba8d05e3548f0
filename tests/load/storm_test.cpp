// The connection storm: while 8 clients play, 200 connect requests from 200
// loopback source ports arrive within one second, then 62 more clients join
// a server with room for 64 players (half of that under a slow build). The server answers the storm
// no faster than its connect limit, serves the first 64 that complete and answers the rest
// "CR_SERVERFULL", and the clients that were already playing see no gap in their snapshots.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/client/client_connect.h"
#include "engine/session/session.h"
#include "load_fixture.h"
#include "net/packet.h"
#include "net/transport.h"

namespace kr::load_test {
namespace {

// The distinct clients the server's "[net]" lines have named so far.
std::size_t clients_reported(const std::string& out) {
    std::set<std::string> names;
    for (std::size_t at = out.find("[net] client "); at != std::string::npos;
         at = out.find("[net] client ", at + 1)) {
        names.insert(out.substr(at, out.find(':', at) - at));
    }
    return names.size();
}

// Reads what waits at the sockets and counts the Challenges; `last` becomes
// the time the last one was read.
std::size_t read_challenges(std::vector<std::unique_ptr<net::UdpSocketPair>>& sockets,
                            Clock::time_point& last) {
    std::size_t challenges = 0;
    std::vector<std::uint8_t> buffer(2048);
    for (auto& socket : sockets) {
        while (const auto got = socket->recv_from(buffer)) {
            const auto packet = net::decode_game_packet(std::span(buffer).first(got->size));
            if (packet.ok() && std::holds_alternative<net::Challenge>(packet.value())) {
                ++challenges;
                last = Clock::now();
            }
        }
    }
    return challenges;
}

TEST_F(ServerUnderLoad, AConnectionStormKeepsTheLimitsAndTheJoinedClientsPlaying) {
    // Under a slower build half the room, so that the server's own step
    // still keeps its time with every seat taken.
    const int room = load_scale() < 1.0 ? 32 : 64;
    const int early_clients = 8;
    const int turned_away = 6;
    const int late_clients = room - early_clients + turned_away;
    write_settings(static_cast<std::uint32_t>(room), 0);
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_server(server);
    ASSERT_NE(port, 0) << read_text(server_err());

    test::KorvelProcess::Start playing_start =
        load(port, {"--clients", std::to_string(early_clients), "--duration", "45", "--seed", "1",
                    "--name", "early"});
    playing_start.out = run_ / "early_out.txt";
    playing_start.err = run_ / "early_err.txt";
    test::KorvelProcess playing(playing_start);
    const auto until = Clock::now() + 60s;
    while (clients_reported(read_text(server_out())) < early_clients && Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(clients_reported(read_text(server_out())), static_cast<std::size_t>(early_clients))
        << read_text(run_ / "early_err.txt");

    // The storm: one request from each of 200 ports, 5 ms apart.
    std::vector<std::unique_ptr<net::UdpSocketPair>> sockets;
    for (int i = 0; i < 200; ++i) {
        auto socket = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
        ASSERT_TRUE(socket.ok()) << socket.error();
        sockets.push_back(std::move(socket.value()));
    }
    const auto server_address = net::SocketAddress::loopback_v4(port);
    const auto storm_start = Clock::now();
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const auto request = net::encode_game_packet(
            net::ConnectRequest{net::kProtocolVersion, engine::kProtocolIdentity, 1000 + i});
        ASSERT_TRUE(sockets[i]->send_to(request, server_address).ok());
        std::this_thread::sleep_until(storm_start + std::chrono::milliseconds(5 * (i + 1)));
    }
    // Answers for two more seconds.
    std::size_t challenges = 0;
    const auto answers_until = Clock::now() + 2s;
    // When the last challenge was read: the server sent every one before.
    auto last_challenge = storm_start;
    while (Clock::now() < answers_until) {
        challenges += read_challenges(sockets, last_challenge);
        std::this_thread::sleep_for(10ms);
    }
    // Ten a second and a bucket of ten, however many asked (and from one
    // address no more than half that): over the second of the storm some 20
    // at most, and 12 more allow for a server that started
    // late on its queue. A busy machine that stretches the storm or the
    // server's reading of it stretches the time the tokens came in over, so
    // the bound is counted over the time from the storm's start to the last
    // answer read; the server still answers some.
    const double answered_over =
        std::chrono::duration<double>(last_challenge - storm_start).count();
    EXPECT_GE(challenges, 1u);
    EXPECT_LE(static_cast<double>(challenges), 10.0 + 10.0 * std::max(answered_over, 1.0) + 12.0)
        << "answered over " << answered_over << " s";

    // The rest join: those that find room play, 6 are turned away. They come
    // four a second: all at 127.0.0.1, they share one address's connect
    // budget of five a second. A crowd that asked at once would queue past
    // the client's 5 s connect time-out and try again, and a seat accepted
    // for an attempt its client had just given up stays taken until it
    // times out.
    test::KorvelProcess joining(
        load(port, {"--clients", std::to_string(late_clients), "--duration", "25", "--seed", "2",
                    "--name", "late", "--allow-reject", "CR_SERVERFULL", "--join-spread", "250"}));
    EXPECT_EQ(joining.wait_exit(180s), std::optional<int>(0)) << load_out() << load_err();
    EXPECT_EQ(total("connected at the end"), std::optional<std::uint64_t>(room - early_clients))
        << load_out();
    EXPECT_EQ(total("rejected"), std::optional<std::uint64_t>(turned_away)) << load_out();

    EXPECT_EQ(playing.wait_exit(180s), std::optional<int>(0))
        << read_text(run_ / "early_out.txt") << read_text(run_ / "early_err.txt");
    const std::string early = read_text(run_ / "early_out.txt");
    const std::size_t gap_at = early.find("longest snapshot gap ", early.find("total: "));
    ASSERT_NE(gap_at, std::string::npos) << early;
    const double gap = std::atof(early.c_str() + gap_at + 21);
    EXPECT_LT(gap, 1000.0) << early;
    EXPECT_NE(early.find("connected at the end 8,"), std::string::npos) << early;
    report_server_stalls(*server);
    quit_server(*server);
}

// A storm from one address: 200 ports of 127.0.0.2 ask to connect 1,000
// times a second for 3 seconds. A newcomer from 127.0.0.3 that starts a
// second into it, resending as the game's client does (every 0.25 s), is
// challenged at its first or second request and joins, and the storm's own
// address is answered no faster than one address's connect budget allows.
TEST_F(ServerUnderLoad, AStormFromOneAddressLeavesANewcomerFromAnotherAddressJoining) {
    write_settings(8, 0);
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_server(server);
    ASSERT_NE(port, 0) << read_text(server_err());
    const auto server_address = net::SocketAddress::loopback_v4(port);

    std::vector<std::unique_ptr<net::UdpSocketPair>> storm;
    for (int i = 0; i < 200; ++i) {
        auto socket = net::bind_udp_socket_at(net::SocketAddress::v4(127, 0, 0, 2, 0));
        ASSERT_TRUE(socket.ok()) << socket.error();
        storm.push_back(std::move(socket.value()));
    }
    auto bound = net::bind_udp_socket_at(net::SocketAddress::v4(127, 0, 0, 3, 0));
    ASSERT_TRUE(bound.ok()) << bound.error();
    net::UdpSocketPair& newcomer = *bound.value();

    constexpr auto kStormTime = 3s;
    constexpr auto kNewcomerStart = 1s;
    constexpr auto kResend = 250ms;
    // The client's own limit, 5 s of resends, for each of its two steps.
    constexpr int kNewcomerSends = 40;
    constexpr std::uint64_t kNonce = 0x5eed;
    const std::string texts[] = {"Newcomer", std::string(), std::string()};
    const auto payload = engine::connect_payload(texts);

    std::size_t storm_challenges = 0;
    int requests = 0;  // ConnectRequests
    int sends = 0;     // with the ChallengeResponses
    std::optional<int> challenged_at;
    std::optional<std::uint64_t> cookie;
    std::optional<std::uint32_t> token;
    std::optional<std::string> refused;
    std::vector<std::uint8_t> buffer(2048);
    const auto respond = [&] {
        net::ChallengeResponse response;
        response.build = engine::kProtocolIdentity;
        response.client_nonce = kNonce;
        response.server_cookie = *cookie;
        response.payload = payload;
        (void)newcomer.send_to(net::encode_game_packet(response), server_address);
        ++sends;
    };

    const auto start = Clock::now();
    // When the last challenge to the storm was read: the server sent every
    // one before.
    auto last_challenge = start;
    auto next_step = start + kNewcomerStart;
    const auto read_until = start + kStormTime + 1s;
    // However slow the machine, the loop ends.
    const auto give_up = start + 60s;
    for (int slice = 0;; ++slice) {
        const auto now = Clock::now();
        const bool newcomer_done = token || refused || sends >= kNewcomerSends;
        if ((now >= read_until && newcomer_done) || now >= give_up) {
            break;
        }
        if (now - start < kStormTime) {
            const auto request = net::encode_game_packet(net::ConnectRequest{
                net::kProtocolVersion, engine::kProtocolIdentity, 1000 + std::uint64_t(slice)});
            (void)storm[static_cast<std::size_t>(slice) % storm.size()]->send_to(request,
                                                                                 server_address);
        }
        if (!newcomer_done && now >= next_step) {
            // From this send, as the client counts its resends: a stalled
            // test thread sends one request late, not several at once.
            next_step = now + kResend;
            if (cookie) {
                respond();
            } else {
                (void)newcomer.send_to(
                    net::encode_game_packet(net::ConnectRequest{net::kProtocolVersion,
                                                                engine::kProtocolIdentity, kNonce}),
                    server_address);
                ++requests;
                ++sends;
            }
        }
        while (const auto got = newcomer.recv_from(buffer)) {
            const auto packet = net::decode_game_packet(std::span(buffer).first(got->size));
            if (!packet.ok()) {
                continue;
            }
            if (const auto* challenge = std::get_if<net::Challenge>(&packet.value())) {
                if (challenge->client_nonce == kNonce && !cookie) {
                    cookie = challenge->server_cookie;
                    challenged_at = requests;
                    respond();  // at once, as the client does
                    next_step = Clock::now() + kResend;
                }
            } else if (const auto* accept = std::get_if<net::Accept>(&packet.value())) {
                if (accept->client_nonce == kNonce) {
                    token = accept->token;
                }
            } else if (const auto* reject = std::get_if<net::Reject>(&packet.value())) {
                if (reject->client_nonce == kNonce) {
                    refused = reject->reason;
                }
            }
        }
        if (slice % 10 == 0) {
            storm_challenges += read_challenges(storm, last_challenge);
        }
        // One storm request a millisecond.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(slice + 1));
    }
    if (token) {
        // Leaves as a player who quits.
        (void)newcomer.send_to(
            net::encode_game_packet(net::Close{net::DataHeader{*token, 0, 0, 0}, "quit"}),
            server_address);
    }

    ASSERT_TRUE(challenged_at.has_value()) << "no challenge after " << requests << " requests";
    EXPECT_LE(*challenged_at, 2);
    EXPECT_FALSE(refused.has_value()) << *refused;
    EXPECT_TRUE(token.has_value());
    EXPECT_TRUE(wait_for_output(*server, " from 127.0.0.3:", 10s)) << read_text(server_out());
    // One address's budget: five a second and five at the start, counted over
    // the time from the storm's start to the last answer read (a busy
    // machine may stretch it), and 2 to spare.
    const double answered_over = std::chrono::duration<double>(last_challenge - start).count();
    EXPECT_GE(storm_challenges, 1u);
    EXPECT_LE(static_cast<double>(storm_challenges), 5.0 + 5.0 * answered_over + 2.0)
        << "answered over " << answered_over << " s";
    report_server_stalls(*server);
    quit_server(*server);
}

}  // namespace
}  // namespace kr::load_test
