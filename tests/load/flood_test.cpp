// The flood: 10,000 malformed datagrams a second for 10 seconds at the
// server's port (random bytes, truncated and oversized datagrams, valid
// headers with garbage bodies) from 32 source ports, while 8 clients play.
// The clients keep their connections, a sender past its datagram limit gets
// no more answers, and the server does not crash; how far its step fell
// behind is reported, a busy machine's doing.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "load_fixture.h"
#include "net/packet.h"
#include "net/random.h"
#include "net/transport.h"

namespace kr::load_test {
namespace {

constexpr int kFloodSockets = 32;
constexpr auto kFloodTime = 10s;

// One malformed datagram of the four sorts, in turn.
std::vector<std::uint8_t> malformed(std::uint64_t n, net::SplitMix64& random) {
    std::vector<std::uint8_t> bytes;
    const auto fill = [&](std::size_t size) {
        bytes.resize(size);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random.next());
        }
    };
    switch (n % 4) {
        case 0:  // random bytes
            fill(1 + random.next() % net::kMaxDatagram);
            break;
        case 1: {  // a valid datagram cut short
            bytes = net::encode_game_packet(
                net::ConnectRequest{net::kProtocolVersion, random.next(), random.next()});
            bytes.resize(1 + random.next() % (bytes.size() - 1));
            break;
        }
        case 2:  // past the largest datagram
            fill(net::kMaxDatagram + 1 + random.next() % 3000);
            break;
        default: {  // a Data header with a garbage body
            std::vector<std::uint8_t> body(1 + random.next() % 600);
            for (auto& b : body) {
                b = static_cast<std::uint8_t>(random.next());
            }
            net::DataHeader header;
            header.token = static_cast<std::uint32_t>(random.next());
            header.sequence = static_cast<std::uint16_t>(random.next());
            bytes = net::encode_game_packet(net::Data{header, body});
            break;
        }
    }
    return bytes;
}

TEST_F(ServerUnderLoad, AFloodOfMalformedDatagramsLeavesThePlayersConnected) {
    write_settings(16, 6);
    std::optional<test::KorvelProcess> server;
    const std::uint16_t port = start_server(server);
    ASSERT_NE(port, 0) << read_text(server_err());
    test::KorvelProcess clients(load(port, {"--clients", "8", "--duration", "25", "--seed", "3"}));
    // The clients are in before the flood starts.
    const auto until = Clock::now() + 60s;
    while (read_text(server_out()).find("[net] client") == std::string::npos &&
           Clock::now() < until) {
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(2s);

    std::vector<std::unique_ptr<net::UdpSocketPair>> sockets;
    for (int i = 0; i < kFloodSockets; ++i) {
        auto socket = net::bind_udp_socket_at(net::SocketAddress::loopback_v4(0));
        ASSERT_TRUE(socket.ok()) << socket.error();
        sockets.push_back(std::move(socket.value()));
    }
    // The last socket also asks for the server's information among its
    // garbage: its answers show the per-sender limit of 64 datagrams a second.
    net::UdpSocketPair& asker = *sockets.back();
    const auto target = net::SocketAddress::loopback_v4(port);
    const std::uint64_t per_second = static_cast<std::uint64_t>(10'000 * load_scale());
    const std::uint64_t per_slice = per_second / 100;  // every 10 ms
    net::SplitMix64 random{0xF100D};
    std::size_t replies = 0;
    std::vector<std::uint8_t> buffer(2048);
    std::uint64_t sent = 0;
    std::size_t queries = 0;
    const auto start = Clock::now();
    for (int slice = 0; Clock::now() - start < kFloodTime; ++slice) {
        for (std::uint64_t i = 0; i < per_slice; ++i, ++sent) {
            (void)sockets[sent % kFloodSockets]->send_to(malformed(sent, random), target);
        }
        (void)asker.send_to(net::encode_game_packet(net::InfoQuery{net::kProtocolVersion, sent}),
                            target);
        ++queries;
        while (const auto got = asker.recv_from(buffer)) {
            const auto packet = net::decode_game_packet(std::span(buffer).first(got->size));
            replies +=
                packet.ok() && std::holds_alternative<net::InfoReply>(packet.value()) ? 1 : 0;
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (slice + 1)));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(static_cast<double>(sent), 0.9 * seconds * static_cast<double>(per_second));
    // The asker sends some 400 datagrams a second, its own garbage with the
    // queries: the server reads 64 a second of them (and 64 at the start), so
    // it answers far fewer than the 100 queries a second asked.
    EXPECT_LE(replies, static_cast<std::size_t>(64 * (seconds + 2)));
    EXPECT_LT(replies, queries / 2);
    EXPECT_GE(replies, 1u);

    EXPECT_EQ(clients.wait_exit(180s), std::optional<int>(0)) << load_out() << load_err();
    EXPECT_EQ(total("connected at the end"), std::optional<std::uint64_t>(8)) << load_out();
    EXPECT_EQ(total("problems"), std::optional<std::uint64_t>(0)) << load_err();
    report_server_stalls(*server);
    EXPECT_FALSE(server->wait_exit(0ms).has_value()) << "the server ended";
    quit_server(*server);
}

}  // namespace
}  // namespace kr::load_test
