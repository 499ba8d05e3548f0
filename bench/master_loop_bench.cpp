// The master server under the load of a full registry: 4,096 registered
// game servers, each heartbeating every 20 s as the game server does, and
// 100 list requests a second from different clients, each for a page of the
// list. One iteration is one 5 ms pass of the loop: the pass's share of the
// heartbeats and list requests, expiry and the pruning of rate limits. The
// counter worst_list_us is the longest time one list request took to answer.
//
// Servers and clients are hand-built datagrams on an in-memory network;
// building and injecting them is kept out of the measured time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "master/master_state.h"
#include "net/master_message.h"
#include "support/memory_network.h"

namespace {

using namespace std::chrono_literals;
using kr::net::NetTime;
using kr::net::SocketAddress;

constexpr int kServers = 4096;
constexpr NetTime kPass = 5ms;
constexpr double kHeartbeatsPerPass = kServers * 0.005 / 20.0;
constexpr double kListsPerPass = 100 * 0.005;
const SocketAddress kMaster = SocketAddress::v4(10, 0, 0, 1, 28100);

SocketAddress server_address(int i) {
    return SocketAddress::v4(198, 18, static_cast<std::uint8_t>(i / 16), 1,
                             static_cast<std::uint16_t>(28000 + i % 16));
}

SocketAddress client_address(int i) {
    return SocketAddress::v4(192, 0, 2, static_cast<std::uint8_t>(i % 100), 40000);
}

void heartbeat(kr::test::MemoryNetwork& network, const kr::master::MasterState& state, int i,
               NetTime now) {
    const SocketAddress from = server_address(i);
    const std::uint64_t cookie =
        kr::master::challenge_cookie(state.k0, state.k1, from, kr::net::whole_seconds(now) / 30);
    network.inject(from, kMaster,
                   kr::net::encode_net_message(
                       kr::net::Heartbeat{1, 1, cookie, static_cast<std::uint64_t>(i), false}));
}

void BM_MasterPass(benchmark::State& bench) {
    auto network = std::make_shared<kr::test::MemoryNetwork>();
    kr::master::MasterState state = kr::master::make_master_state(
        std::make_unique<kr::test::MemoryTransport>(network, kMaster), 42);
    NetTime now = 100s;
    for (int i = 0; i < kServers; ++i) {
        heartbeat(*network, state, i, now);
    }
    kr::master::master_main_loop(state, now);
    if (state.servers.size() != kServers) {
        bench.SkipWithError("the registry did not fill");
        return;
    }

    double beats_due = 0.0;
    double lists_due = 0.0;
    int next_server = 0;
    int next_list = 0;
    std::vector<std::vector<std::uint8_t>> lists;
    for (int page = 0; page < 69; ++page) {
        lists.push_back(kr::net::encode_net_message(kr::net::ListRequest{
            1, static_cast<std::uint64_t>(page), static_cast<std::uint8_t>(page)}));
    }
    double worst_list_us = 0.0;
    std::int64_t list_count = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        network->log.clear();
        now += kPass;
        for (beats_due += kHeartbeatsPerPass; beats_due >= 1.0; beats_due -= 1.0) {
            heartbeat(*network, state, next_server, now);
            next_server = (next_server + 1) % kServers;
        }
        lists_due += kListsPerPass;
        bench.ResumeTiming();

        for (; lists_due >= 1.0; lists_due -= 1.0) {
            const auto start = std::chrono::steady_clock::now();
            kr::master::master_handle_datagram(state, lists[next_list % lists.size()],
                                               client_address(next_list), now);
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            worst_list_us = std::max(worst_list_us, took.count());
            ++next_list;
            ++list_count;
        }
        kr::master::master_main_loop(state, now);
    }
    if (state.servers.size() != kServers) {
        bench.SkipWithError("servers expired under load");
    }
    bench.counters["worst_list_us"] = worst_list_us;
    bench.counters["lists"] = static_cast<double>(list_count);
}
BENCHMARK(BM_MasterPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
