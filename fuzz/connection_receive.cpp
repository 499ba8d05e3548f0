// A run of steps, as datagram_script.h reads them, to one established
// connection: the Data and AckOnly datagrams of its peer through its three
// channel receivers, between its own sends and updates. The harness checks its
// promises after every step.

#include <cstddef>
#include <cstdint>
#include <span>

#include "datagram_script.h"
#include "net_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kr::fuzz::ConnectionHarness harness;
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script({data, size})) {
        harness.step(step);
    }
    return 0;
}
