#pragma once

#include <cstdint>
#include <span>

#include "engine/client/client_replication.h"

namespace kr::engine {

// Takes one snapshot datagram from the server: decodes it against the
// baseline it names, stores it as a future baseline, extends the tracks and
// updates the timing, the input acknowledgement and the acknowledged tank
// state. A datagram that cannot be read or whose baseline is gone is only
// counted; a duplicate changes nothing.
void client_receive_snapshot(ClientReplication& replication, std::span<const std::uint8_t> bytes);

}  // namespace kr::engine
