/*
 * Each call takes every loaded player's oldest queued move, or repeats its last command when the
 * queue is empty, and feeds it to the player's tank. The same pass smooths how many ticks behind
 * the server each player saw the world and puts that, capped, into the shooter-latency table.
 */
#include "engine/session/session_inputs.h"

#include <algorithm>

#include "engine/session/session.h"

namespace kr::engine {

namespace {

// 600 ms at 32 ms a tick.
constexpr float kMaxRewindTicks = 18.75f;

}  // namespace

std::optional<game::TankInput> next_client_input(SessionClient& client,
                                                 std::int64_t world_clock_ms) {
    if (!client.loaded) {
        return std::nullopt;
    }
    auto& queue = client.input.input_queue;
    if (queue.empty()) {
        ++client.missed_ticks;
    } else {
        const auto move = queue.front();
        queue.erase(queue.begin());
        client.last_command = move.command;
        client.last_taken = move.sequence;
        client.missed_ticks = 0;
    }
    // How many ticks the player saw the world behind the server: the clock
    // it displayed with its newest move, taken back by the moves made since
    // the one the server takes now, against the server's tick.
    const auto& sample = client.input.clock_sample;
    if (sample) {
        // Unsigned: a sample older than the last taken move wraps to a huge number, and the check
        // below skips it.
        const std::uint32_t since = sample->sequence - client.last_taken.value_or(0);
        if (since < 65) {
            // With since 3, a sample value of 100 and a clock of 3328 ms (tick 104) this gives 3 -
            // 100 + 104 + 1 = 8; a known delay of 10 then becomes 9.8.
            const double ticks = static_cast<double>(since) - sample->value +
                                 static_cast<double>(world_clock_ms / 32) + 1.0;
            const float delay = static_cast<float>(std::clamp(ticks, 0.0, 64.0));
            client.input_delay =
                client.input_delay_known ? 0.1f * delay + 0.9f * client.input_delay : delay;
            client.input_delay_known = true;
        }
    }
    return client.last_command;
}

void apply_client_inputs(SessionBlock& block, InputTargets& targets, std::int64_t world_clock_ms) {
    targets.clear_shooter_latency();
    const bool no_objects = targets.no_control_objects();
    for (auto& [id, client] : block.clients) {
        const auto tank = no_objects ? std::nullopt : targets.controlled_tank(id);
        // Taken even without a tank, so that the queue keeps draining and no stale moves wait for
        // the next one.
        const auto input = next_client_input(client, world_clock_ms);
        if (!tank) {
            continue;
        }
        if (input) {
            targets.apply_input(*tank, *input);
        }
        if (client.input_delay_known && block.lag_compensation) {
            targets.set_shooter_latency(*tank, std::min(client.input_delay, kMaxRewindTicks));
        }
    }
}

}  // namespace kr::engine
