// Feeds datagram scripts to the master's per-datagram handler from four
// sources (two ports of one IP, an IPv6 peer and a private address). The
// action bits let a source send a heartbeat with its right cookie first, so
// that registrations, restarts and closings are reached, and run the whole
// pass with the info polling on. Whatever comes, the sorted index matches the
// registry, the limits hold and every reply is a datagram the peer can read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "../tests/support/memory_network.h"
#include "datagram_script.h"
#include "fuzz_require.h"
#include "master/master_state.h"
#include "net/master_message.h"
#include "net/packet.h"

namespace {

using kr::fuzz::require;
using kr::net::SocketAddress;

const SocketAddress kMaster = SocketAddress::v4(198, 51, 100, 1, 28100);
const SocketAddress kSources[4] = {
    SocketAddress::v4(203, 0, 113, 5, 28000),
    SocketAddress::v4(203, 0, 113, 5, 28001),
    SocketAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 28000),
    SocketAddress::v4(192, 168, 1, 9, 28000),
};

constexpr std::uint8_t kHeartbeatFirst = 1;
constexpr std::uint8_t kClosingFirst = 2;
constexpr std::uint8_t kRunPass = 3;

void check(const kr::master::MasterState& state, const kr::test::MemoryNetwork& network) {
    require(state.sorted.size() == state.servers.size());
    require(std::is_sorted(state.sorted.begin(), state.sorted.end()));
    require(std::adjacent_find(state.sorted.begin(), state.sorted.end()) == state.sorted.end());
    for (const SocketAddress& address : state.sorted) {
        require(state.servers.contains(address));
    }
    require(state.servers.size() <= state.limits.servers);
    for (const auto& sent : network.log) {
        require(sent.bytes.size() <= kr::net::kMaxDatagram);
        require(kr::net::decode_master_message(sent.bytes).ok() ||
                kr::net::decode_game_packet(sent.bytes).ok());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    auto network = std::make_shared<kr::test::MemoryNetwork>();
    kr::master::MasterState state =
        kr::master::make_master_state(std::make_unique<kr::test::MemoryTransport>(network, kMaster),
                                      0x5eed, kr::platform::IpAddress{false, {198, 51, 100, 200}});
    state.stats_enabled = true;
    kr::net::NetTime now{};
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script(input)) {
        now += step.advance();
        const SocketAddress& source = kSources[step.source()];
        if (step.action() == kHeartbeatFirst || step.action() == kClosingFirst) {
            const std::uint64_t cookie = kr::master::challenge_cookie(
                state.k0, state.k1, source, kr::net::whole_seconds(now) / 30);
            const kr::net::Heartbeat beat{1, 1, cookie, step.bytes.size(),
                                          step.action() == kClosingFirst};
            kr::master::master_handle_datagram(state, kr::net::encode_net_message(beat), source,
                                               now);
        }
        // An exact-size copy, so a read past the end shows up under the sanitizers.
        const std::vector<std::uint8_t> datagram(step.bytes.begin(), step.bytes.end());
        kr::master::master_handle_datagram(state, datagram, source, now);
        if (step.action() == kRunPass) {
            kr::master::master_main_loop(state, now);
        }
        check(state, *network);
        network->log.clear();
        state.pending_log.clear();
    }
    return 0;
}
