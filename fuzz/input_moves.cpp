// Feeds a run of input datagrams from one client to the server's input
// state. The first byte says whether a move was applied before, the next
// four which one; then each datagram is a length byte and that many bytes.
// A datagram that fails must leave the state as it was; one that reads must
// keep the state's rules (last applied only grows, the queue holds at most
// eight moves, newest last, and the clock sample belongs to the newest move).
// A section that reads, written again from its moves, reads back the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "../tests/support/stub_input_command.h"
#include "fuzz_require.h"
#include "net/input_moves.h"

namespace {

using Codec = kr::test::StubCommandCodec;
using Move = kr::net::InputMove<kr::test::StubCommand>;
using State = kr::net::ClientInputState<kr::test::StubCommand>;

using kr::fuzz::require;

bool same_moves(const std::vector<Move>& a, const std::vector<Move>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].sequence != b[i].sequence || !Codec::same(a[i].command, b[i].command)) {
            return false;
        }
    }
    return true;
}

bool same_state(const State& a, const State& b) {
    return a.last_applied == b.last_applied && a.moves_skipped == b.moves_skipped &&
           a.clock_sample == b.clock_sample && same_moves(a.input_queue, b.input_queue);
}

void check_transition(const State& before, const State& after) {
    require(after.input_queue.size() <= kr::net::kMaxQueuedMoves);
    for (std::size_t i = 1; i < after.input_queue.size(); ++i) {
        require(after.input_queue[i - 1].sequence < after.input_queue[i].sequence);
    }
    if (before.last_applied) {
        require(after.last_applied && *after.last_applied >= *before.last_applied);
    }
    if (!after.input_queue.empty()) {
        require(after.last_applied == after.input_queue.back().sequence);
    }
    require(after.moves_skipped - before.moves_skipped <= 1);
    if (after.clock_sample != before.clock_sample) {
        require(after.clock_sample->sequence == *after.last_applied);
        require(after.last_applied != before.last_applied);
    }
    if (after.last_applied == before.last_applied) {
        require(same_moves(after.input_queue, before.input_queue));
    }
}

// Every move of the section, numbered as a fresh client state numbers them,
// written again as the client would and read back.
void check_round_trip(std::span<const std::uint8_t> datagram) {
    kr::platform::BitReader reader(datagram);
    State fresh;
    auto moves = kr::net::read_input_moves<Codec>(reader, fresh);
    if (!moves) {
        return;
    }
    require(!moves->empty() && moves->size() <= kr::net::kMaxSectionMoves);
    kr::platform::BitWriter writer;
    kr::net::write_input_moves<Codec>(std::span<const Move>(*moves), std::nullopt, writer);
    require(writer.bit_count() <= reader.position());
    const std::vector<std::uint8_t> written = writer.finish_bits();
    kr::platform::BitReader again_reader(written);
    State again_state;
    auto again = kr::net::read_input_moves<Codec>(again_reader, again_state);
    require(again.ok() && same_moves(*again, *moves));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    State state;
    if ((data[0] & 1) != 0) {
        state.last_applied = static_cast<std::uint32_t>(data[1]) | (data[2] << 8) |
                             (data[3] << 16) | (static_cast<std::uint32_t>(data[4]) << 24);
    }
    std::size_t at = 5;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        // An exact-size copy, so a read past the end shows up under the
        // sanitizers.
        const std::vector<std::uint8_t> datagram(data + at + 1, data + at + 1 + length);
        at += 1 + length;

        const State before = state;
        const auto result = kr::net::read_client_input<Codec>(datagram, state);
        if (!result) {
            require(same_state(before, state));
        } else {
            check_transition(before, state);
        }
        check_round_trip(datagram);
    }
    return 0;
}
