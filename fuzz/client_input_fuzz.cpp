// The server's reading of a client's input datagram with the real tank
// command coding. The first byte picks what the rest is:
// - even: the bytes after the datagram's tag. A datagram that fails must
//   leave the state as it was; one that reads queues only commands the wire
//   can carry (three-level axes, angles within half a turn, the fire bit,
//   every other field zero), and the same datagram again queues nothing.
// - odd: raw control records of 32 bytes each, as any float a client's
//   controls may hold (NaN, infinities, huge values). Each must write as 7 to
//   39 bits, and quantising it twice must give what quantising it once gave.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_require.h"
#include "game/input_command.h"
#include "game/world.h"
#include "net/input_moves.h"
#include "platform/bits.h"

namespace {

using kr::fuzz::require;
using kr::game::TankInput;
using Codec = kr::game::TankInputCodec;
using State = kr::net::ClientInputState<TankInput>;

bool is_level(float v) {
    return v == -1.0f || v == 0.0f || v == 1.0f;
}

bool is_angle(float v) {
    return std::isfinite(v) && std::fabs(v) < 3.1417f;
}

void check_decoded(const TankInput& c) {
    require(is_level(c.turn) && is_level(c.throttle));
    require(is_angle(c.yaw_turn) && is_angle(c.pitch_turn));
    require(c.buttons == 0 || c.buttons == kr::game::kFireButton);
    require(c.third_axis == 0.0f && c.word == 0);
    for (const std::uint8_t b : c.extra) {
        require(b == 0);
    }
    const TankInput q = kr::game::quantise_input_command(c);
    require(kr::game::quantise_input_command(q) == q);
}

bool same_queue(const State& a, const State& b) {
    if (a.input_queue.size() != b.input_queue.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.input_queue.size(); ++i) {
        if (a.input_queue[i].sequence != b.input_queue[i].sequence ||
            !(a.input_queue[i].command == b.input_queue[i].command)) {
            return false;
        }
    }
    return true;
}

bool same_state(const State& a, const State& b) {
    return a.last_applied == b.last_applied && a.moves_skipped == b.moves_skipped &&
           a.clock_sample == b.clock_sample && same_queue(a, b);
}

void read_datagram(std::span<const std::uint8_t> body) {
    // An exact-size copy, so a read past the end shows up under the
    // sanitizers.
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    State state;
    const State before = state;
    if (!kr::net::read_client_input<Codec>(bytes, state)) {
        require(same_state(before, state));
        return;
    }
    require(!state.input_queue.empty() && state.input_queue.size() <= kr::net::kMaxQueuedMoves);
    for (const auto& move : state.input_queue) {
        check_decoded(move.command);
    }
    const State once = state;
    require(kr::net::read_client_input<Codec>(bytes, state).ok());
    require(same_state(once, state));
}

void write_records(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kRecord = 32;
    for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        TankInput input;
        std::memcpy(&input.turn, &bytes[at], 4);
        std::memcpy(&input.throttle, &bytes[at + 4], 4);
        std::memcpy(&input.third_axis, &bytes[at + 8], 4);
        std::memcpy(&input.yaw_turn, &bytes[at + 12], 4);
        std::memcpy(&input.pitch_turn, &bytes[at + 16], 4);
        std::memcpy(&input.word, &bytes[at + 20], 4);
        input.buttons = bytes[at + 24];
        std::memcpy(input.extra.data(), &bytes[at + 25], input.extra.size());

        kr::platform::BitWriter writer;
        kr::game::write_input_command(input, writer);
        require(writer.bit_count() >= 7 && writer.bit_count() <= 39);
        const TankInput q = kr::game::quantise_input_command(input);
        require(kr::game::quantise_input_command(q) == q);
        // A record is its own repeat unless one of its numbers is not a
        // number.
        const bool has_nan = std::isnan(input.turn) || std::isnan(input.throttle) ||
                             std::isnan(input.third_axis) || std::isnan(input.yaw_turn) ||
                             std::isnan(input.pitch_turn);
        if (!has_nan && !std::isnan(std::bit_cast<float>(input.word))) {
            require(Codec::same(input, input));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        read_datagram(rest);
    } else {
        write_records(rest);
    }
    return 0;
}
