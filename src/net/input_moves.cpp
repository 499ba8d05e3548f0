/*
 * Widens the 16-bit sequence number of an input section to 32 bits and works out which of its
 * commands are new. number_input_moves gets the newest number from unwrap_sequence and counts back
 * from it; section_move_count sizes a section for the sender. No state is kept here: the caller
 * passes in the last applied sequence.
 */
#include "net/input_moves.h"

#include <algorithm>
#include <limits>

namespace kr::net {

std::uint32_t unwrap_sequence(std::uint32_t reference, std::uint16_t sequence16) {
    // The signed cast picks the shorter way round the 16-bit circle: from reference 65530,
    // sequence 3 gives a difference of 9 and so 65539.
    const auto difference =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence16 - (reference & 0xffff)));
    // Widened in 64 bits: a client near either end of the range must not wrap
    // around and be numbered from the other end.
    const std::int64_t widened = static_cast<std::int64_t>(reference) + difference;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(widened, 0, std::numeric_limits<std::uint32_t>::max()));
}

platform::WireResult<MoveNumbering> number_input_moves(std::optional<std::uint32_t> last_applied,
                                                       std::uint16_t newest16, std::size_t count) {
    // With nothing applied yet the 16-bit number stands for itself, and first_new stays 0, so the
    // whole section is new.
    const std::uint32_t reference = last_applied.value_or(newest16);
    const std::uint64_t newest = unwrap_sequence(reference, newest16);
    if (newest + 1 < count) {
        return platform::wire_invalid("move seq underflow");
    }
    MoveNumbering numbering;
    const std::uint64_t oldest = newest + 1 - count;
    numbering.oldest = static_cast<std::uint32_t>(oldest);
    if (last_applied) {
        const std::uint64_t last = *last_applied;
        numbering.skipped = last + kSkipDistance < newest;
        // With last 10, newest 12 and count 4, oldest is 9 and first_new 2, so 11 and 12 are new.
        // For a late section the min stops the index at count.
        numbering.first_new =
            last < oldest
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(count, last - oldest + 1));
    }
    return numbering;
}

std::size_t section_move_count(std::size_t unacknowledged, std::size_t history_length) {
    // The history length also limits the minimum: 1 unacknowledged move gives 4 from a history of
    // 10, but 2 from a history of 2.
    return std::min({std::max(unacknowledged, kMinSectionMoves), history_length, kMaxSectionMoves});
}

}  // namespace kr::net
