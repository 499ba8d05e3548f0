/*
 * Makes the player's numbered input commands and packs them for the server. pace_client_input
 * decides how many commands a tick issues, numbers them from next_sequence and stores each twice:
 * in recent_commands for sending and, through record_input_command, in the prediction's lists.
 * encode_client_input writes the recent commands against the acknowledged sequence and can note in
 * packet_ring the newest command a packet carried. acknowledge_input_packets reads that note to
 * move the acknowledged sequence forward.
 */
#include "engine/client/client_inputs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/host/host.h"
#include "game/input_command.h"
#include "platform/bits.h"

namespace kr::engine {

namespace {

// The newest input sequence made so far; never one not yet made.
std::uint32_t last_made(const InputCommandState& inputs) {
    // Before the first command the answer is 0, since subtracting from an unsigned 0 would wrap to
    // the largest value.
    return inputs.next_sequence == 0 ? 0 : inputs.next_sequence - 1;
}

}  // namespace

// The prediction's lists hold the quantised command, while recent_commands keeps it as given.
// Beyond kUnackedInputs the oldest unacknowledged command is dropped; new_inputs is not trimmed
// here.
void record_input_command(PredictionState& prediction, std::uint32_t sequence,
                          const game::TankInput& command) {
    const InputCommand recorded{sequence, game::quantise_input_command(command)};
    prediction.unacked_inputs.push_back(recorded);
    while (prediction.unacked_inputs.size() > kUnackedInputs) {
        prediction.unacked_inputs.pop_front();
    }
    prediction.new_inputs.push_back(recorded);
    ++prediction.statistics.recorded_commands;
}

std::optional<std::vector<std::uint8_t>> encode_client_input(ClientReplication& replication,
                                                             bool record_packet,
                                                             std::uint32_t packet_sequence) {
    InputCommandState& inputs = replication.inputs;
    if (inputs.recent_commands.empty()) {
        return std::nullopt;
    }
    const std::vector<InputCommand> recent(inputs.recent_commands.begin(),
                                           inputs.recent_commands.end());
    platform::BitWriter writer;
    writer.write_bits(2, 8);
    net::write_input_moves<game::TankInputCodec>(recent, inputs.acknowledged, writer);
    const double clock = replication.display_clock;
    // This bit tells the reader whether 32 bits of clock follow. The clock goes out in sixteenths
    // of a step, cut off: 100.53 * 16 = 1608.48 is written as 1608.
    writer.write_bit(clock > 0.0);
    if (clock > 0.0) {
        // At most the largest 32-bit value; the comparison is made before
        // the conversion so that a huge clock cannot overflow it.
        const double scaled = std::trunc(clock * 16.0);
        constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
        writer.write_bits(scaled >= kMax ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled), 32);
    }
    if (record_packet) {
        inputs.packet_ring.emplace_back(packet_sequence, recent.back().sequence);
        while (inputs.packet_ring.size() > kPacketRing) {
            inputs.packet_ring.pop_front();
        }
    }
    return writer.finish_bits();
}

void acknowledge_input_packets(InputCommandState& inputs,
                               std::span<const std::uint16_t> packet_sequences) {
    for (const std::uint16_t packet : packet_sequences) {
        const auto entry = std::find_if(inputs.packet_ring.begin(), inputs.packet_ring.end(),
                                        [&](const auto& pair) { return pair.first == packet; });
        if (entry != inputs.packet_ring.end()) {
            // Acknowledgements may come out of order, so the value never goes back: at 40, a
            // packet that carried up to 37 changes nothing. Packets no longer in the ring are
            // ignored.
            inputs.acknowledged =
                std::max(inputs.acknowledged, std::min(entry->second, last_made(inputs)));
        }
    }
}

std::uint32_t pace_client_input(ClientReplication& replication, const game::TankInput& command) {
    PredictionState& prediction = replication.prediction;
    InputCommandState& inputs = replication.inputs;
    const double target = replication.interp_delay > 3.0 ? 2.0 : 1.0;
    // With a target of 1 and an average queue of 0 the rate is 1.02, so about every 50th tick
    // issues two commands. An average of 6 gives -0.1, held at -0.05, and about every 20th tick
    // issues none.
    const double adjust = std::clamp((target - prediction.queue_average) * 0.02, -0.05, 0.05);
    const double a = (adjust + 1.0) + prediction.pace_carry;
    const double issued = std::max(std::floor(a), 0.0);
    // The fraction not issued carries over to the next tick; without it the floor would swallow
    // every small correction.
    prediction.pace_carry = a - issued;
    ++prediction.statistics.paced_ticks;
    const auto count = static_cast<std::uint32_t>(issued);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t sequence = inputs.next_sequence++;
        // When a tick issues two commands, both carry the same input under consecutive sequences.
        inputs.recent_commands.push_back({sequence, command});
        while (inputs.recent_commands.size() > kRecentCommands) {
            inputs.recent_commands.pop_front();
        }
        record_input_command(prediction, sequence, command);
    }
    return count;
}

void pace_client_input(HostContext& host, const game::TankInput& command) {
    if (host.client.client_replication) {
        (void)pace_client_input(*host.client.client_replication, command);
    }
}

}  // namespace kr::engine
