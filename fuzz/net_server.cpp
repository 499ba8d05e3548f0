// A run of steps, as datagram_script.h reads them, to the game server endpoint:
// datagrams from three clients and a master, the handshake, the per-peer state
// and the owner's accepts, rejects, sends and disconnects. The harness checks
// its promises after every step.

#include <cstddef>
#include <cstdint>
#include <span>

#include "datagram_script.h"
#include "net_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kr::fuzz::ServerHarness harness;
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script({data, size})) {
        harness.step(step);
    }
    return 0;
}
