#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/client/client_replication.h"
#include "game/world.h"

namespace kr::engine {

struct ClientPart;

// Quantises the command as the server will decode it and keeps it for the
// prediction.
void record_input_command(PredictionState& prediction, std::uint32_t sequence,
                          const game::TankInput& command);

// The input datagram body of this step: the newest commands and the display
// clock; nothing before the first command. With record_packet the packet
// sequence the datagram travels under is remembered with its newest
// command, for the acknowledgements.
std::optional<std::vector<std::uint8_t>> encode_client_input(ClientReplication& replication,
                                                             bool record_packet,
                                                             std::uint32_t packet_sequence);

// Raises the acknowledged input sequence to what the acknowledged packets
// carried; packets no longer in the ring change nothing.
void acknowledge_input_packets(InputCommandState& inputs,
                               std::span<const std::uint16_t> packet_sequences);

// Issues 0, 1 or 2 copies of this step's command, steering the server's
// queue of this client's commands toward a short target. Returns how many
// it issued.
std::uint32_t pace_client_input(ClientReplication& replication, const game::TankInput& command);
// The same on the host's client session; nothing without one.
void pace_client_input(ClientPart& client, const game::TankInput& command);

}  // namespace kr::engine
