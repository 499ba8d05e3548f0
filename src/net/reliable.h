#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "net/net_time.h"
#include "net/packet.h"
#include "platform/result.h"

namespace kr::net {

inline constexpr std::size_t kMaxReliableMessage = 32768;
inline constexpr std::size_t kReliableChunkSize = 384;
inline constexpr std::size_t kMaxSmallMessage = 1024;
inline constexpr std::size_t kMaxSmallQueued = 512;
inline constexpr std::uint64_t kMaxQueuedBytes = 65536;
// Chunks past this many from the front of the queue are never sent, so the
// receiver's reorder window of the same size always has room for them.
inline constexpr std::size_t kReliableWindow = 256;
inline constexpr std::size_t kSmallReceiveTable = 1024;
// How long a small message is offered before the sender gives up on it.
inline constexpr NetDuration kSmallLifetime = std::chrono::seconds(1);
// Storage of settled small messages kept for the next ones queued: a
// player's step queues a few.
inline constexpr std::size_t kSmallSpareKept = 8;

// What queueing a message did; the codes are those the session layer sees.
enum class QueueResult : std::uint8_t { Queued = 255, TooLarge = 1, Full = 2 };

// A delivered message: the channel it came on and its bytes.
struct ReceivedMessage {
    std::uint8_t channel = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const ReceivedMessage&) const = default;
};

// The number of 7-bit groups of n, at least one: what a varint of n costs in
// bytes, and the unit every packing budget counts in.
std::uint64_t varint_bytes(std::uint64_t n);

// The bits a length-prefixed item of that many bytes takes in a Data
// payload section: the length's varint and the bytes. Every channel's entry
// costs this, plus what its own section adds.
inline std::uint64_t counted_bytes_bits(std::uint64_t length) {
    return 8 * length + 8 * varint_bytes(length);
}

struct ReliableChunk {
    std::vector<std::uint8_t> bytes;
    std::optional<NetTime> last_send;  // empty: due at once
    bool last = false;
    bool acked = false;
    // Marking for resend empties last_send, so this alone tells a resend.
    bool sent = false;
};

// Channel 0's sender: reliable ordered messages cut into chunks of 384 bytes.
struct ReliableSendQueue {
    std::deque<ReliableChunk> chunks;
    std::uint64_t base_id = 0;
    std::uint64_t queued_bytes = 0;
    std::uint64_t resend_count = 0;

    // other_queued is channel 1's queued bytes: both share one limit.
    QueueResult queue(std::span<const std::uint8_t> bytes, std::uint64_t other_queued);
    // Whether any of the first 256 chunks is due.
    bool chunk_due(NetTime now, NetDuration rto) const;
    // Takes due chunks in order into out until one does not fit; returns the
    // bits used. ids receives each taken chunk's full id. The views are of
    // the queued chunks: they hold until the queue next changes.
    std::uint64_t fill(NetTime now, NetDuration rto, std::uint64_t budget_bits,
                       std::vector<ChunkView>& out, std::vector<std::uint64_t>& ids);
    void on_acked(std::uint64_t id);
    void mark_resend(std::uint64_t id);
};

// Channel 0's receiver: a reorder window and the message being collected.
struct ReliableReceiver {
    // Slot i is for id next_id + i: the chunk's bytes and its last flag.
    std::deque<std::optional<std::pair<std::vector<std::uint8_t>, bool>>> window;
    std::vector<std::uint8_t> partial;
    std::uint64_t next_id = 0;

    // An error is a text that ends the connection.
    Status receive(std::uint16_t id, bool last, std::span<const std::uint8_t> bytes,
                   std::deque<ReceivedMessage>& out);
};

struct SmallMessage {
    std::vector<std::uint8_t> bytes;
    NetTime queued_at{};
    std::optional<NetTime> last_send;
    bool acked = false;
    bool sent = false;
};

// Channel 1's sender: small unordered messages that live at most 1 s.
struct SmallReliableQueue {
    std::deque<SmallMessage> messages;
    std::uint64_t base_id = 0;
    std::uint64_t queued_bytes = 0;
    std::uint64_t expired_count = 0;
    std::uint64_t resend_count = 0;
    // Emptied byte lists of messages pruned, which queue fills again.
    std::vector<std::vector<std::uint8_t>> spare;

    // other_queued is channel 0's queued bytes.
    QueueResult queue(std::span<const std::uint8_t> bytes, NetTime now, std::uint64_t other_queued);
    // Pops acknowledged and expired messages from the front.
    void prune(NetTime now);
    bool due(NetTime now, NetDuration rto) const;
    // Takes every due message that fits, skipping those that do not; the
    // views hold until the queue next changes.
    std::uint64_t fill(NetTime now, NetDuration rto, std::uint64_t budget_bits,
                       std::vector<SmallView>& out, std::vector<std::uint64_t>& ids);
    void on_acked(std::uint64_t id, NetTime now);
    void mark_resend(std::uint64_t id);
};

// Channel 1's receiver: which of the last 1024 ids have arrived.
struct SmallReceiver {
    // Entry id mod 1024 holds id + 1 for a received id, 0 when empty.
    std::vector<std::uint64_t> seen = std::vector<std::uint64_t>(kSmallReceiveTable, 0);
    std::int64_t highest = -1;

    void receive(std::uint16_t id, std::span<const std::uint8_t> bytes,
                 std::deque<ReceivedMessage>& out);
};

}  // namespace kr::net
