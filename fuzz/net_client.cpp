// A run of steps, as datagram_script.h reads them, to the client endpoint while
// it connects and once connected: datagrams from its server, from the same host
// on another port, from a master and from a stranger. The harness checks its
// promises after every step.

#include <cstddef>
#include <cstdint>
#include <span>

#include "datagram_script.h"
#include "net_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kr::fuzz::ClientHarness harness;
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script({data, size})) {
        harness.step(step);
    }
    return 0;
}
