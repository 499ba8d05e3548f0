// The connection storm: while 8 clients play, 200 connect requests from 200
// loopback source ports arrive within one second, then 62 more clients join
// a server with room for 64 players (half of that under a slow build). The server answers the storm
// no faster than its connect limit, serves the first 64 that complete and answers the rest
// "CR_SERVERFULL", and the clients that were already playing see no gap in their snapshots.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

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
    std::vector<std::uint8_t> buffer(2048);
    const auto answers_until = Clock::now() + 2s;
    // When the last challenge was read: the server sent every one before.
    auto last_challenge = storm_start;
    while (Clock::now() < answers_until) {
        for (auto& socket : sockets) {
            while (const auto got = socket->recv_from(buffer)) {
                const auto packet = net::decode_game_packet(std::span(buffer).first(got->size));
                if (packet.ok() && std::holds_alternative<net::Challenge>(packet.value())) {
                    ++challenges;
                    last_challenge = Clock::now();
                }
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    // Ten a second and a bucket of ten, however many asked: over the second
    // of the storm some 20, and 12 more allow for a server that started
    // late on its queue. A busy machine that stretches the storm or the
    // server's reading of it stretches the time the tokens came in over, so
    // the bound is counted over the time from the storm's start to the last
    // answer read; the server still answers some.
    const double answered_over =
        std::chrono::duration<double>(last_challenge - storm_start).count();
    EXPECT_GE(challenges, 1u);
    EXPECT_LE(static_cast<double>(challenges), 10.0 + 10.0 * std::max(answered_over, 1.0) + 12.0)
        << "answered over " << answered_over << " s";

    // The rest join: those that find room play, 6 are turned away.
    test::KorvelProcess joining(
        load(port, {"--clients", std::to_string(late_clients), "--duration", "25", "--seed", "2",
                    "--name", "late", "--allow-reject", "CR_SERVERFULL"}));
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

}  // namespace
}  // namespace kr::load_test
