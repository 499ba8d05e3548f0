#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bits.h"

namespace kr::net {

// The coding of one input command, supplied by the game side so that the
// network library need not know what a command holds. `same` compares field
// by field with exact float equality; a NaN is unequal to everything.
template <typename Codec>
concept InputCommandCodec = requires(const typename Codec::Command& command,
                                     platform::BitWriter& writer, platform::BitReader& reader) {
    Codec::write(command, writer);
    { Codec::read(reader) } -> std::same_as<platform::WireResult<typename Codec::Command>>;
    { Codec::same(command, command) } -> std::same_as<bool>;
};

// A section carries 1 to 8 commands, and at least 4 whenever the history
// holds them, so that a few lost datagrams lose no command.
inline constexpr std::size_t kMaxSectionMoves = 8;
inline constexpr std::size_t kMinSectionMoves = 4;
// The server keeps no more moves than this waiting for the simulation.
inline constexpr std::size_t kMaxQueuedMoves = 8;
// A section whose newest move is further ahead of the last applied one than
// this counts as skipped.
inline constexpr std::uint32_t kSkipDistance = 64;

// A command with its extended sequence number.
template <typename Command>
struct InputMove {
    std::uint32_t sequence = 0;
    Command command{};
};

// The client's clock value as of the move with that sequence: the wire
// carries it in sixteenths, this holds it divided by 16.
struct ClockSample {
    std::uint32_t sequence = 0;
    double value = 0.0;
    bool operator==(const ClockSample&) const = default;
};

// What the server keeps of one client's input between datagrams.
template <typename Command>
struct ClientInputState {
    // The sequence of the newest move queued so far; only ever grows.
    std::optional<std::uint32_t> last_applied;
    std::uint64_t moves_skipped = 0;
    // Oldest first, at most kMaxQueuedMoves.
    std::vector<InputMove<Command>> input_queue;
    std::optional<ClockSample> clock_sample;
};

// Widens a 16-bit sequence to the 32-bit one nearest reference: reference
// plus the signed 16-bit difference, held within 0 and the largest u32.
std::uint32_t unwrap_sequence(std::uint32_t reference, std::uint16_t sequence16);

// How the count commands of a section ending at newest16 are numbered
// against what the server already has.
struct MoveNumbering {
    std::uint32_t oldest = 0;
    // Index of the first command newer than last applied; count when none is.
    std::size_t first_new = 0;
    // The section's newest move is more than kSkipDistance ahead.
    bool skipped = false;
};
// Fails with "move seq underflow" when the oldest command would have a
// sequence below 0.
platform::WireResult<MoveNumbering> number_input_moves(std::optional<std::uint32_t> last_applied,
                                                       std::uint16_t newest16, std::size_t count);

// The number of history entries a section carries: every unacknowledged one,
// at least kMinSectionMoves, at most kMaxSectionMoves and the history length.
std::size_t section_move_count(std::size_t unacknowledged, std::size_t history_length);

// Writes the move section from the client's history (oldest first, with
// consecutive sequences): nothing when the history is empty. acknowledged is
// the newest sequence the server has acknowledged, absent while it has
// acknowledged none, so that a command numbered 0 still counts as unsent.
template <InputCommandCodec Codec>
void write_input_moves(std::span<const InputMove<typename Codec::Command>> history,
                       std::optional<std::uint32_t> acknowledged, platform::BitWriter& writer) {
    if (history.empty()) {
        return;
    }
    const auto unacknowledged = static_cast<std::size_t>(std::count_if(
        history.begin(), history.end(),
        [&](const auto& entry) { return !acknowledged || entry.sequence > *acknowledged; }));
    const std::size_t count = section_move_count(unacknowledged, history.size());
    const auto sent = history.subspan(history.size() - count);
    writer.write_bits(sent.back().sequence & 0xffff, 16);
    writer.write_bits(count - 1, 3);
    Codec::write(sent[0].command, writer);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        if (Codec::same(sent[i].command, sent[i - 1].command)) {
            writer.write_bit(true);
        } else {
            writer.write_bit(false);
            Codec::write(sent[i].command, writer);
        }
    }
}

// Numbers decoded commands (oldest first, the last one's sequence ending in
// newest16) and hands keep(move) those the state does not have yet, oldest
// first; raises last applied to the newest of them and counts a skipped
// section. On failure the state is unchanged and keep is not called.
template <typename Command, typename Keep>
platform::WireStatus keep_new_moves(ClientInputState<Command>& state, std::uint16_t newest16,
                                    std::span<const Command> commands, Keep&& keep) {
    KR_TRY(numbering, number_input_moves(state.last_applied, newest16, commands.size()));
    if (numbering->skipped) {
        ++state.moves_skipped;
    }
    for (std::size_t k = numbering->first_new; k < commands.size(); ++k) {
        keep(InputMove<Command>{numbering->oldest + static_cast<std::uint32_t>(k), commands[k]});
    }
    if (numbering->first_new < commands.size()) {
        state.last_applied = numbering->oldest + static_cast<std::uint32_t>(commands.size() - 1);
    }
    return {};
}

// The commands of one move section as read, before they are numbered: a
// section holds at most kMaxSectionMoves, so they fit a fixed buffer and a
// read allocates nothing.
template <typename Command>
struct SectionCommands {
    std::uint16_t newest16 = 0;
    std::size_t count = 0;
    std::array<Command, kMaxSectionMoves> commands{};

    std::span<const Command> view() const {
        return std::span<const Command>(commands).first(count);
    }
};

template <InputCommandCodec Codec>
platform::WireStatus read_section_commands(platform::BitReader& reader,
                                           SectionCommands<typename Codec::Command>& out) {
    KR_TRY(newest16, reader.read_bits(16));
    KR_TRY(count_less_one, reader.read_bits(3));
    static_assert(kMaxSectionMoves == 8, "the count field has 3 bits");
    out.newest16 = static_cast<std::uint16_t>(*newest16);
    out.count = static_cast<std::size_t>(*count_less_one) + 1;
    for (std::size_t k = 0; k < out.count; ++k) {
        if (k > 0) {
            KR_TRY(repeat, reader.read_bit());
            if (*repeat) {
                out.commands[k] = out.commands[k - 1];
                continue;
            }
        }
        KR_TRY(command, Codec::read(reader));
        out.commands[k] = std::move(*command);
    }
    return {};
}

// Reads one move section and keeps the moves the state does not have yet.
// A failed read leaves the state as it was.
template <InputCommandCodec Codec>
platform::WireResult<std::vector<InputMove<typename Codec::Command>>> read_input_moves(
    platform::BitReader& reader, ClientInputState<typename Codec::Command>& state) {
    using Command = typename Codec::Command;
    SectionCommands<Command> section;
    KR_CHECK(read_section_commands<Codec>(reader, section));
    std::vector<InputMove<Command>> kept;
    kept.reserve(section.count);
    KR_CHECK(keep_new_moves<Command>(state, section.newest16, section.view(),
                                     [&](InputMove<Command>&& move) { kept.push_back(move); }));
    return kept;
}

// Reads the move section and the optional clock value of one input datagram
// (the bytes after its tag) and queues the new moves. Only an unreadable
// section is an error; a missing or cut clock value is ignored. Every
// datagram of every player comes through here, so the moves go straight from
// a fixed buffer to the queue, whose storage stays from one datagram to the
// next.
template <InputCommandCodec Codec>
platform::WireStatus read_client_input(std::span<const std::uint8_t> bytes,
                                       ClientInputState<typename Codec::Command>& state) {
    using Command = typename Codec::Command;
    platform::BitReader reader(bytes);
    SectionCommands<Command> section;
    KR_CHECK(read_section_commands<Codec>(reader, section));
    std::optional<std::uint32_t> newest_kept;
    KR_CHECK(keep_new_moves<Command>(state, section.newest16, section.view(),
                                     [&](InputMove<Command>&& move) {
                                         newest_kept = move.sequence;
                                         state.input_queue.push_back(std::move(move));
                                     }));
    auto clock_present = reader.read_bit();
    if (clock_present.ok() && *clock_present && newest_kept) {
        auto clock = reader.read_bits(32);
        if (clock.ok()) {
            state.clock_sample = ClockSample{*newest_kept, static_cast<double>(*clock) / 16.0};
        }
    }
    if (state.input_queue.size() > kMaxQueuedMoves) {
        state.input_queue.erase(
            state.input_queue.begin(),
            state.input_queue.begin() +
                static_cast<std::ptrdiff_t>(state.input_queue.size() - kMaxQueuedMoves));
    }
    return {};
}

}  // namespace kr::net
