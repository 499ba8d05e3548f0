// The cost of the game server's network side in one 32 ms step with 64
// connected clients, each of which sends one input datagram per step. Two
// measurements: the poll alone (receive, decode, deliver, timers, draining
// the events), and a whole step that also queues a 700-byte snapshot for
// every client and sends it. The whole step budget is 32 ms; the network's
// share should stay a small fraction of a millisecond.
//
// The clients are played by hand-built datagrams on an in-memory network;
// building them is kept out of the measured time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/packet.h"
#include "net/server.h"
#include "support/memory_network.h"

namespace {

using namespace std::chrono_literals;
using kr::net::NetTime;

constexpr std::uint64_t kBuild = 0x6b72'0001;
constexpr NetTime kStep = 32ms;
const kr::net::SocketAddress kServerAddress = kr::net::SocketAddress::v4(10, 0, 0, 1, 28000);

struct Peer {
    kr::net::SocketAddress address;
    std::uint32_t id = 0;
    std::uint32_t token = 0;
    std::uint16_t sequence = 1;
};

struct Bench {
    std::shared_ptr<kr::test::MemoryNetwork> network = std::make_shared<kr::test::MemoryNetwork>();
    std::unique_ptr<kr::net::NetServer> server;
    std::vector<Peer> peers;
    NetTime now = 100s;
    // One step's input: the newest command and a few unacknowledged ones.
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(48, 0x5a);
    std::vector<std::uint8_t> snapshot = std::vector<std::uint8_t>(700, 0xa5);
};

std::unique_ptr<Bench> connected(int clients) {
    auto b = std::make_unique<Bench>();
    kr::net::NetServerConfig config;
    config.build = kBuild;
    b->server = std::make_unique<kr::net::NetServer>(
        std::make_unique<kr::test::MemoryTransport>(b->network, kServerAddress), config, 7);
    for (int i = 0; i < clients; ++i) {
        Peer peer;
        peer.address = kr::net::SocketAddress::v4(10, 1, static_cast<std::uint8_t>(i / 200),
                                                  static_cast<std::uint8_t>(i % 200 + 1),
                                                  static_cast<std::uint16_t>(5000 + i));
        const std::uint64_t nonce = 0x1000 + static_cast<std::uint64_t>(i);
        kr::net::ChallengeResponse response;
        response.build = kBuild;
        response.client_nonce = nonce;
        response.server_cookie =
            b->server->connect_cookie(peer.address, nonce, kr::net::whole_seconds(b->now) / 10);
        response.payload = std::vector<std::uint8_t>(120, 1);
        b->network->inject(peer.address, kServerAddress, kr::net::encode_game_packet(response));
        b->server->poll(b->now);
        for (const auto& event : b->server->take_events()) {
            if (const auto* request =
                    std::get_if<kr::net::ServerEvent::ConnectionRequest>(&event.detail)) {
                if (const auto id = b->server->accept_pending(request->pending_id, b->now)) {
                    peer.id = *id;
                    peer.token = b->server->connection(*id)->token();
                }
            }
        }
        b->server->take_events();
        b->peers.push_back(peer);
    }
    b->network->log.clear();
    return b;
}

// Every client's datagram of the coming step, acknowledging all that the
// server has sent so far, as a client on a clean link would.
void queue_inputs(Bench& b) {
    kr::net::DataPayload payload;
    payload.unreliable.push_back(b.input);
    const std::vector<std::uint8_t> sections = kr::net::encode_data_payload(payload);
    for (Peer& peer : b.peers) {
        const kr::net::Connection* connection = b.server->connection(peer.id);
        const auto ack = static_cast<std::uint16_t>(connection->next_sequence() - 1);
        const kr::net::DataHeader header{peer.token, peer.sequence++, ack, 0xffff'ffff};
        b.network->inject(peer.address, kServerAddress,
                          kr::net::encode_game_packet(kr::net::Data{header, sections}));
    }
    // What the server sent went nowhere; forget it so the log stays small.
    b.network->log.clear();
}

// One step's inputs arrive untimed; the poll that takes them is timed.
std::vector<kr::net::ServerEvent> poll_one_step(benchmark::State& state, Bench& b) {
    state.PauseTiming();
    queue_inputs(b);
    b.now += kStep;
    state.ResumeTiming();
    b.server->poll(b.now);
    return b.server->take_events();
}

void BM_ServerPoll(benchmark::State& state) {
    auto b = connected(static_cast<int>(state.range(0)));
    std::size_t messages = 0;
    for (auto _ : state) {
        messages += poll_one_step(state, *b).size();
    }
    if (b->server->connection_count() != b->peers.size()) {
        state.SkipWithError("a client was dropped during the run");
    }
    state.counters["messages_per_poll"] =
        benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ServerPoll)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ServerStep(benchmark::State& state) {
    auto b = connected(static_cast<int>(state.range(0)));
    std::size_t sent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(poll_one_step(state, *b));
        for (const Peer& peer : b->peers) {
            (void)b->server->send_message(peer.id, 2, b->snapshot, b->now);
        }
        b->server->flush_all(b->now);
        sent += b->network->log.size();
    }
    if (b->server->connection_count() != b->peers.size()) {
        state.SkipWithError("a client was dropped during the run");
    }
    state.counters["datagrams_per_step"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ServerStep)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
